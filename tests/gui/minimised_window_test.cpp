// The launcher's window minimised while its first check for updates is
// still waiting for the server, which answers only once the window is
// minimised: no frame is drawn while it is minimised, although the check's
// spinner would repaint every 30 ms, and the first frame after the window
// comes back shows the check's answer, which came meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "launcher/gui/app.hpp"
#include "launcher/gui/frame_layout.hpp"
#include "launcher/gui/toolkit/window_shell.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/gui/scene.hpp"
#include "tests/gui/window_manager.hpp"
#include "tests/support/demo_release.hpp"

namespace quell::gui::test {
namespace {

using namespace std::chrono_literals;

// The launcher's window, minimised after its second painted frame and
// brought back by the first unseen update that finds the check finished.
class MinimisedLauncher final : public ui::Application {
 public:
  // `answer` is set once the window is minimised.
  MinimisedLauncher(ui::WindowShell& shell, std::unique_ptr<AppWindow> app,
                    std::atomic<bool>& answer)
      : answer_(answer), shell_(shell), app_(std::move(app)) {}

  void pre_frame(ui::Ui& ui) override { app_->pre_frame(ui); }
  void update(ui::Ui& ui) override {
    app_->update(ui);
    const std::uint64_t painted = shell_.painted_frames();
    if (painted == 0)
      ui.window().capture_next_frame([this](const ui::CapturedFrame& f) { before = f; });
    if (painted == 2 && !minimised) {
      minimised = true;
      set_window_manager_state(true);
    }
    if (restored && painted == painted_before_restore && !done) {
      check_done_in_first_frame = check_done();
      ui.window().capture_next_frame([this, &ui](const ui::CapturedFrame& f) {
        after = f;
        done = true;
        ui.window().close();
      });
    }
  }
  void update_unseen(ui::Ui& ui) override {
    app_->update_unseen(ui);
    if (unseen++ == 0) painted_when_minimised = shell_.painted_frames();
    answer_ = true;
    if (restored || !check_done()) return;
    painted_before_restore = shell_.painted_frames();
    restored = true;
    set_window_manager_state(false);
  }

  bool check_done() {
    return app_->app().shared->with([](const SharedState& s) { return s.check_done; });
  }

  std::atomic<int> unseen = 0;
  std::atomic<bool> done = false;
  std::uint64_t painted_when_minimised = 0, painted_before_restore = 0;
  bool minimised = false, restored = false, check_done_in_first_frame = false;
  ui::CapturedFrame before, after;

 private:
  std::atomic<bool>& answer_;
  ui::WindowShell& shell_;
  std::unique_ptr<AppWindow> app_;
};

// Pixels of the play bar in the accent's hue: the face of the primary
// button once it offers to install.
int accent_pixels_in_play_bar(const ui::CapturedFrame& f) {
  int count = 0;
  for (int y = f.height - static_cast<int>(kPlayBarHeight); y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const Pixel p = pixel(f, x, y);
      count += p.r > 200 && p.g > 80 && p.g < 150 && p.b < 90;
    }
  return count;
}

class MinimisedWindowTest : public AppTest {};

TEST_F(MinimisedWindowTest, DrawsNothingAndShowsTheCheckThatCameMeanwhileWhenBack) {
  ui::WindowOptions o;
  o.visible = false;
  o.inner_size = {980, 620};
  auto shell = ui::WindowShell::open(o);
  ASSERT_TRUE(shell) << shell.error();
  // The check for updates gets its answer once the window is minimised.
  quell::test::DemoRelease release;
  std::atomic<bool> answer = false;
  release.server().route("GET", "/held/manifest.json", [&](const quell::test::RecordedRequest&) {
    for (int i = 0; i < 3000 && !answer; ++i) std::this_thread::sleep_for(10ms);
    return quell::test::Reply::json(200, release.manifest_text());
  });
  LaunchOptions options;
  options.manifest = release.server().url("/held/manifest.json");
  options.install_dir = root().string();
  options.platform = "macos-universal";
  MinimisedLauncher window(**shell, create_app(std::move(options), (*shell)->ui()), answer);
  ui::WindowShell& running = **shell;
  std::thread watchdog([&window, &running, repainter = running.ui().repainter()] {
    for (int i = 0; i < 2000 && !window.done; ++i) std::this_thread::sleep_for(10ms);
    if (window.done) return;
    running.close();
    repainter->request_repaint();
  });
  (*shell)->run(window);
  watchdog.join();

  ASSERT_TRUE(window.done) << "never back (" << window.unseen << " unseen updates)";
  EXPECT_EQ(window.painted_when_minimised, 3u);
  EXPECT_EQ(window.painted_before_restore, 3u) << "no frame while minimised";
  EXPECT_GE(window.unseen, 1);
  EXPECT_LE(window.unseen, 12) << "at most four unseen updates a second";
  EXPECT_TRUE(window.check_done_in_first_frame);
  // Checking: the spinner and the running bar only; back: the INSTALL face.
  EXPECT_LT(accent_pixels_in_play_bar(window.before), 1500);
  EXPECT_GT(accent_pixels_in_play_bar(window.after), 6000) << "the first frame back";
}

}  // namespace
}  // namespace quell::gui::test
