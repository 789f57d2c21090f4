/*
 * Drives the launcher's check, install, verify, repair and rollback jobs against a local HTTP
 * server and a temporary install root. A test scripts the server, then runs a job directly on its
 * own thread or through a start function; in the second case it polls the shared state until
 * `busy` is false. It then checks a copy of that state, the log, the files on disk and the
 * server's request counts. The second fixture begins with a successful check against a demo
 * release, because an install needs the manifest that check leaves in the shared state.
 */
#include "launcher/gui/work/install_jobs.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "launcher/install/swap.hpp"
#include "launcher/manifest_source.hpp"
#include "tests/support/counting_repainter.hpp"
#include "tests/support/demo_release.hpp"
#include "tests/support/game_bundle.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell::gui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HttpServer;
using test::Reply;

// The doubled braces are fmt's escapes for literal ones. The digest is 64 times 'c', the length of
// a SHA-256 in hex, and can be made up because no test using this text downloads the package.
std::string manifest_json(std::string_view version) {
  return fmt::format(R"({{"version": "{}", "platforms": {{"macos-universal":
    {{"url": "pkg.zip", "sha256": "{}", "size": 10}}}}}})",
                     version, std::string(64, 'c'));
}

// An install root, an update server, the shared state and the job inputs.
class InstallJobs : public ::testing::Test {
 protected:
  JobInputs inputs() const { return {source, root, "macos-universal", shared, pause, repainter}; }
  SharedState state() const { return shared->copy(); }

  // Waits (generously) until no job runs.
  void wait_idle() const {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (state().busy) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job never ended";
      std::this_thread::sleep_for(2ms);
    }
  }

  // Runs the check on the calling thread, past the job slot and the pause flag, so the state can
  // be read as soon as it returns.
  void run_check() { run_check_job(server.url("/manifest.json"), root, shared, repainter); }

  // Order matters: members are built from top to bottom, and `log`, `root` and `source` use the
  // ones above them. Destruction runs the other way, so the log is gone before its directory.
  test::TempDir dir;
  test::ScopedLog log{dir.path()};
  fs::path root = dir / "install";
  HttpServer server;
  std::string source = server.url("/manifest.json");
  // A fresh state's status reads "Checking for updates...", which tests use to see that a job
  // wrote no status.
  SharedHandle shared = make_shared_state(std::nullopt, std::nullopt);
  PauseFlag pause = make_pause_flag();
  std::shared_ptr<test::CountingRepainter> repainter = std::make_shared<test::CountingRepainter>();
};

TEST_F(InstallJobs, OnlineCheckStoresTheManifestAndCachesIt) {
  server.reply("/manifest.json", Reply::json(200, manifest_json("1.2.0")));
  // The state carries over from the first pass to the second, so the second also shows that a
  // check picks up an install record written since the last one.
  for (const bool installed : {false, true}) {
    if (installed) test::write_installed_version(root / "game", "1.1.0");
    run_check();
    const SharedState after = state();
    ASSERT_TRUE(after.manifest);
    EXPECT_EQ(after.manifest->version, "1.2.0");
    EXPECT_TRUE(after.online && after.check_done);
    EXPECT_FALSE(after.error);
    EXPECT_EQ(after.status, "Checking for updates...");  // a success leaves it unchanged
    EXPECT_EQ(after.install != nullptr, installed);
    if (installed) {
      EXPECT_EQ(after.install->version, "1.1.0");
    }
    EXPECT_EQ(load_manifest_cache(root)->version, "1.2.0");
  }
  EXPECT_EQ(log.text().find("error"), std::string::npos) << log.text();
}

TEST_F(InstallJobs, OfflineCheckWithAGameInstalledStaysPlayable) {
  test::write_installed_version(root / "game", "1.1.0");
  save_manifest_cache(root, manifest_json("1.1.0"));
  server.reply("/manifest.json", Reply::text(503, "down"));
  // Replaces the initial text. The temporary from lock() ends with this statement, before the job
  // needs the state.
  shared->lock()->status = "Signed in as Ada. Pick a world and press Play.";
  run_check();
  const SharedState after = state();
  EXPECT_FALSE(after.online);
  EXPECT_TRUE(after.check_done);
  EXPECT_FALSE(after.error);
  EXPECT_EQ(after.status, "Update server unreachable. You can still play the installed version.");
  ASSERT_TRUE(after.manifest);
  EXPECT_EQ(after.manifest->version, "1.1.0");  // from the cache
  EXPECT_EQ(after.install->version, "1.1.0");
  const std::string text = log.text();
  EXPECT_NE(
      text.find("] manifest: Update server answered 503 Service Unavailable for the manifest.\n"),
      std::string::npos)
      << text;
  // An offline check with a playable install is logged under "manifest:" alone; the "error:" line
  // is for the case where nothing is installed.
  EXPECT_EQ(text.find("error:"), std::string::npos) << text;
}

