// The window side of start-up: opens the launcher's window with the launch
// options and returns when it closes.
#pragma once

#include <expected>
#include <string>

#include "launcher/cli.hpp"

namespace quell::gui {

std::expected<void, std::string> run_window(LaunchOptions options);

}  // namespace quell::gui
