// Whether the installed copy must be replaced for the manifest the window
// holds, worked out as the state changes rather than on every frame: the
// install record is read from the disk again only when the manifest, the
// platform key, the install root or the installed record in the shared
// state (which every job that changes the install folder refreshes) differ
// from the last time.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/install/install_record.hpp"
#include "launcher/manifest.hpp"

namespace quell::gui {

struct UpdateNeededCache {
  std::weak_ptr<const Manifest> manifest;  // held weakly: a newer one replaces it
  std::string platform;
  std::filesystem::path install_root;
  bool installed = false;  // the shared state's record: there, its version and package
  std::string version;
  std::string archive_sha256;
  bool known = false;
  bool needed = false;
};

// `needs_update` of the install root, the manifest and the platform key,
// read again only when one of them or `installed` (the shared state's
// record) changed since the last call.
bool update_needed_for(UpdateNeededCache& cache, const SharedManifest& manifest,
                       const std::optional<InstallRecord>& installed,
                       const std::filesystem::path& install_root, std::string_view platform);

}  // namespace quell::gui
