#include "launcher/install/swap.hpp"

#include <fmt/format.h>

#include "launcher/install/digest.hpp"
#include "launcher/install/game_launch.hpp"
#include "launcher/install/install_lock.hpp"
#include "launcher/paths.hpp"
#include "launcher/platform/disk.hpp"
#include "launcher/platform/exchange.hpp"

namespace quell {

namespace fs = std::filesystem;

namespace {

FolderMoveHooks& move_hooks() {
  static FolderMoveHooks hooks;
  return hooks;
}

void step_done(std::string_view step) {
  if (move_hooks().after_step) move_hooks().after_step(step);
}

bool present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool whole_version(const fs::path& folder) {
  return load_install_record(folder).has_value();
}

std::error_code rename_to(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return ec;
}

bool exchange(const fs::path& a, const fs::path& b) {
  return !move_hooks().without_exchange && platform::exchange_paths(a, b);
}

// Makes the renames done so far last through a power cut.
void flush_root(const fs::path& install_root) {
  (void)platform::flush_folder(install_root);
  step_done("install root flushed");
}

// Removes a version folder. Its record goes first, and is flushed: if the
// process dies part way, what is left has no record and is never taken for
// a whole version (by a rollback or by settle_install_root).
std::expected<void, std::string> remove_version(const fs::path& folder) {
  std::error_code ec;
  const bool real_folder = fs::symlink_status(folder, ec).type() == fs::file_type::directory;
  if (real_folder && fs::remove(folder / INSTALL_RECORD_FILE, ec)) {
    (void)platform::flush_folder(folder);
    step_done("record of " + folder.filename().string() + " removed");
  }
  fs::remove_all(folder, ec);
  if (ec) return std::unexpected(ec.message());
  step_done(folder.filename().string() + " removed");
  return {};
}

// The new version waits in "game.prev". Where the system can't exchange it
// with "game": the old "game" steps aside to "game.rollback", the new
// version moves in, and the old one takes the place of the backup. A kill
// between two of these renames is put right by settle_install_root.
std::expected<void, std::string> swap_by_renames(const fs::path& install_root) {
  const fs::path game = install_root / "game";
  const fs::path prev = install_root / "game.prev";
  const fs::path aside = install_root / "game.rollback";
  const fs::path staging = install_root / "game.staging";
  if (auto ec = rename_to(game, aside)) {
    (void)rename_to(prev, staging);
    return std::unexpected(
        fmt::format("Can't replace the game (is Quellmoor still running?): {}", ec.message()));
  }
  step_done("game moved to game.rollback");
  if (auto ec = rename_to(prev, game)) {
    (void)rename_to(aside, game);
    (void)rename_to(prev, staging);
    return std::unexpected(
        fmt::format("Couldn't move the new version into place: {}", ec.message()));
  }
  step_done("game.prev moved to game");
  (void)rename_to(aside, prev);
  step_done("game.rollback moved to game.prev");
  flush_root(install_root);
  return {};
}

// Rollback's three renames, where the system can't exchange the folders.
std::expected<void, std::string> roll_back_by_renames(const fs::path& install_root) {
  const fs::path game = install_root / "game";
  const fs::path prev = install_root / "game.prev";
  const fs::path aside = install_root / "game.rollback";
  if (present(game)) {
    if (auto ec = rename_to(game, aside))
      return std::unexpected(
          fmt::format("Can't move the current version (is the game running?): {}", ec.message()));
    step_done("game moved to game.rollback");
  }
  if (auto ec = rename_to(prev, game)) {
    (void)rename_to(aside, game);
    return std::unexpected(fmt::format("Rollback failed: {}", ec.message()));
  }
  step_done("game.prev moved to game");
  if (present(aside)) {
    (void)rename_to(aside, prev);
    step_done("game.rollback moved to game.prev");
  }
  return {};
}

}  // namespace

void set_folder_move_hooks(FolderMoveHooks hooks) {
  move_hooks() = std::move(hooks);
}

void settle_install_root(const fs::path& install_root) {
  const fs::path game = install_root / "game";
  const fs::path prev = install_root / "game.prev";
  const fs::path aside = install_root / "game.rollback";
  const fs::path staging = install_root / "game.staging";
  const bool game_there = present(game);
  std::error_code moved = std::make_error_code(std::errc::operation_canceled);
  if (!game_there && whole_version(aside))
    moved = rename_to(aside, game);  // the change stopped before anything new was in place
  else if (game_there && present(aside) && !present(prev))
    moved = rename_to(aside, prev);  // it stopped after: only the backup's name is missing
  else if (!game_there && !present(aside) && whole_version(staging))
    moved = rename_to(staging, game);  // a whole new version was waiting to move in
  if (moved) return;
  (void)platform::flush_folder(install_root);
  log_line("finished an interrupted change of the installed version");
}

std::expected<InstallLock, std::string> lock_for_change(const fs::path& install_root) {
  auto lock = lock_install_root(install_root);
  if (lock) settle_install_root(install_root);
  return lock;
}

std::optional<InstallRecord> installed_version(const fs::path& install_root) {
  const fs::path game = install_root / "game";
  auto record = load_install_record(game);
  if (!record || !find_bundle_executable(game)) return std::nullopt;
  return record;
}

bool needs_update(const fs::path& install_root, const Manifest& manifest,
                  std::string_view platform_key) {
  const auto record = installed_version(install_root);
  return needs_update(record ? &*record : nullptr, manifest, platform_key);
}

bool needs_update(const InstallRecord* record, const Manifest& manifest,
                  std::string_view platform_key) {
  if (!record) return true;
  const auto platform = manifest.platforms.find(std::string(platform_key));
  if (platform == manifest.platforms.end()) return record->version != manifest.version;
  return record->version != manifest.version ||
         !same_digest(record->archive_sha256, platform->second.sha256);
}

std::expected<void, std::string> swap_in_new_version(const fs::path& install_root) {
  const fs::path game = install_root / "game";
  const fs::path prev = install_root / "game.prev";
  const fs::path staging = install_root / "game.staging";
  if (!present(game)) {
    if (auto ec = rename_to(staging, game))
      return std::unexpected(
          fmt::format("Couldn't move the new version into place: {}", ec.message()));
    step_done("game.staging moved to game");
    flush_root(install_root);
    return {};
  }
  if (present(prev)) {
    if (auto removed = remove_version(prev); !removed)
      return std::unexpected(
          fmt::format("Can't remove the old backup {}: {}", prev.string(), removed.error()));
  }
  // "game" stays the old version until the one step that exchanges it.
  if (auto ec = rename_to(staging, prev))
    return std::unexpected(
        fmt::format("Couldn't move the new version into place: {}", ec.message()));
  step_done("game.staging moved to game.prev");
  if (!exchange(game, prev)) return swap_by_renames(install_root);
  step_done("game and game.prev exchanged");
  flush_root(install_root);
  return {};
}

std::expected<std::string, std::string> rollback(const fs::path& install_root) {
  const fs::path game = install_root / "game";
  const fs::path prev = install_root / "game.prev";
  const fs::path aside = install_root / "game.rollback";
  std::error_code ec;
  if (!fs::is_directory(install_root, ec))
    return std::unexpected("There is no previous version to roll back to.");
  const auto lock = lock_for_change(install_root);
  if (!lock) return std::unexpected(lock.error());
  const auto record = load_install_record(prev);
  if (!record) return std::unexpected("There is no previous version to roll back to.");
  if (present(aside)) {
    if (auto removed = remove_version(aside); !removed) return std::unexpected(removed.error());
  }
  // Where the system can exchange the two folders in one step, "game" is
  // never missing; otherwise the three renames do the same.
  if (present(game) && exchange(game, prev)) {
    step_done("game and game.prev exchanged");
  } else if (auto moved = roll_back_by_renames(install_root); !moved) {
    return std::unexpected(moved.error());
  }
  flush_root(install_root);
  log_line(fmt::format("rolled back to {}", record->version));
  return record->version;
}

}  // namespace quell
