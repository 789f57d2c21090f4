// Whether the installed copy must be replaced for the manifest the window
// holds, worked out once for each pair of published values rather than on
// every frame: from the install record in the shared state, which every
// job that changes the install folder (and the settings panel, when the
// folder itself changes) publishes anew from the disk.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "launcher/install/install_record.hpp"
#include "launcher/manifest.hpp"

namespace quell::gui {

struct UpdateNeededCache {
  // Held weakly: newer values replace them, and a value's own control
  // block keeps its identity from being reused while it is held here.
  std::weak_ptr<const Manifest> manifest;
  std::weak_ptr<const InstallRecord> installed;
  std::string platform;
  bool known = false;
  bool needed = false;
};

// `needs_update` of the shared state's record (none: nothing installed),
// the manifest and the platform key, worked out again only when one of
// them is another value than at the last call. False without a manifest.
bool update_needed_for(UpdateNeededCache& cache, const SharedManifest& manifest,
                       const SharedInstallRecord& installed, std::string_view platform);

}  // namespace quell::gui