TEST_F(InstallJobs, OfflineCheckWithNothingInstalledIsAnError) {
  server.reply("/manifest.json", Reply::text(404, "no"));
  run_check();
  const SharedState after = state();
  const std::string message = "Update server answered 404 Not Found for the manifest.";
  EXPECT_EQ(after.status, message);
  EXPECT_TRUE(after.error && after.check_done);
  EXPECT_FALSE(after.online || after.manifest || after.install);
  EXPECT_NE(log.text().find("] manifest: " + message + "\n"), std::string::npos);
  EXPECT_NE(log.text().find("] error: " + message + "\n"), std::string::npos);
}

TEST_F(InstallJobs, OfflineCheckKeepsAManifestAlreadyHeld) {
  save_manifest_cache(root, manifest_json("0.9.0"));
  Manifest held;
  held.version = "1.5.0";
  shared->lock()->manifest = share_manifest(held);
  run_check();  // no route: 404
  EXPECT_EQ(state().manifest->version, "1.5.0");
}

TEST_F(InstallJobs, RollbackSwapsBackAndRereadsTheRecord) {
  test::write_installed_version(root / "game", "2.0.0");
  test::write_installed_version(root / "game.prev", "1.0.0");
  run_rollback_job(root, shared, repainter);
  SharedState after = state();
  EXPECT_EQ(after.status, "Rolled back to 1.0.0.");
  EXPECT_FALSE(after.error);
  EXPECT_EQ(after.install->version, "1.0.0");
  EXPECT_EQ(installed_version(root)->version, "1.0.0");

  fs::remove_all(root / "game.prev");
  run_rollback_job(root, shared, repainter);
  after = state();
  EXPECT_TRUE(after.error);
  EXPECT_NE(log.text().find("] error: " + after.status + "\n"), std::string::npos);
  EXPECT_EQ(after.install->version, "1.0.0");  // not re-read on failure
}

TEST_F(InstallJobs, StartersRunOneJobAtATimeAndClearThePauseFlag) {
  server.reply("/manifest.json", Reply::json(200, manifest_json("1.2.0")));
  // While a job runs, a second start does nothing at all.
  ASSERT_TRUE(claim_job_slot(*shared));
  // The raised flag is the witness: a start that got the slot would clear it, so finding it still
  // set shows that both calls stopped before that step.
  pause->store(true);
  start_check_job(inputs());
  start_rollback_job(inputs());
  EXPECT_EQ(server.count("/manifest.json"), 0u);
  EXPECT_TRUE(pause->load());
  finish_job(*shared, *repainter, std::string());

  start_check_job(inputs());
  EXPECT_FALSE(pause->load());
  wait_idle();
  EXPECT_EQ(server.count("/manifest.json"), 1u);
  EXPECT_TRUE(state().online);
}

TEST_F(InstallJobs, ThePauseFlagEndsACheckWaitingOnASilentServer) {
  Reply silent = Reply::json(200, manifest_json("1.2.0"));
  // Holds back the response for a minute, longer than the 10 s allowed below, so the check can't
  // end in time by being answered.
  silent.head_delay = 60s;
  server.reply("/manifest.json", silent);
  start_check_job(inputs());
  while (server.count("/manifest.json") == 0) std::this_thread::sleep_for(2ms);

  // The clock starts once the server has counted the request, when the job is known to be waiting
  // for the answer.
  const auto asked = std::chrono::steady_clock::now();
  pause->store(true);  // what closing the window does
  wait_idle();
  // Not the server's minute, nor the client's 30 s wait for the head.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s);
  EXPECT_FALSE(state().online);
}

// The local demo release of version 1.2.0, its manifest held after a first
// check for updates.
class ReleaseJobs : public InstallJobs {
 protected:
  void SetUp() override {
    source = release.manifest_url();
    run_check_job(source, root, shared, repainter);
    ASSERT_TRUE(state().online);
  }

  static test::DemoReleaseOptions release_options() {
    test::DemoReleaseOptions options;
    options.version = "1.2.0";
    // Incompressible bytes keep the package from shrinking: 400 KiB is 100 times the 4096 given to
    // serve_package_slowly(), which leaves time to see the download in progress.
    options.extra_files = {{"data/world.dat", test::incompressible_bytes(400 * 1024)},
                           {"data/readme.txt", "hello"}};
    return options;
  }

  // url("/") ends in the slash, so cutting its length minus one keeps that slash: with a
  // 23-character url("/"), substr(22) begins at "/". The package has to be on the same server.
  std::string package_path() const {
    return release.package_url().substr(release.server().url("/").size() - 1);
  }
  void serve_fast() { release.server().serve_file(package_path(), release.package_path()); }
  void serve_slowly() { release.serve_package_slowly(4096, 10ms); }
  std::size_t downloads() { return release.server().count(package_path()); }

