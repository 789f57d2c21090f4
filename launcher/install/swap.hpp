// Which version is installed, and moving versions between the install
// folders: "game", "game.staging", "game.prev" and "game.rollback".
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/install/install_record.hpp"
#include "launcher/manifest.hpp"

namespace quell {

// The record of "game", present only when the game's executable is too.
std::optional<InstallRecord> installed_version(const std::filesystem::path& install_root);

// Whether the installed copy must be replaced for this release.
bool needs_update(const std::filesystem::path& install_root, const Manifest& manifest,
                  std::string_view platform_key);

// Moves "game.staging" to "game", keeping the old "game" as "game.prev".
std::expected<void, std::string> swap_in_new_version(const std::filesystem::path& install_root);

// Exchanges "game" and "game.prev"; the result is the version now in
// "game".
std::expected<std::string, std::string> rollback(const std::filesystem::path& install_root);

}  // namespace quell
