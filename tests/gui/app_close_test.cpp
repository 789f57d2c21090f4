// Closing the window while an install-side job runs: the pause flag is set
// and the job runs to its end before the process goes on, so a download
// stops at its next check and the installed copy is never left half-swapped.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "launcher/gui/work/install_jobs.hpp"
#include "launcher/install/swap.hpp"
#include "tarn_shared/protocol/frame.hpp"
#include "tarn_shared/protocol/record_writer.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/support/demo_release.hpp"
#include "tests/support/game_bundle.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/run_process.hpp"
#include "tests/support/tree_snapshot.hpp"
#include "tests/support/world_server.hpp"

namespace quell::gui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CloseTest : public AppTest {
 protected:
  CloseTest() {
    quell::test::DemoReleaseOptions options;
    options.version = "1.2.0";
    options.extra_files = {{"data/world.dat", quell::test::incompressible_bytes(600 * 1024)}};
    release_ = std::make_unique<quell::test::DemoRelease>(options);
    release_->serve_package_slowly(4096, 20ms);  // the download lasts several seconds
  }

  // The application after its first check, with an update running.
  std::unique_ptr<App> app_downloading() {
    LaunchOptions o;
    o.manifest = release_->manifest_url();
    auto app = make_app(o);
    start_background_work(*app);
    wait_until(*app, [](const SharedState& s) { return s.check_done && !s.busy; });
    start_install_job(job_inputs(*app), false);
    wait_until(*app, [](const SharedState& s) {
      return s.progress && std::holds_alternative<Progress::Download>(s.progress->event);
    });
    return app;
  }

  template <class Done>
  void wait_until(App& app, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!app.shared->with([&](const SharedState& s) { return done(s); })) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "never happened";
      std::this_thread::sleep_for(2ms);
    }
  }

  // What the window's closing does: the App goes, then the wait.
  std::chrono::milliseconds close(std::unique_ptr<App> app) {
    const SharedHandle shared = app->shared;
    const PauseFlag pause = app->pause;
    app.reset();
    const auto start = std::chrono::steady_clock::now();
    finish_install_jobs(shared, pause);
    after_ = shared->copy();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  }

  std::unique_ptr<quell::test::DemoRelease> release_;
  SharedState after_;
};

TEST_F(CloseTest, AFirstInstallStopsAtItsNextCheckAndLeavesNothingInstalled) {
  const auto waited = close(app_downloading());
  EXPECT_LT(waited, 5s) << "the download did not stop at its next check";
  EXPECT_FALSE(after_.busy);
  EXPECT_TRUE(after_.error);
  EXPECT_TRUE(after_.status.starts_with("Cancelled.")) << after_.status;
  EXPECT_FALSE(fs::exists(root() / "game"));
  EXPECT_FALSE(fs::exists(root() / "game.staging"));
  EXPECT_NE(log_.text().find("] waiting for the running job to stop before exiting\n"),
            std::string::npos);
}

TEST_F(CloseTest, AnUpdateStoppedByClosingKeepsTheInstalledVersionWhole) {
  quell::test::write_installed_version(root() / "game", "1.0.0");
  const auto before = quell::test::tree_snapshot(root() / "game");
  close(app_downloading());
  EXPECT_FALSE(after_.busy);
  EXPECT_EQ(quell::test::tree_snapshot(root() / "game"), before);
  EXPECT_EQ(installed_version(root())->version, "1.0.0");
  EXPECT_FALSE(fs::exists(root() / "game.staging"));
  EXPECT_FALSE(fs::exists(root() / "game.prev"));
}

TEST_F(CloseTest, NothingRunningMeansNoWait) {
  auto app = make_app();
  const auto waited = close(std::move(app));
  EXPECT_LT(waited, 100ms);
  EXPECT_EQ(log_.text().find("waiting for the running job"), std::string::npos);
}

// A big message that is slow to decode: variant 19, whose first list
// holds as many records {text, bool, u16} as fit in a quarter of the
// largest frame, each an empty text, false and 0 (the bytes after the
// message are ignored). A list of records makes the decoder go back to the
// message shapes for every element.
std::vector<std::uint8_t> slow_to_decode_message() {
  constexpr std::size_t kSize = tarn_shared::protocol::MAX_FRAME / 4;
  constexpr std::size_t kRecords = (kSize - 5) / 3;
  tarn_shared::protocol::RecordWriter writer;
  writer.variant_index(19);
  writer.count(kRecords);
  for (std::size_t i = 0; i < kRecords; ++i) {
    writer.text("");
    writer.boolean(false);
    writer.u16(0);
  }
  writer.count(0);
  auto payload = writer.take();
  payload.resize(kSize);
  return payload;
}

// The launcher itself, in a screenshot run that closes its hidden window on
// its own about two seconds after it opened, while its world-status loop
// reads and decodes one big answer after another: the process ends with
// status 0 every time, not with a crash in the decoder.
TEST(ClosingWhileWorldsAnswer, TheProcessExitsZeroEveryTime) {
  quell::test::TempDir dir;
  quell::test::WorldServer world;
  world.reply_payload(slow_to_decode_message());
  std::string worlds;
  for (int id = 1; id <= 200; ++id)
    worlds += fmt::format(R"({}{{"id": {}, "name": "W", "host": "{}"}})", id > 1 ? "," : "", id,
                          world.host());
  const std::string manifest = R"({"version": "1.0.0", "worlds": [)" + worlds + "]}";
  quell::test::write_file(dir / "manifest.json", manifest);
  // Cached already, so the loop asks the worlds from the start.
  fs::create_directories(dir / "root");
  quell::test::write_file(dir / "root" / "manifest.cache.json", manifest);
  quell::test::ProcessOptions options;
  options.env = {{"HOME", (dir / "home").string()}, {"QUELL_AUTH_URL", std::nullopt}};
  for (int run = 0; run < 3; ++run) {
    const auto result = quell::test::run_launcher(
        {"--manifest", (dir / "manifest.json").string(), "--install-dir", (dir / "root").string(),
         "--screenshot", (dir / "shot.png").string()},
        options);
    EXPECT_EQ(result.status, 0) << "run " << run << ": " << result.err;
  }
  EXPECT_GT(world.connections(), 0u);
}

}  // namespace
}  // namespace quell::gui::test
