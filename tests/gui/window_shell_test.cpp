// The window shell: the failure path of start-up without a display, the
// window's options, sizes, the loop that paints only when asked (also from
// other threads) and not at all while minimised, and the capture of a
// hidden window.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "launcher/gui/window_entry.hpp"
#include "tests/gui/scene.hpp"
#include "tests/gui/window_manager.hpp"
#include "tests/support/run_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell::gui::test {
namespace {

struct NoDisplayCase {
  const char* name;
  std::optional<std::string> display;
  std::string error;
};

class WindowFailure : public ::testing::TestWithParam<NoDisplayCase> {};

// The launcher runs as a process of its own with HOME in a temporary directory, so its log lands
// there. The error must be the whole of stderr, but in the log it follows a prefix, so the log is
// searched rather than compared.
TEST_P(WindowFailure, IsLoggedAndReportedWithStatusZero) {
  const NoDisplayCase& c = GetParam();
  quell::test::TempDir home;
  quell::test::ProcessOptions options;
  // Wayland is taken out as well, so that a Wayland session on the machine can't stand in for the
  // X11 display.
  options.env = {{"HOME", home.path().string()}, {"DISPLAY", c.display}, {"WAYLAND_DISPLAY", std::nullopt}};
  auto result = quell::test::run_launcher({}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "Couldn't open the launcher window: " + c.error + "\n");
  const std::string log = quell::test::read_file(home / "Library/Logs/QuellMoor/launcher.log");
  EXPECT_NE(log.find("] window failed: " + c.error + "\n"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Table, WindowFailure,
                         ::testing::Values(NoDisplayCase{"missing", std::nullopt,
                                                         "X11: The DISPLAY environment variable is missing"},
                                           NoDisplayCase{"dead", ":55", "X11: Failed to open display :55"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowOptionsTest, FollowTheLaunchOptions) {
  LaunchOptions launch;
  ui::WindowOptions o = window_options(launch);
  EXPECT_EQ(o.title, "Quellmoor");
  EXPECT_EQ(o.inner_size, (ui::Vec2{1280, 760}));
  EXPECT_EQ(o.min_size, (ui::Vec2{980, 620}));
  EXPECT_TRUE(o.visible);
  EXPECT_TRUE(o.transparent);
  EXPECT_FALSE(o.decorated);
  EXPECT_TRUE(o.centred);
  // A given size passes through as it is: the height of 600 stays although the minimum above is
  // 620, since raising it is left to the shell (see the next test). With a screenshot asked for,
  // the window is hidden.
  launch.window_size = {1024, 600};
  launch.screenshot = "out.png";
  o = window_options(launch);
  EXPECT_EQ(o.inner_size, (ui::Vec2{1024, 600}));
  EXPECT_FALSE(o.visible);
}

TEST(WindowShellTest, SizesKeepToTheMinimumAndUnusableValuesAreSafe) {
  ui::WindowOptions o;
  o.visible = false;
  // NaN makes every ordered comparison false, so a bare `size < minimum` test would let it
  // through; -5 is merely too small. Both must end as the default minimum, 980 by 620.
  o.inner_size = {std::numeric_limits<float>::quiet_NaN(), -5};
  auto shell = ui::WindowShell::open(o);
  ASSERT_TRUE(shell) << shell.error();
  EXPECT_EQ((*shell)->inner_size(), (ui::Vec2{980, 620}));
  (*shell)->set_inner_size({1100, 700});
  (*shell)->frame([](ui::Ui&) {});
  EXPECT_EQ((*shell)->inner_size(), (ui::Vec2{1100, 700}));
  (*shell)->set_inner_size({500, 300});
  (*shell)->frame([](ui::Ui&) {});
  EXPECT_EQ((*shell)->inner_size(), (ui::Vec2{980, 620}));
}

TEST(WindowShellTest, CapturesTheNextPaintedFrameOfAHiddenWindow) {
  Scene scene({300, 200});
  ASSERT_TRUE(scene);
  int calls = 0;
  ui::CapturedFrame shot;
  scene.shell().capture_next_frame([&](const ui::CapturedFrame& f) {
    ++calls;
    shot = f;
  });
  auto draw = [](ui::Ui& ui) { ui.painter().rect_filled({{0, 0}, {150, 200}}, {}, ui::Color::rgb(12, 11, 10)); };
  scene.frame(draw);
  scene.frame(draw);
  EXPECT_EQ(calls, 1) << "once";
  EXPECT_EQ(shot.width, 300);
  EXPECT_EQ(shot.height, 200);
  // Pixels read as RGBA with red in the top byte: 12, 11, 10 and full alpha give 0x0C0B0AFF.
  EXPECT_EQ(shot.at(10, 190), 0x0C0B0AFFu) << "rows top first";
  EXPECT_EQ(shot.at(299, 0), 0u) << "cleared to transparent";
}

// Counts frames; closes on the first frame after `finish` is set.
class Counter final : public ui::Application {
 public:
  // Closing happens in here, on the window's thread, so setting `finish` does nothing until
  // another frame is painted; whoever sets it must ask for a repaint too.
  void update(ui::Ui& ui) override {
    ++frames;
    if (finish) ui.window().close();
  }
  // Atomic because the test's worker thread reads `frames` and sets `finish` while the window's
  // thread paints.
  std::atomic<int> frames = 0;
  std::atomic<bool> finish = false;
};

// Polls for up to 500 times 10 ms, about 5 s, so a condition that never comes gives false instead
// of a hang. The last call of `done` catches a change during the final sleep.
bool wait_for(const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

TEST(WindowShellTest, PaintsOnlyWhenAskedAndWakesForOtherThreads) {
  ui::WindowOptions o;
  o.visible = false;
  auto shell = ui::WindowShell::open(o);
  ASSERT_TRUE(shell) << shell.error();
  std::shared_ptr<Repainter> repainter = (*shell)->ui().repainter();
  Counter app;
  int before = -1, after = -1;
  bool woke = false;
  // run() keeps the test's own thread busy, so the worker does the measuring: it waits for a first
  // frame, lets start-up repaints settle for 200 ms, then compares the count across 400 ms of
  // quiet.
  std::thread worker([&] {
    wait_for([&] { return app.frames > 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    before = app.frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    after = app.frames;
    repainter->request_repaint_after(std::chrono::milliseconds(50));
    woke = wait_for([&] { return app.frames > after; });
    // Set before the request, or the frame it wakes could miss the flag and leave run() waiting
    // for a further one.
    app.finish = true;
    repainter->request_repaint();
  });
  (*shell)->run(app);
  worker.join();
  EXPECT_EQ(before, after) << "an idle window paints nothing";
  EXPECT_TRUE(woke) << "a request from another thread paints a frame";
  shell->reset();
  repainter->request_repaint();  // after the window is gone: ignored
}

// Animates like the primary button (every frame asks for the next in
// 40 ms) and gets minimised on its third frame. While minimised, `news`
// comes from another thread; the unseen update that takes it in brings the
// window back, and the first frame after that closes it.
class Pulsing final : public ui::Application {
 public:
  void update(ui::Ui& ui) override {
    ++frames;
    // Asked for before the third frame minimises the window, so one step is still due when
    // painting stops; it leads to the first unseen update.
    ui.request_repaint_after(std::chrono::milliseconds(40));
    if (frames == 3) set_window_manager_state(true);
    if (restored && !first_after_restore) {
      first_after_restore = frames.load();
      news_in_first_frame = news.load();
      ui.window().close();
    }
  }
  void update_unseen(ui::Ui&) override {
    if (unseen++ == 0) frames_when_minimised = frames.load();
    if (news > 0 && !restored) {
      frames_before_restore = frames.load();
      restored = true;
      set_window_manager_state(false);
    }
  }

  std::atomic<int> frames = 0, unseen = 0, news = 0;
  int frames_when_minimised = -1, frames_before_restore = -1, first_after_restore = 0;
  int news_in_first_frame = 0;
  std::atomic<bool> restored = false;
};

// Expected course: frames 1 to 3, minimised, unseen update 1, 600 ms of waiting, news, unseen
// update 2 brings the window back, frame 4 closes it.
TEST(WindowShellTest, AMinimisedWindowPaintsNothingAndShowsWhatCameMeanwhileWhenBack) {
  ui::WindowOptions o;
  o.visible = false;
  auto shell = ui::WindowShell::open(o);
  ASSERT_TRUE(shell) << shell.error();
  std::shared_ptr<Repainter> repainter = (*shell)->ui().repainter();
  Pulsing app;
  int unseen_while_waiting = -1;
  std::thread background([&] {
    // Minimised, the animation's 40 ms steps would be a dozen frames here.
    if (wait_for([&] { return app.unseen > 0; })) {
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      // Read before the news is sent, since its repaint request causes an unseen update of its
      // own.
      unseen_while_waiting = app.unseen;
      app.news = 1;  // a background result arrives
      repainter->request_repaint();
    }
    // If no frame follows the restore within about 5 s, the window is closed from here so that
    // run() returns and the assertion below can report it.
    if (!wait_for([&] { return app.first_after_restore > 0; })) (*shell)->close();
    repainter->request_repaint();
  });
  (*shell)->run(app);
  background.join();
  ASSERT_GT(app.first_after_restore, 0)
      << "never minimised and back (" << app.unseen << " unseen updates)";
  EXPECT_EQ(app.frames_when_minimised, 3);
  EXPECT_EQ(app.frames_before_restore, 3) << "no frame while minimised";
  EXPECT_EQ(unseen_while_waiting, 1)
      << "the animation's next step ran one unseen update, then waited";
  EXPECT_EQ(app.first_after_restore, 4) << "back: painted at once";
  EXPECT_EQ(app.news_in_first_frame, 1);
  EXPECT_FALSE((*shell)->iconified());
}

}  // namespace
}  // namespace quell::gui::test