  // Waits (generously) until the job reports download progress.
  void wait_for_download() const {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
      // One copy serves both the null test and the variant test. Progress is cleared by the time
      // the job ends, so a caller needs a slow package route or this may never see a download.
      const auto progress = state().progress;
      if (progress && std::holds_alternative<Progress::Download>(progress->event)) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no download progress";
      std::this_thread::sleep_for(1ms);
    }
  }

  void install() {
    start_install_job(inputs(), false);
    wait_idle();
    ASSERT_EQ(state().status, "Quellmoor 1.2.0 is ready.");
  }

  test::DemoRelease release{release_options()};
};

TEST_F(ReleaseJobs, InstallShowsProgressAndEndsReady) {
  serve_slowly();
  start_install_job(inputs(), false);
  wait_for_download();
  wait_idle();
  const SharedState after = state();
  EXPECT_EQ(after.status, "Quellmoor 1.2.0 is ready.");
  EXPECT_FALSE(after.error || after.busy || after.progress);
  ASSERT_TRUE(after.install);
  EXPECT_EQ(after.install->version, "1.2.0");
  EXPECT_EQ(installed_version(root), *after.install);
  EXPECT_GT(repainter->count(), 3u);
}

TEST_F(ReleaseJobs, InstallNeedsAManifest) {
  shared->lock()->manifest.reset();
  // No wait_idle() follows: without a manifest the start has to give up before it marks the state
  // busy.
  start_install_job(inputs(), false);
  const SharedState after = state();
  EXPECT_FALSE(after.busy);
  EXPECT_EQ(after.status, "Checking for updates...");
  EXPECT_EQ(downloads(), 0u);
}

TEST_F(ReleaseJobs, ASecondStartWhileInstallingIsIgnored) {
  serve_slowly();
  start_install_job(inputs(), false);
  wait_for_download();
  // Each kind of start is tried while the slot is taken; each has to return without queuing
  // anything, or the final status and the request count could differ.
  start_verify_job(inputs());
  start_check_job(inputs());
  start_rollback_job(inputs());
  start_repair_job(inputs());
  start_install_job(inputs(), true);
  EXPECT_TRUE(state().busy);
  wait_idle();
  EXPECT_EQ(state().status, "Quellmoor 1.2.0 is ready.");
  EXPECT_EQ(release.server().count("/manifest.json"), 1u);  // only the fixture's check
  EXPECT_EQ(log.text().find("error"), std::string::npos) << log.text();
}

TEST_F(ReleaseJobs, PausingTheDownloadEndsTheJobAndTheNextStartResumes) {
  serve_slowly();
  start_install_job(inputs(), false);
  wait_for_download();
  pause->store(true);
  wait_idle();
  SharedState after = state();
  EXPECT_TRUE(after.error);
  EXPECT_TRUE(after.status.starts_with("Cancelled.")) << after.status;
  EXPECT_FALSE(after.install);
  EXPECT_NE(log.text().find("] error: " + after.status + "\n"), std::string::npos) << log.text();

  // Swaps the slow route for a fast one at the same path. The flag is still raised here; the start
  // inside install() lowers it, or the job would be cancelled again.
  serve_fast();
  install();
  EXPECT_FALSE(pause->load());
  EXPECT_FALSE(state().error);
}

TEST_F(ReleaseJobs, VerifyFindsDamageAndRepairMendsItFromTheKeptPackage) {
  install();
  start_verify_job(inputs());
  wait_idle();
  EXPECT_EQ(state().status, "Verified: every file is intact.");
  EXPECT_FALSE(state().error);

  test::write_file(root / "game" / "data" / "readme.txt", "changed");
  fs::remove(root / "game" / "data" / "world.dat");
  start_verify_job(inputs());
  wait_idle();
  EXPECT_EQ(state().status, "2 damaged file(s). Use Repair in Settings.");
  EXPECT_TRUE(state().error);
  EXPECT_NE(log.text().find("] error: 2 damaged file(s). Use Repair in Settings.\n"),
            std::string::npos);

  // Taken after the install, so an equal count after the repair shows that the package kept on
  // disk was used.
  const std::size_t downloaded = downloads();
  start_repair_job(inputs());
  wait_idle();
  EXPECT_EQ(state().status, "Repaired 2 file(s).");
  EXPECT_FALSE(state().error);
  EXPECT_EQ(downloads(), downloaded);  // no network needed
  EXPECT_EQ(test::read_file(root / "game" / "data" / "readme.txt"), "hello");
  EXPECT_EQ(state().install->version, "1.2.0");
}

TEST_F(ReleaseJobs, RepairWithoutPackageOrManifestFails) {
  // Nothing has been installed in this test, so no package is kept; dropping the manifest also
  // takes away the way to fetch one.
  shared->lock()->manifest.reset();
  start_repair_job(inputs());
  wait_idle();
  EXPECT_TRUE(state().error);
  EXPECT_EQ(state().status,
            "Can't repair: the update server is unreachable and no package is cached.");
}

}  // namespace
}  // namespace quell::gui
