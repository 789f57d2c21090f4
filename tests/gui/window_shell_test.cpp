// The window shell: the failure path of start-up without a display, the
// window's options, sizes, the loop that paints only when asked (also from
// other threads), and the capture of a hidden window.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "launcher/gui/window_entry.hpp"
#include "tests/gui/scene.hpp"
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

TEST_P(WindowFailure, IsLoggedAndReportedWithStatusZero) {
  const NoDisplayCase& c = GetParam();
  quell::test::TempDir home;
  quell::test::ProcessOptions options;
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
  launch.window_size = {1024, 600};
  launch.screenshot = "out.png";
  o = window_options(launch);
  EXPECT_EQ(o.inner_size, (ui::Vec2{1024, 600}));
  EXPECT_FALSE(o.visible);
}

TEST(WindowShellTest, SizesKeepToTheMinimumAndUnusableValuesAreSafe) {
  ui::WindowOptions o;
  o.visible = false;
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
  EXPECT_EQ(shot.at(10, 190), 0x0C0B0AFFu) << "rows top first";
  EXPECT_EQ(shot.at(299, 0), 0u) << "cleared to transparent";
}

// Counts frames; closes on the first frame after `finish` is set.
class Counter final : public ui::Application {
 public:
  void update(ui::Ui& ui) override {
    ++frames;
    if (finish) ui.window().close();
  }
  std::atomic<int> frames = 0;
  std::atomic<bool> finish = false;
};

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
  std::thread worker([&] {
    wait_for([&] { return app.frames > 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    before = app.frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    after = app.frames;
    repainter->request_repaint_after(std::chrono::milliseconds(50));
    woke = wait_for([&] { return app.frames > after; });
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

}  // namespace
}  // namespace quell::gui::test
