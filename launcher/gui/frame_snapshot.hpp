// The per-frame copy of the shared state, with the flags derived from it:
// everything the screens draw comes from it. Built afresh by every update.
#pragma once

#include <optional>
#include <string>

#include "launcher/gui/work/world_statuses.hpp"
#include "launcher/install/install_record.hpp"
#include "launcher/install/progress.hpp"
#include "launcher/manifest.hpp"
#include "tarn_shared/protocol/world_status.hpp"

namespace quell::gui {

struct FrameSnapshot {
  // Copies of the shared state.
  std::string status;
  SharedManifest manifest;  // the shared value itself: never copied per frame
  SharedInstallRecord install;  // the shared value itself: never copied per frame
  std::optional<Progress> progress;
  WorldStatuses worlds;  // the shared map itself: never copied per frame
  bool busy = false;
  bool check_done = false;
  bool online = false;
  bool error = false;
  bool notice = false;  // the status is a notice that outlasts the action's text

  // Derived from the manifest (all false without one).
  bool launcher_too_old = false;
  bool update_needed = false;   // only computed while online and not too old
  bool platform_build = false;  // the manifest has a package for our platform key

  // Derived from the application.
  bool playing = false;         // the selected account has a running game
  bool signed_in = false;       // a selected, saved account that is not signed out
  bool launch_pending = false;  // a launch request is in flight (any account)
};

}  // namespace quell::gui
