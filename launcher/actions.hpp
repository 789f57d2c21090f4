// Headless actions: what the launcher does when its command line names one.
#pragma once

#include <expected>
#include <ostream>
#include <string>
#include <string_view>

#include "launcher/cli.hpp"

namespace quell {

// Runs one action and prints its results to `out`. Returns the finished
// message of a failure; the caller reports it and exits with status 1.
std::expected<void, std::string> run_action(std::string_view action, const Options& options,
                                            const std::string& install_root, std::ostream& out);

}  // namespace quell
