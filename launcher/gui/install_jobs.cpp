/*
 * Runs the manifest check and the rollback as background jobs that share a single slot, the busy
 * flag in the shared state. A start function claims the slot and detaches a thread with its own
 * copies of the inputs; the run function passes the job's body to run_to_end, which publishes the
 * outcome through finish_job and frees the slot. The run functions don't claim the slot
 * themselves. Slow work on disk or network is done without the lock, which is held just to
 * publish.
 */
#include "launcher/gui/install_jobs.hpp"

#include <exception>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "launcher/install/swap.hpp"
#include "launcher/manifest_source.hpp"
#include "launcher/paths.hpp"

namespace quell::gui {

namespace fs = std::filesystem;

namespace {

// Runs a job body and then the end protocol. A body that throws (out of
// memory, a file system surprise) ends like any failed job, so the state
// never stays busy.
template <class Body>
void run_to_end(SharedCell& shared, Repainter& repainter, Body&& body) {
  JobOutcome outcome;
  try {
    outcome = std::forward<Body>(body)();
  } catch (const std::exception& failure) {
    outcome = std::unexpected(fmt::format("The job failed: {}", failure.what()));
  }
  finish_job(shared, repainter, outcome);
}

// The common start: claim the slot, clear the pause flag, run `job` on a
// detached thread. Nothing happens when a job runs already.
template <class Job>
void start_guarded(const JobInputs& inputs, Job&& job) {
  // Clearing the pause flag must come after the claim: a refused start would otherwise cancel the
  // pause of the job that is running.
  if (!claim_job_slot(*inputs.shared)) return;
  inputs.pause->store(false);
  std::thread(std::forward<Job>(job)).detach();
}

JobOutcome check_body(const std::string& source, const fs::path& root, SharedCell& shared,
                      Repainter& repainter) {
  // The lock is a temporary that ends with this statement, so the window can read the state during
  // the fetch.
  shared.lock()->status = CHECKING_TEXT;
  repainter.request_repaint();
  auto fetched = fetch_manifest(source);
  std::optional<InstallRecord> installed = installed_version(root);
  std::optional<Manifest> cached;
  if (fetched) {
    save_manifest_cache(root, fetched->text);
  } else {
    log_line(fmt::format("manifest: {}", fetched.error()));
    cached = load_manifest_cache(root);
  }

  // Held to the end, so a frame sees all the results or none. It is released on return, before
  // finish_job locks the same state.
  auto state = shared.lock();
  state->check_done = true;
  state->install = std::move(installed);
  state->online = fetched.has_value();
  if (fetched) {
    state->manifest = std::move(fetched->manifest);
    return std::string();
  }
  // A manifest already published is kept; the cached one only fills a gap.
  if (!state->manifest) state->manifest = std::move(cached);
  // With a game installed, being offline is a status text and not an error, so the error flag
  // stays clear.
  if (state->install) return std::string(UNREACHABLE_TEXT);
  return std::unexpected(fetched.error());
}

JobOutcome rollback_body(const fs::path& root, SharedCell& shared) {
  auto version = rollback(root);
  if (!version) return std::unexpected(version.error());
  auto installed = installed_version(root);
  shared.lock()->install = std::move(installed);
  return fmt::format(fmt::runtime(ROLLED_BACK_TEXT), *version);
}

}  // namespace

// The test and the set share one lock, so two starts at once can't both get the slot.
bool claim_job_slot(SharedCell& shared) {
  auto state = shared.lock();
  if (state->busy) return false;
  state->error = false;
  state->busy = true;
  state->progress.reset();
  return true;
}

// An empty success text leaves the status as the job last set it. The repaint is asked for once
// the lock is released.
void finish_job(SharedCell& shared, Repainter& repainter, const JobOutcome& outcome) {
  {
    auto state = shared.lock();
    state->busy = false;
    state->progress.reset();
    if (!outcome) {
      log_line(fmt::format("error: {}", outcome.error()));
      state->status = outcome.error();
      state->error = true;
    } else if (!outcome->empty()) {
      state->status = *outcome;
    }
  }
  repainter.request_repaint();
}

void run_check_job(std::string manifest_source, fs::path install_root, SharedHandle shared,
                   std::shared_ptr<Repainter> repainter) {
  run_to_end(*shared, *repainter,
             [&] { return check_body(manifest_source, install_root, *shared, *repainter); });
}

void run_rollback_job(fs::path install_root, SharedHandle shared,
                      std::shared_ptr<Repainter> repainter) {
  run_to_end(*shared, *repainter, [&] { return rollback_body(install_root, *shared); });
}

void start_check_job(const JobInputs& inputs) {
  start_guarded(inputs, [source = inputs.manifest_source, root = inputs.install_root,
                         shared = inputs.shared, repainter = inputs.repainter]() mutable {
    run_check_job(std::move(source), std::move(root), std::move(shared), std::move(repainter));
  });
}

void start_rollback_job(const JobInputs& inputs) {
  start_guarded(inputs, [root = inputs.install_root, shared = inputs.shared,
                         repainter = inputs.repainter]() mutable {
    run_rollback_job(std::move(root), std::move(shared), std::move(repainter));
  });
}

}  // namespace quell::gui
