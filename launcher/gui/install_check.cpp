#include "launcher/gui/install_check.hpp"

#include "launcher/install/swap.hpp"

namespace quell::gui {
namespace {

bool same_state(const UpdateNeededCache& cache, const SharedManifest& manifest,
                const std::optional<InstallRecord>& installed,
                const std::filesystem::path& install_root, std::string_view platform) {
  const bool same_manifest =
      !cache.manifest.owner_before(manifest) && !manifest.owner_before(cache.manifest);
  const bool same_record = installed ? cache.installed && cache.version == installed->version &&
                                           cache.archive_sha256 == installed->archive_sha256
                                     : !cache.installed;
  return cache.known && same_manifest && same_record && cache.platform == platform &&
         cache.install_root == install_root;
}

}  // namespace

bool update_needed_for(UpdateNeededCache& cache, const SharedManifest& manifest,
                       const std::optional<InstallRecord>& installed,
                       const std::filesystem::path& install_root, std::string_view platform) {
  if (!manifest) return false;
  if (same_state(cache, manifest, installed, install_root, platform)) return cache.needed;
  cache.manifest = manifest;
  cache.platform = std::string(platform);
  cache.install_root = install_root;
  cache.installed = installed.has_value();
  cache.version = installed ? installed->version : std::string();
  cache.archive_sha256 = installed ? installed->archive_sha256 : std::string();
  cache.needed = needs_update(install_root, *manifest, platform);
  cache.known = true;
  return cache.needed;
}

}  // namespace quell::gui
