#include "launcher/gui/window_entry.hpp"

namespace quell::gui {

std::expected<void, std::string> run_window(LaunchOptions) {
  return std::unexpected(std::string("this build has no window yet; use an action such as --help"));
}

}  // namespace quell::gui
