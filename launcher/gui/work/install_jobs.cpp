/*
 * Carries a window's job request from the UI thread to a background thread and back. A starter
 * copies what the job needs and claims the busy flag on the calling thread; the thread then runs
 * the matching run function, which hands a body to run_to_end. Bodies do the slow disk and network
 * work without holding the shared state's lock, taking it briefly to publish results. finish_job
 * gives the claim back, so each successful claim has to end there or no further job can start.
 */
#include "launcher/gui/work/install_jobs.hpp"

#include <exception>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "launcher/background_threads.hpp"
#include "launcher/install/download.hpp"
#include "launcher/install/swap.hpp"
#include "launcher/install/verify.hpp"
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
    // A body reports expected failures through its return value; the catch below turns exceptions
    // into the same kind of outcome, so finish_job sees one form for both.
    outcome = std::forward<Body>(body)();
  } catch (const std::exception& failure) {
    outcome = std::unexpected(fmt::format("The job failed: {}", failure.what()));
  }
  finish_job(shared, repainter, outcome);
}

// The common start: claim the slot, clear the pause flag, run `job` on a
// background thread. Nothing happens when a job runs already.
template <class Job>
void start_guarded(const JobInputs& inputs, Job&& job) {
  // Claimed on the calling thread, before the new one exists, so a second click can't slip in
  // while the thread starts.
  if (!claim_job_slot(*inputs.shared)) return;
  // Cleared only after the claim: a refused start must not wipe out a pause meant for the job that
  // is running.
  inputs.pause->store(false);
  try {
    start_background_thread("install", std::forward<Job>(job));
  } catch (const std::system_error& failure) {
    // With no thread there is no body to release the slot, so it is released here. `inputs` is
    // still the caller's own; the job holds a copy.
    finish_job(*inputs.shared, *inputs.repainter,
               std::unexpected(fmt::format("The job failed: {}", failure.what())));
  }
}

JobOutcome check_body(const std::string& source, const fs::path& root, SharedCell& shared,
                      Repainter& repainter, const PauseFlag& pause) {
  replace_status(*shared.lock(), std::string(CHECKING_TEXT));
  repainter.request_repaint();
  auto fetched = fetch_manifest(source, pause.get());
  // Read whether or not the fetch worked. With no record, `installed` is null and the swap below
  // clears the one the window held.
  std::optional<InstallRecord> read = installed_version(root);
  SharedInstallRecord installed = read ? share_install_record(std::move(*read)) : nullptr;
  // A new shared value for the window: the one it holds is never changed.
  SharedManifest published;
  std::optional<Manifest> cached;
  if (fetched) {
    save_manifest_cache(root, fetched->text);
    published = share_manifest(std::move(fetched->manifest));
  } else {
    log_line(fmt::format("manifest: {}", fetched.error()));
    // The cache is only wanted when no manifest is held: reading a large
    // one again would double what the start-up holds.
    if (!shared.lock()->manifest) cached = load_manifest_cache(root);
  }

  // Taken only now that the download and file reads are done. As the last local declared it is
  // destroyed first, which is what lets `installed` outlive the lock.
  auto state = shared.lock();
  state->check_done = true;
  // The record replaced goes with `installed`, once the lock is let go.
  std::swap(state->install, installed);
  // Still true after the manifest was moved out above: moving from the value doesn't empty the
  // expected.
  state->online = fetched.has_value();
  if (fetched) {
    state->manifest = std::move(published);
    return std::string();
  }
  // Tested again because the lock was let go since the first look; a manifest already held wins
  // over the cached one.
  if (!state->manifest && cached) state->manifest = share_manifest(std::move(*cached));
  // Being offline with a game installed counts as success with a message, so no error flag is set.
  // Without an install the fetch error fails the job, though a cached manifest stored above stays.
  if (state->install) return std::string(UNREACHABLE_TEXT);
  return std::unexpected(fetched.error());
}

// The context of the install, repair and verify jobs: the pause flag as the
// cancel flag, the progress sink, and always the window's retry count.
InstallContext job_context(const PauseFlag& pause, const SharedHandle& shared,
                           const std::shared_ptr<Repainter>& repainter) {
  return InstallContext{pause, progress_sink(shared, repainter), JOB_RETRIES};
}

JobOutcome install_body(const Manifest& manifest, const std::string& source, const fs::path& root,
                        const std::string& platform, bool force, const InstallContext& context,
                        SharedCell& shared) {
  auto record = update_game(root, manifest, source, platform, force, context);
  if (!record) return std::unexpected(record.error());
  // Built before the record is moved away below. fmt::runtime skips the compile-time check, so a
  // text with a second placeholder would throw here, after the update but before it is published.
  const std::string ready = fmt::format(fmt::runtime(READY_TEXT), record->version);
  publish_install(shared, std::move(*record));
  return ready;
}

JobOutcome repair_body(const fs::path& root, const std::string& source, const std::string& platform,
                       const SharedManifest& manifest, const InstallContext& context,
                       SharedCell& shared) {
  std::optional<ManifestAt> release;
  // Without a held manifest `release` stays empty and the repair is still attempted.
  if (manifest) release = ManifestAt{*manifest, source};
  auto message = repair(root, release, platform, context);
  if (!message) return std::unexpected(message.error());
  // repair returns only a message, so the record is read back from disk. After a failure the
  // window keeps the record it had.
  publish_install(shared, installed_version(root));
  return std::move(*message);
}

JobOutcome verify_body(const fs::path& root, const InstallContext& context) {
  auto damaged = verify_installed(root, context);
  // Two different failures: here the check itself couldn't finish; below it finished and found
  // damage, so 3 damaged entries give DAMAGED_TEXT with 3.
  if (!damaged) return std::unexpected(damaged.error());
  if (!damaged->empty())
    return std::unexpected(fmt::format(fmt::runtime(DAMAGED_TEXT), damaged->size()));
  return std::string(VERIFIED_TEXT);
}

