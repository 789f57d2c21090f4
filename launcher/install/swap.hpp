// Which version is installed, and moving versions between the install
// folders: "game", "game.staging", "game.prev" and "game.rollback".
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/install/install_lock.hpp"
#include "launcher/install/install_record.hpp"
#include "launcher/manifest.hpp"

namespace quell {

// The record of "game", present only when the game's executable is too.
std::optional<InstallRecord> installed_version(const std::filesystem::path& install_root);

// Whether the installed copy must be replaced for this release.
bool needs_update(const std::filesystem::path& install_root, const Manifest& manifest,
                  std::string_view platform_key);
// The same for a record already read by `installed_version` (null: nothing
// installed).
bool needs_update(const InstallRecord* installed, const Manifest& manifest,
                  std::string_view platform_key);

// Moves "game.staging" to "game", keeping the old "game" as "game.prev".
// A process killed at any moment leaves a "game" that is the old or the new
// version: the new one goes to "game.prev" first, and the two are then
// exchanged in one step (or, where the system can't, by the renames that
// `settle_install_root` finishes or undoes). The caller holds the lock.
std::expected<void, std::string> swap_in_new_version(const std::filesystem::path& install_root);

// Exchanges "game" and "game.prev" under the install root's lock; the
// result is the version now in "game".
std::expected<std::string, std::string> rollback(const std::filesystem::path& install_root);

// Finishes or undoes a move of versions that a killed launcher left half
// done, so that "game" holds a whole version again. The caller holds the
// lock; failures are left for the next start.
void settle_install_root(const std::filesystem::path& install_root);

// Takes the install root's lock (`lock_install_root`), then settles the
// folders. Every operation that changes "game", or reads it to report on
// it, starts here.
std::expected<InstallLock, std::string> lock_for_change(const std::filesystem::path& install_root);

// For tests of interrupted moves: `after_step` runs after each step that
// moves, removes or flushes a version folder, with the step's name, and
// `without_exchange` makes the moves take the rename-only path.
struct FolderMoveHooks {
  std::function<void(std::string_view step)> after_step;
  bool without_exchange = false;
};
void set_folder_move_hooks(FolderMoveHooks hooks);

}  // namespace quell
