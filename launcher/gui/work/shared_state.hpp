// What background work reports to the window: one record behind one mutex.
//
// The install-side jobs, the progress sink and the world-status loop write
// it; the window copies it once per frame. Every change is followed by a
// repaint request. The record lives as long as its last holder: the window,
// a running job, or a pass of the world-status loop.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/gui/work/guarded.hpp"
#include "launcher/gui/work/repaint.hpp"
#include "launcher/gui/work/world_statuses.hpp"
#include "launcher/install/install_record.hpp"
#include "launcher/install/progress.hpp"
#include "launcher/manifest.hpp"
#include "tarn_shared/protocol/world_status.hpp"

namespace quell::gui {

// The status texts of the install-side jobs.
inline constexpr std::string_view CHECKING_TEXT = "Checking for updates...";
inline constexpr std::string_view UNREACHABLE_TEXT =
    "Update server unreachable. You can still play the installed version.";
inline constexpr std::string_view READY_TEXT = "Quellmoor {} is ready.";
inline constexpr std::string_view DAMAGED_TEXT = "{} damaged file(s). Use Repair in Settings.";
inline constexpr std::string_view VERIFIED_TEXT = "Verified: every file is intact.";
inline constexpr std::string_view ROLLED_BACK_TEXT = "Rolled back to {}.";

struct SharedState {
  std::string status{CHECKING_TEXT};
  // The latest download or stage event; none while nothing runs.
  std::optional<Progress> progress;
  SharedManifest manifest;  // none until a check or the cache gives one
  SharedInstallRecord install;  // none: nothing installed
  WorldStatuses worlds;     // shared with the frames that took it
  bool error = false;       // the status text is an error
  // The status text is a notice: the status line keeps it in place of the
  // primary action's text until another status replaces it.
  bool notice = false;
  bool busy = false;        // an install-side job runs
  bool check_done = false;  // a check for updates has finished at least once
  bool online = false;      // the last check reached the update server
};

// Replaces the status text, the error flag untouched; a notice it replaces
// ends with it. Every writer of the status goes through here.
void replace_status(SharedState& state, std::string text);

using SharedCell = Guarded<SharedState>;
using SharedHandle = std::shared_ptr<SharedCell>;

// The state at creation: "Checking for updates...", the cached manifest and
// the installed record (either may be none), every flag false.
SharedHandle make_shared_state(std::optional<Manifest> manifest,
                               std::optional<InstallRecord> install);

// The pause flag: the cancel flag of the install, repair and verify jobs.
using PauseFlag = CancelFlag;
PauseFlag make_pause_flag();

// Publishes what is installed now (none: nothing) as a new shared value;
// the record it replaces is let go outside the lock.
void publish_install(SharedCell& shared, std::optional<InstallRecord> installed);

// Stores one progress event and requests a repaint: a message becomes the
// status (the error flag untouched), a download or stage event becomes the
// progress.
void apply_progress(SharedCell& shared, Repainter& repainter, const Progress& event);

// The progress callback the install engine is given by the window's jobs:
// holds the shared state and the repainter and applies each event.
ProgressCallback progress_sink(SharedHandle shared, std::shared_ptr<Repainter> repainter);

// The play bar's status while a game runs.
std::string_view running_text();

}  // namespace quell::gui
