#include "launcher/actions.hpp"

#include "launcher/help.hpp"

namespace quell {

std::expected<void, std::string> run_action(std::string_view action, const Options&,
                                            const std::string&, std::ostream& out) {
  if (action == "--help" || action == "-h") {
    out << HELP << std::flush;
    return {};
  }
  if (action == "--version") {
    out << version_line() << std::flush;
    return {};
  }
  return std::unexpected("the " + std::string(action) + " action is not available in this build");
}

}  // namespace quell
