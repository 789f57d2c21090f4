// Process start-up: command line, log, settings, install root, then one
// headless action or the window.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "launcher/cli.hpp"

namespace quell {

// Opens the launcher's window and returns when it has closed; an error
// means the window could not be opened at all.
using WindowRunner = std::function<std::expected<void, std::string>(LaunchOptions)>;

// Runs the launcher with the arguments after the program's name and
// returns the process's exit status.
int launcher_main(const std::vector<std::string>& args, const WindowRunner& run_window);

}  // namespace quell
