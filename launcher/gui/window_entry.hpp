// The window side of start-up: opens the launcher's window with the launch
// options and returns when it closes.
#pragma once

#include <expected>
#include <string>

#include "launcher/cli.hpp"
#include "launcher/gui/toolkit/window_shell.hpp"

namespace quell::gui {

std::expected<void, std::string> run_window(LaunchOptions options);

// The window's options from the launch options: title, size (1280 × 760
// unless given), minimum 980 × 620, undecorated, transparent, centred,
// hidden for a screenshot.
ui::WindowOptions window_options(const LaunchOptions& options);

}  // namespace quell::gui
