// What the window derives from a published manifest: worked out once for
// each new manifest, not on every frame, as a manifest may be megabytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/manifest.hpp"

namespace quell::gui {

struct ManifestFacts {
  bool launcher_too_old = false;
  bool platform_build = false;          // a package for the window's platform key
  std::optional<std::size_t> featured;  // the home page's featured news item
  // The account page's web addresses: each only when present and not blank
  // once trimmed (the text untrimmed).
  std::optional<std::string> store_url;
  std::optional<std::string> account_url;
  std::optional<std::string> support_url;
};

ManifestFacts manifest_facts(const Manifest& manifest, std::string_view platform);

// The facts of the latest manifest asked about, kept with the shared value
// they came from (its address alone could be reused by a later one).
struct ManifestFactsCache {
  SharedManifest of;
  std::string platform;
  ManifestFacts facts;
};

// The facts of `manifest` for `platform`: worked out again only when either
// differs from the last call's. Without a manifest, every fact is false or
// none (and the cache lets go of the previous manifest).
const ManifestFacts& facts_for(ManifestFactsCache& cache, const SharedManifest& manifest,
                               std::string_view platform);

}  // namespace quell::gui
