#include "launcher/install/swap.hpp"

#include <fmt/format.h>

#include "launcher/install/digest.hpp"
#include "launcher/install/game_launch.hpp"
#include "launcher/install/install_lock.hpp"
#include "launcher/paths.hpp"
#include "launcher/platform/exchange.hpp"

namespace quell {

namespace fs = std::filesystem;

namespace {

bool present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::expected<void, std::string> remove_tree(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

std::error_code rename_to(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return ec;
}

}  // namespace

std::optional<InstallRecord> installed_version(const fs::path& install_root) {
  const fs::path game = install_root / "game";
  auto record = load_install_record(game);
  if (!record || !find_bundle_executable(game)) return std::nullopt;
  return record;
}

bool needs_update(const fs::path& install_root, const Manifest& manifest,
                  std::string_view platform_key) {
  const auto record = installed_version(install_root);
  if (!record) return true;
  const auto platform = manifest.platforms.find(std::string(platform_key));
  if (platform == manifest.platforms.end()) return record->version != manifest.version;
  return record->version != manifest.version ||
         !same_digest(record->archive_sha256, platform->second.sha256);
}

std::expected<void, std::string> swap_in_new_version(const fs::path& install_root) {
  const fs::path game = install_root / "game";
  const fs::path prev = install_root / "game.prev";
  if (present(game)) {
    if (present(prev)) {
      if (auto removed = remove_tree(prev); !removed)
        return std::unexpected(
            fmt::format("Can't remove the old backup {}: {}", prev.string(), removed.error()));
    }
    if (auto ec = rename_to(game, prev))
      return std::unexpected(
          fmt::format("Can't replace the game (is Quellmoor still running?): {}", ec.message()));
  }
  if (auto ec = rename_to(install_root / "game.staging", game)) {
    if (present(prev) && !present(game)) (void)rename_to(prev, game);
    return std::unexpected(
        fmt::format("Couldn't move the new version into place: {}", ec.message()));
  }
  return {};
}

std::expected<std::string, std::string> rollback(const fs::path& install_root) {
  const fs::path game = install_root / "game";
  const fs::path prev = install_root / "game.prev";
  const fs::path aside = install_root / "game.rollback";
  const auto lock = lock_install_root(install_root);
  if (!lock) return std::unexpected(lock.error());
  const auto record = load_install_record(prev);
  if (!record) return std::unexpected("There is no previous version to roll back to.");
  if (present(aside)) {
    if (auto removed = remove_tree(aside); !removed) return std::unexpected(removed.error());
  }
  // Where the system can exchange the two folders in one step, "game" is
  // never missing; otherwise the three renames below do the same.
  if (!(present(game) && platform::exchange_paths(game, prev))) {
    if (present(game)) {
      if (auto ec = rename_to(game, aside))
        return std::unexpected(
            fmt::format("Can't move the current version (is the game running?): {}", ec.message()));
    }
    if (auto ec = rename_to(prev, game)) {
      (void)rename_to(aside, game);
      return std::unexpected(fmt::format("Rollback failed: {}", ec.message()));
    }
    if (present(aside)) (void)rename_to(aside, prev);
  }
  log_line(fmt::format("rolled back to {}", record->version));
  return record->version;
}

}  // namespace quell
