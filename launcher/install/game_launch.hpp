// Finding the installed game's application bundle and starting the game.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "launcher/manifest.hpp"
#include "launcher/process.hpp"

namespace quell {

using EnvPairs = std::vector<std::pair<std::string, std::string>>;

// The first path, in sorted order, in `folder` that satisfies `match`;
// with depth 2 also one level below, never inside an application bundle.
std::optional<std::filesystem::path> find_in_dir(
    const std::filesystem::path& folder, int depth,
    const std::function<bool(const std::filesystem::path&)>& match);

// An existing folder (links followed) whose name has the extension "app".
bool is_app_bundle(const std::filesystem::path& path);

// The executable of the application bundle found in `folder`: the one
// named by Contents/Info.plist, else the first regular file listed in
// Contents/MacOS; either must really lie inside Contents/MacOS (links
// followed). The error is "The game isn't installed." or, for a name that
// leads out of that folder, a message naming it.
std::expected<std::filesystem::path, std::string> bundle_executable(
    const std::filesystem::path& folder);
// The same, with none for either error.
std::optional<std::filesystem::path> find_bundle_executable(const std::filesystem::path& folder);

// "1=H,2=K:m": each world's id, trimmed host and ":m" for members worlds.
// A world whose host fails valid_world_host is left out (and logged): the
// same worlds are left unasked by the status pings.
std::string worlds_env(const std::vector<WorldEntry>& worlds);

// "game-{}.log" after the character (ASCII letters lower-cased, digits
// kept, any other character "_"), or "game.log" without one.
std::string game_log_name(const std::optional<std::string>& character);

struct GameCommand {
  std::filesystem::path program;
  std::filesystem::path working_dir;
  EnvPairs env;  // TARN_WORLDS when the world list is not empty
};

// The command that starts the game in "game" of the install root, or
// "The game isn't installed.".
std::expected<GameCommand, std::string> game_command(const std::filesystem::path& install_root,
                                                     std::string_view worlds);

// Starts the game with the world list, the chosen world and the extra
// variables, its output in its own log file and its input from the null
// device. The child is the caller's to poll and reap.
std::expected<ChildProcess, std::string> launch_game(const std::filesystem::path& install_root,
                                                     std::string_view worlds,
                                                     std::optional<std::uint16_t> world,
                                                     const EnvPairs& extra,
                                                     const std::optional<std::string>& character);

}  // namespace quell
