/*
 * Tests of the record that install jobs and the window share. A handle from make_shared_state is
 * changed through with() or lock() and read back through copy(), which gives a snapshot that later
 * writes don't reach. Progress events enter through progress_sink or apply_progress, and a job is
 * bracketed by claim_job_slot and finish_job. Counting repaints shows that progress events and
 * finished jobs wake the window.
 */
#include "launcher/gui/work/shared_state.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "launcher/gui/work/install_jobs.hpp"
#include "tests/support/counting_repainter.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell::gui {
namespace {

TEST(SharedState, StartsCheckingWithWhatWasFoundOnDisk) {
  InstallRecord record{"1.0", "macos-universal", std::string(64, 'a'), {}};
  Manifest manifest;
  manifest.version = "1.1";
  const SharedState state = make_shared_state(manifest, record)->copy();
  EXPECT_EQ(state.status, "Checking for updates...");
  ASSERT_TRUE(state.manifest);
  EXPECT_EQ(*state.manifest, manifest);
  ASSERT_TRUE(state.install);
  EXPECT_EQ(*state.install, record);
  EXPECT_FALSE(state.progress);
  EXPECT_TRUE(state.worlds.empty());
  EXPECT_FALSE(state.error || state.busy || state.check_done || state.online);
  EXPECT_EQ(running_text(), "Quellmoor is running. Good luck out there.");
}

TEST(SharedState, AThreadThatFailsWhileHoldingTheLockLeavesItUsable) {
  SharedHandle shared = make_shared_state(std::nullopt, std::nullopt);
  // The exception has to be caught inside the thread: one that leaves a thread's function ends the
  // whole process through std::terminate.
  std::thread failing([&] {
    try {
      shared->with([](SharedState& state) {
        // Written before the throw, so the check after the join shows that with() doesn't roll
        // back a partial change.
        state.status = "half written";
        throw std::runtime_error("failure inside the lock");
      });
    } catch (const std::runtime_error&) {
    }
  });
  failing.join();
  // The lock is free again and the record keeps what was written.
  auto state = shared->lock();
  EXPECT_EQ(state->status, "half written");
  state->status = "still usable";
  EXPECT_EQ(state->status, "still usable");
}

TEST(ApplyProgress, MessagesSetTheStatusOtherEventsTheProgress) {
  SharedHandle shared = make_shared_state(std::nullopt, std::nullopt);
  auto repainter = std::make_shared<test::CountingRepainter>();
  // Set by hand, so that the check after the message can tell a flag left alone from one that was
  // never set. The temporary lock ends with this statement, before the sink needs the record.
  shared->lock()->error = true;
  const ProgressCallback sink = progress_sink(shared, repainter);

  sink(Progress{Progress::Message{"Downloading Quellmoor 1.2..."}});
  SharedState state = shared->copy();
  EXPECT_EQ(state.status, "Downloading Quellmoor 1.2...");
  EXPECT_FALSE(state.progress);
  EXPECT_TRUE(state.error);  // a message leaves the error flag alone

  const Progress download{Progress::Download{100, 400, 50.0}};
  sink(download);
  state = shared->copy();
  EXPECT_EQ(state.progress, download);
  EXPECT_EQ(state.status, "Downloading Quellmoor 1.2...");

  const Progress stage{Progress::Stage{"Unpacking", 0.5f}};
  apply_progress(*shared, *repainter, stage);
  EXPECT_EQ(shared->copy().progress, stage);
  // One repaint for each of the three events, whether it came through the sink or straight through
  // apply_progress.
  EXPECT_EQ(repainter->count(), 3u);
}

TEST(JobGuard, OneJobAtATimeAndTheEndProtocol) {
  test::TempDir home;
  test::ScopedLog log(home.path());
  SharedHandle shared = make_shared_state(std::nullopt, std::nullopt);
  test::CountingRepainter repainter;
  {
    // Leftovers of an earlier job, which the claim must clear. The block gives the lock back
    // before claim_job_slot works on the same record.
    auto state = shared->lock();
    state->error = true;
    state->progress = Progress{Progress::Stage{"Verifying", 0.2f}};
  }
  ASSERT_TRUE(claim_job_slot(*shared));
  SharedState state = shared->copy();
  EXPECT_TRUE(state.busy);
  EXPECT_FALSE(state.error);
  EXPECT_FALSE(state.progress);
  EXPECT_FALSE(claim_job_slot(*shared));

  // A success with an empty text leaves the status as it is.
  shared->lock()->progress = Progress{Progress::Stage{"Verifying", 0.2f}};
  finish_job(*shared, repainter, std::string());
  state = shared->copy();
  EXPECT_FALSE(state.busy);
  EXPECT_FALSE(state.progress);
  EXPECT_EQ(state.status, "Checking for updates...");

  // Claiming again succeeds only because finish_job cleared busy; the refused claim above shows
  // what happens otherwise.
  ASSERT_TRUE(claim_job_slot(*shared));
  finish_job(*shared, repainter, std::string("Quellmoor 1.2 is ready."));
  EXPECT_EQ(shared->copy().status, "Quellmoor 1.2 is ready.");
  EXPECT_FALSE(shared->copy().error);

  ASSERT_TRUE(claim_job_slot(*shared));
  // An unexpected value marks the failure: its text becomes the status as on success, but the
  // error flag is set and the text is logged too.
  finish_job(*shared, repainter, std::unexpected(std::string("Cancelled.")));
  state = shared->copy();
  EXPECT_EQ(state.status, "Cancelled.");
  EXPECT_TRUE(state.error);
  EXPECT_FALSE(state.busy);
  EXPECT_NE(log.text().find("] error: Cancelled.\n"), std::string::npos) << log.text();
  // Matches the three finish_job calls; claim_job_slot isn't given the repainter.
  EXPECT_EQ(repainter.count(), 3u);
}

}  // namespace
}  // namespace quell::gui