JobOutcome rollback_body(const fs::path& root, SharedCell& shared) {
  // Takes no context, so the pause flag can't stop a rollback once it has begun.
  auto version = rollback(root);
  if (!version) return std::unexpected(version.error());
  publish_install(shared, installed_version(root));
  return fmt::format(fmt::runtime(ROLLED_BACK_TEXT), *version);
}

}  // namespace

bool claim_job_slot(SharedCell& shared) {
  auto state = shared.lock();
  // Test and set happen under one lock, so two callers can't both find the slot free. A refused
  // claim leaves the flags and progress of the running job alone.
  if (state->busy) return false;
  state->error = false;
  state->notice = false;
  state->busy = true;
  state->progress.reset();
  return true;
}

void finish_job(SharedCell& shared, Repainter& repainter, const JobOutcome& outcome) {
  // Logged before the state changes, outside its lock: no other lock is
  // ever taken while the shared state is held.
  if (!outcome) log_line(fmt::format("error: {}", outcome.error()));
  {
    auto state = shared.lock();
    // Busy, progress and status change under one lock, so the window can't see an idle state with
    // the finished job's old status.
    state->busy = false;
    state->progress.reset();
    // Success doesn't reset the error flag here; claim_job_slot did that at the start.
    if (!outcome) {
      replace_status(*state, outcome.error());
      state->error = true;
    } else if (!outcome->empty()) {
      replace_status(*state, *outcome);
    }
  }
  // Requested after the block has released the lock, so a frame drawn at once shows the new state
  // and needn't wait for it.
  repainter.request_repaint();
}

void run_check_job(std::string manifest_source, fs::path install_root, SharedHandle shared,
                   std::shared_ptr<Repainter> repainter, PauseFlag pause) {
  // The lambda may capture by reference because the parameters are this function's own copies and
  // outlive the call. `pause` may be null here.
  run_to_end(*shared, *repainter,
             [&] { return check_body(manifest_source, install_root, *shared, *repainter, pause); });
}

void run_install_job(SharedManifest manifest, std::string manifest_source, fs::path install_root,
                     std::string platform, bool force, SharedHandle shared, PauseFlag pause,
                     std::shared_ptr<Repainter> repainter) {
  run_to_end(*shared, *repainter, [&] {
    // `manifest` must not be null. The handle held by this call keeps it alive even if the
    // window's state gets a newer one meanwhile.
    return install_body(*manifest, manifest_source, install_root, platform, force,
                        job_context(pause, shared, repainter), *shared);
  });
}

void run_repair_job(fs::path install_root, std::string manifest_source, std::string platform,
                    SharedManifest manifest, SharedHandle shared, PauseFlag pause,
                    std::shared_ptr<Repainter> repainter) {
  run_to_end(*shared, *repainter, [&] {
    return repair_body(install_root, manifest_source, platform, manifest,
                       job_context(pause, shared, repainter), *shared);
  });
}

void run_verify_job(fs::path install_root, SharedHandle shared, PauseFlag pause,
                    std::shared_ptr<Repainter> repainter) {
  run_to_end(*shared, *repainter,
             [&] { return verify_body(install_root, job_context(pause, shared, repainter)); });
}

void run_rollback_job(fs::path install_root, SharedHandle shared,
                      std::shared_ptr<Repainter> repainter) {
  run_to_end(*shared, *repainter, [&] { return rollback_body(install_root, *shared); });
}

void start_install_job(const JobInputs& inputs, bool force) {
  // The lock lasts only for this statement; start_guarded locks the same state again for its
  // claim.
  SharedManifest manifest = inputs.shared->lock()->manifest;
  // Returns before the claim, so the status flags and the pause flag stay untouched.
  if (!manifest) return;
  start_guarded(inputs, [manifest = std::move(manifest), inputs, force]() mutable {
    run_install_job(std::move(manifest), std::move(inputs.manifest_source),
                    std::move(inputs.install_root), std::move(inputs.platform), force,
                    std::move(inputs.shared), std::move(inputs.pause), std::move(inputs.repainter));
  });
}

void start_verify_job(const JobInputs& inputs) {
  start_guarded(inputs, [inputs]() mutable {
    run_verify_job(std::move(inputs.install_root), std::move(inputs.shared),
                   std::move(inputs.pause), std::move(inputs.repainter));
  });
}

void start_repair_job(const JobInputs& inputs) {
  // May be null, unlike for an install: repair_body handles that case.
  SharedManifest manifest = inputs.shared->lock()->manifest;
  start_guarded(inputs, [manifest = std::move(manifest), inputs]() mutable {
    run_repair_job(std::move(inputs.install_root), std::move(inputs.manifest_source),
                   std::move(inputs.platform), std::move(manifest), std::move(inputs.shared),
                   std::move(inputs.pause), std::move(inputs.repainter));
  });
}

void start_check_job(const JobInputs& inputs) {
  start_guarded(inputs, [inputs]() mutable {
    run_check_job(std::move(inputs.manifest_source), std::move(inputs.install_root),
                  std::move(inputs.shared), std::move(inputs.repainter), std::move(inputs.pause));
  });
}

void start_rollback_job(const JobInputs& inputs) {
  // The guard clears the pause flag for this job too, though the rollback doesn't read it.
  start_guarded(inputs, [inputs]() mutable {
    run_rollback_job(std::move(inputs.install_root), std::move(inputs.shared),
                     std::move(inputs.repainter));
  });
}

}  // namespace quell::gui
