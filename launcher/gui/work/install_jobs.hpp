// The install-side jobs of the window: check for updates, install or
// update, verify, repair and roll back. Each runs on a detached thread of
// its own and reports only through the shared state, followed by a repaint
// request.
//
// All five share one start guard (at most one runs at a time; a start while
// one runs does nothing at all) and one end protocol (busy cleared, progress
// dropped; a failure is logged as "error: {}" and shown as an error status;
// a non-empty result text becomes the status).
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "launcher/gui/work/repaint.hpp"
#include "launcher/gui/work/shared_state.hpp"
#include "launcher/manifest.hpp"

namespace quell::gui {

// What the starters read from the window application.
struct JobInputs {
  std::string manifest_source;
  std::filesystem::path install_root;
  std::string platform;
  SharedHandle shared;
  PauseFlag pause;
  std::shared_ptr<Repainter> repainter;
};

// A job body's outcome: a result text (empty leaves the status as it is),
// or a failure message.
using JobOutcome = std::expected<std::string, std::string>;

// The window's install jobs always retry downloads this often.
inline constexpr std::uint32_t JOB_RETRIES = 4;

// The starters: each checks the guard and returns at once.
void start_install_job(const JobInputs& inputs, bool force);  // needs a held manifest
void start_check_job(const JobInputs& inputs);
void start_verify_job(const JobInputs& inputs);
void start_repair_job(const JobInputs& inputs);
void start_rollback_job(const JobInputs& inputs);

// The start guard's claim: false when a job runs already; otherwise marks
// the state busy, clears the error and notice flags and the progress (a
// job is the next action after a notice).
bool claim_job_slot(SharedCell& shared);

// The end protocol for a body's outcome.
void finish_job(SharedCell& shared, Repainter& repainter, const JobOutcome& outcome);

// The bodies, run on the calling thread, each ending with the end protocol
// (the starters run them on their own threads after the guard).
// The pause flag, when given, ends the manifest download early: closing the
// window doesn't wait for a slow update server.
void run_check_job(std::string manifest_source, std::filesystem::path install_root,
                   SharedHandle shared, std::shared_ptr<Repainter> repainter,
                   PauseFlag pause = nullptr);
void run_install_job(SharedManifest manifest, std::string manifest_source,
                     std::filesystem::path install_root, std::string platform, bool force,
                     SharedHandle shared, PauseFlag pause, std::shared_ptr<Repainter> repainter);
void run_repair_job(std::filesystem::path install_root, std::string manifest_source,
                    std::string platform, SharedManifest manifest, SharedHandle shared,
                    PauseFlag pause, std::shared_ptr<Repainter> repainter);
void run_verify_job(std::filesystem::path install_root, SharedHandle shared, PauseFlag pause,
                    std::shared_ptr<Repainter> repainter);
void run_rollback_job(std::filesystem::path install_root, SharedHandle shared,
                      std::shared_ptr<Repainter> repainter);

}  // namespace quell::gui
