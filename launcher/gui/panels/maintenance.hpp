// The maintenance actions of the settings panel, and when each can be
// started. The patch notes page's install box offers two of them (verify,
// check) under the same rules.
#pragma once

#include <cstdint>

namespace quell::gui {

// Its number also salts the button's id.
enum class MaintenanceAction : std::uint8_t {
  Verify = 1,
  Repair = 2,
  RollBack = 3,
  CheckForUpdates = 4,
  OpenLogs = 5,
  ForceReinstall = 6,
};

// What the enable rules look at, from this frame's snapshot and the disk.
struct MaintenanceFacts {
  bool busy = false;            // an install-side job runs
  bool installed = false;       // the snapshot holds an install record
  bool has_manifest = false;    // the snapshot holds a manifest
  bool platform_build = false;  // that manifest has a package for this platform
  bool previous_kept = false;   // "game.prev" exists in the install root
};

bool maintenance_enabled(MaintenanceAction action, const MaintenanceFacts& facts);

}  // namespace quell::gui
