// The command line: options, their parsing, and what start-up hands to the
// window.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "launcher/paths.hpp"

namespace quell {

using WindowSize = std::pair<float, float>;

struct Options {
  std::string manifest;
  std::string platform;
  std::optional<std::string> install_dir;
  std::optional<std::string> action;
  std::optional<std::string> screenshot;
  std::optional<std::string> page;
  std::optional<std::string> shot_state;
  std::optional<std::string> auth_url;
  std::optional<WindowSize> window_size;
  std::uint32_t retries = 4;
  bool force = false;

  Options();
};

struct LaunchOptions {
  std::string manifest;
  std::string platform;
  Settings settings;
  std::optional<std::string> install_dir;
  std::optional<std::string> screenshot;
  std::optional<std::string> page;
  std::optional<std::string> shot_state;
  std::optional<std::string> auth_url;
  std::optional<WindowSize> window_size;
};

// Parses the arguments after the program's name. The error is the exact
// text for standard error (without the line end); the process then exits 2.
std::expected<Options, std::string> parse_command_line(const std::vector<std::string>& args);

// Whether the arguments are a valid command line that opens the window
// (one that names no headless action).
bool opens_window(const std::vector<std::string>& args);

// Parses a "--window-size" value such as "1280x760".
std::expected<WindowSize, std::string> parse_window_size(const std::string& value);

// The install root: the --install-dir value verbatim, else the settings'
// install_dir trimmed when not empty, else the data folder.
std::string choose_install_root(const std::optional<std::string>& install_dir,
                                const Settings& settings);

LaunchOptions launch_options(Options options, Settings settings);

}  // namespace quell
