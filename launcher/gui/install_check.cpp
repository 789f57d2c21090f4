/*
 * Remembers the last answer with the manifest, record and platform it came from, so a repeated
 * question costs only comparisons.
 */
#include "launcher/gui/install_check.hpp"

#include "launcher/install/swap.hpp"

namespace quell::gui {
namespace {

template <class T>
bool same_value(const std::weak_ptr<const T>& held, const std::shared_ptr<const T>& now) {
  // Two owners that order neither way share a control block or are both empty, so "nothing
  // installed" matches itself.
  return !held.owner_before(now) && !now.owner_before(held);
}

}  // namespace

bool update_needed_for(UpdateNeededCache& cache, const SharedManifest& manifest,
                       const SharedInstallRecord& installed, std::string_view platform) {
  if (!manifest) return false;
  if (cache.known && same_value(cache.manifest, manifest) &&
      same_value(cache.installed, installed) && cache.platform == platform)
    return cache.needed;
  cache.manifest = manifest;
  cache.installed = installed;
  cache.platform = std::string(platform);
  cache.needed = needs_update(installed.get(), *manifest, platform);
  cache.known = true;
  return cache.needed;
}

}  // namespace quell::gui
