/*
 * Derives the window's facts from a manifest and keeps the latest set, so asking again about the
 * same manifest and platform only compares.
 */
#include "launcher/gui/manifest_facts.hpp"

#include "launcher/gui/pages/page_area.hpp"
#include "launcher/manifest_source.hpp"

namespace quell::gui {

ManifestFacts manifest_facts(const Manifest& manifest, std::string_view platform) {
  return {launcher_too_old(manifest),
          manifest.platforms.contains(std::string(platform)),
          featured_news(manifest.news),
          page_link(manifest.store_url),
          page_link(manifest.account_url),
          page_link(manifest.support_url)};
}

const ManifestFacts& facts_for(ManifestFactsCache& cache, const SharedManifest& manifest,
                               std::string_view platform) {
  // Pointers are compared, not contents: an equal manifest published anew is worked out again. The
  // returned reference shows the new facts after such a call.
  if (cache.of == manifest && cache.platform == platform) return cache.facts;
  cache.facts = manifest ? manifest_facts(*manifest, platform) : ManifestFacts{};
  cache.of = manifest;
  cache.platform = std::string(platform);
  return cache.facts;
}

}  // namespace quell::gui
