#include "launcher/install/update.hpp"

#include <fmt/format.h>

#include "launcher/file_io.hpp"
#include "launcher/install/download.hpp"
#include "launcher/install/swap.hpp"
#include "launcher/install/unpack.hpp"
#include "launcher/manifest_source.hpp"

namespace quell {

namespace fs = std::filesystem;

namespace {

std::string no_build(const Manifest& manifest, std::string_view platform_key) {
  return fmt::format("This release ({}) has no build for {}.", manifest.version, platform_key);
}

// The record of an installation that is already current.
std::expected<InstallRecord, std::string> up_to_date(const fs::path& install_root,
                                                     const Manifest& manifest,
                                                     const InstallContext& context) {
  context.say(fmt::format("Quellmoor {} is up to date.", manifest.version));
  auto record = installed_version(install_root);
  if (!record) return std::unexpected("install record vanished");
  return *record;
}

// The package's URL, resolved against the manifest's location; a manifest
// from the web may not name a file on this machine, and one that came
// through a pipe has no location to resolve against.
std::expected<std::string, std::string> package_url(std::string_view location,
                                                    const Platform& platform) {
  if (relative_to_pipe(location, platform.url))
    return std::unexpected(fmt::format(
        "The manifest came through a pipe ({}), so its package address must be absolute "
        "(http://, https:// or a full path): {}",
        location, platform.url));
  std::string url = resolve_url(location, platform.url);
  if (names_local_from_web(location, url))
    return std::unexpected(fmt::format(
        "The release names a package outside the web ({}); a manifest from {} may only name "
        "http:// or https:// packages.",
        url, location));
  return url;
}

// `private_folder`: made 0700 with its missing parents, like the other
// folders the launcher makes for its user; the folders inside the install
// root keep the usual modes, as the game's files take theirs from the
// package.
std::expected<void, std::string> make_folder(const fs::path& folder, bool private_folder = false) {
  std::error_code ec;
  if (private_folder)
    ec = create_private_folders(folder);
  else
    fs::create_directories(folder, ec);
  if (ec) return std::unexpected(fmt::format("Can't create {}: {}", folder.string(), ec.message()));
  return {};
}

}  // namespace

std::expected<InstallRecord, std::string> update_game(const fs::path& install_root,
                                                      const Manifest& manifest,
                                                      std::string_view location,
                                                      std::string_view platform_key, bool force,
                                                      const InstallContext& context,
                                                      const WaitStep& wait_step) {
  if (!manifest.platforms.contains(std::string(platform_key)))
    return std::unexpected(no_build(manifest, platform_key));
  // One launcher at a time, from the first byte downloaded to the swap: two
  // would write one partial file, or unpack and swap under each other.
  if (auto made = make_folder(install_root, true); !made) return std::unexpected(made.error());
  const auto lock = lock_for_change(install_root);
  if (!lock) return std::unexpected(lock.error());
  return update_game(*lock, install_root, manifest, location, platform_key, force, context,
                     wait_step);
}

// The whole update. Each byte of the package is read from the network once:
// it is written and hashed in the same pass (the check reads from the disk
// only what a resumed run had before it). Unpacking then inflates, writes
// and hashes each file in one pass too, several files at once on the
// unpack workers, and the record comes from those digests; the staging
// folder is flushed before the swap.
std::expected<InstallRecord, std::string> update_game(
    const InstallLock& held, const fs::path& install_root, const Manifest& manifest,
    std::string_view location, std::string_view platform_key, bool force,
    const InstallContext& context, const WaitStep& wait_step) {
  const auto found = manifest.platforms.find(std::string(platform_key));
  if (found == manifest.platforms.end()) return std::unexpected(no_build(manifest, platform_key));
  const Platform& platform = found->second;
  if (!force && !needs_update(install_root, manifest, platform_key))
    return up_to_date(install_root, manifest, context);

  const fs::path downloads = install_root / "downloads";
  if (auto made = make_folder(downloads); !made) return std::unexpected(made.error());
  const auto url = package_url(location, platform);
  if (!url) return std::unexpected(url.error());

  context.say(fmt::format("Downloading Quellmoor {}...", manifest.version));
  const fs::path package = downloads / package_file_name(platform.sha256);
  if (auto fetched = fetch_package(package, *url, platform, context, wait_step); !fetched)
    return std::unexpected(fetched.error());
  auto record = unpack_and_install(held, install_root, package, manifest.version, platform_key,
                                   platform.sha256, context);
  if (!record) return record;
  prune_downloads(downloads, package);
  context.say(fmt::format("Quellmoor {} installed.", manifest.version));
  return record;
}

}  // namespace quell
