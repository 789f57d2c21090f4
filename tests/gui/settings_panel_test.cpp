// The settings panel driven with synthetic pointer and key input in a hidden
// window, on a window application of the test's own: close-on-play is saved
// at once and read back, the panel closes on its button, its backdrop and
// Escape, Tab leaves the install-folder field, ROLL BACK starts only once
// "game.prev" exists, a second-row button starts its job, and APPLY does
// nothing while a job runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "launcher/gui/frame_update.hpp"
#include "launcher/gui/panels/settings_panel.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/gui/scene.hpp"
#include "tests/support/game_bundle.hpp"

namespace quell::gui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Drives the settings panel one painted frame at a time. step() feeds the input, paints the panel
// and keeps the rectangles it returns in layout_; click() makes a whole click from several steps
// aimed at such a rectangle. Since layout_ is filled only by painting, SetUp paints before any
// test clicks. Jobs report through the application's shared state, which tests read as a copy with
// state(), after wait_idle() where a job was started.
class SettingsPanelTest : public AppTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scene_);
    LaunchOptions options;
    options.shot_state = "play";  // the book in memory: nothing saved beside the settings
    // The close-on-play test looks for this 2 in the saved file, to show that changing one setting
    // writes the others too.
    options.settings.world = 2;
    app_ = make_app(std::move(options));
    app_->settings_open = true;
    for (int i = 0; i < 3; ++i) step(std::nullopt, false);  // the modal measures its height
  }

  // One frame of the panel with the pointer at `at` and the primary button
  // as given.
  void step(std::optional<ui::Vec2> at, bool down) {
    // input_ outlives the step, so whatever else a test puts in it, such as escape or typed text,
    // is sent again with each frame until the test clears it.
    input_.pointer = at;
    input_.down[0] = down;
    scene_.shell().set_synthetic_input(input_);
    scene_.frame([&](ui::Ui& ui) {
      ui::Area root(ui, ui.screen());
      // The snapshot is taken anew for each frame, so a change that a test makes to the shared
      // state reaches the panel with the next step.
      layout_ = settings_panel(*app_, root, take_snapshot(*app_));
    });
  }

  // Hover, press, release, then pointer gone, one frame each. The centre is computed once at the
  // start, because every step replaces layout_ and the target must not move between press and
  // release.
  void click(ui::Rect rect) {
    const ui::Vec2 at = rect.center();
    step(at, false);
    step(at, true);
    step(at, false);
    step(std::nullopt, false);
  }

  SharedState state() const { return *app_->shared->lock(); }

  // Waits until no job runs.
  void wait_idle() {
    // Polls every 10 ms for at most 20 seconds; the assertion after the loop turns a job that
    // never ends into a failure instead of a hang.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (state().busy && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(state().busy);
  }

  Scene scene_{{1280, 760}};
  ui::SyntheticInput input_;
  std::unique_ptr<App> app_;
  SettingsPanelLayout layout_;
};

TEST_F(SettingsPanelTest, CloseOnPlayIsSavedAtOnceAndReadBack) {
  // Painting the panel in SetUp must not have written the file, otherwise the read below would
  // prove nothing about the click.
  EXPECT_FALSE(fs::exists(data_dir() / "launcher.json"));
  click(layout_.close_on_play);
  EXPECT_TRUE(app_->settings.close_on_play);
  Settings saved = read_settings();
  EXPECT_TRUE(saved.close_on_play);
  EXPECT_EQ(saved.world, 2) << "the other settings are written with it";
  EXPECT_EQ(saved.install_dir, "");

  click(layout_.close_on_play);
  EXPECT_FALSE(app_->settings.close_on_play);
  EXPECT_FALSE(read_settings().close_on_play);
  EXPECT_TRUE(app_->settings_open) << "the panel stays open";
}

TEST_F(SettingsPanelTest, ClosesOnItsButtonItsBackdropAndEscape) {
  click(layout_.frame.shrink(4));
  EXPECT_TRUE(app_->settings_open) << "a click inside the frame keeps it open";

  click(layout_.close);
  EXPECT_FALSE(app_->settings_open) << "close button";

  app_->settings_open = true;
  // This clicks at (25, 25). The panel is 612 wide and centred on 640, so its left edge is near
  // 334 and the point lies well outside.
  click(ui::Rect::from_size({20, 20}, {10, 10}));
  EXPECT_FALSE(app_->settings_open) << "backdrop";

  app_->settings_open = true;
  input_.escape = true;
  step(std::nullopt, false);
  // Escape has to be cleared by hand, as input_ would otherwise repeat it in the next frame.
  input_.escape = false;
  step(std::nullopt, false);
  EXPECT_FALSE(app_->settings_open) << "Escape";
}

TEST_F(SettingsPanelTest, TabLeavesTheInstallFolderField) {
  const ui::Id field = ui::make_id("settings-install-dir");
  click(layout_.folder_field);
  ASSERT_TRUE(scene_.ui().has_focus(field));
  const std::string before = app_->install_dir_edit;
  // The text goes out with all four frames. The field takes the first #, the Tab removes its
  // focus, and neither the % nor the repeats in later frames may arrive, hence exactly one more
  // character.
  input_.typed = U"#\t%";
  for (int i = 0; i < 4; ++i) step(std::nullopt, false);
  EXPECT_FALSE(scene_.ui().has_focus(field));
  const std::string& after = app_->install_dir_edit;
  EXPECT_EQ(std::ranges::count(after, '#'), std::ranges::count(before, '#') + 1);
  EXPECT_EQ(after.size(), before.size() + 1) << "what followed the Tab stayed out";
  EXPECT_EQ(app_->settings.install_dir, "") << "Tab applies nothing";
}

TEST_F(SettingsPanelTest, RollBackStartsOnlyOnceGamePrevExists) {
  quell::test::write_installed_version(root() / "game", "1.0.0");
  const ui::Rect roll_back = layout_.maintenance[2];
  click(roll_back);
  EXPECT_FALSE(state().busy);
  // The status is still the one the application started with, so the disabled button did not even
  // report anything.
  EXPECT_EQ(state().status, CHECKING_TEXT) << "nothing started";
  EXPECT_TRUE(fs::exists(root() / "game" / INSTALL_RECORD_FILE));

  quell::test::write_installed_version(root() / "game.prev", "0.9.0");
  // The click begins with a frame that only hovers, which lets the panel see the new folder before
  // the button is pressed.
  click(roll_back);
  wait_idle();
  EXPECT_EQ(state().status, "Rolled back to 0.9.0.");
  EXPECT_FALSE(state().error);
  ASSERT_TRUE(load_install_record(root() / "game"));
  EXPECT_EQ(load_install_record(root() / "game")->version, "0.9.0");
  // Rolling back exchanges the two folders: the version just left is kept as game.prev, so it can
  // be returned to.
  EXPECT_EQ(load_install_record(root() / "game.prev")->version, "1.0.0");
}

TEST_F(SettingsPanelTest, CheckForUpdatesInTheSecondRowStartsTheCheck) {
  // A path to a file that doesn't exist makes the check fail at once, without any network.
  app_->manifest_source = (home_ / "no-such-manifest.json").string();
  click(layout_.maintenance[3]);
  wait_idle();
  const SharedState s = state();
  EXPECT_TRUE(s.check_done);
  EXPECT_TRUE(s.error) << "nothing installed and no manifest: the fetch's message";
  EXPECT_NE(s.status, CHECKING_TEXT);
}

TEST_F(SettingsPanelTest, ApplyWaitsWhileAJobRuns) {
  const fs::path fresh = home_ / "fresh";
  app_->install_dir_edit = fresh.string();
  // No job really runs; the flag alone must hold APPLY back, and clearing it below must be enough
  // to release it.
  app_->shared->lock()->busy = true;
  step(std::nullopt, false);
  click(layout_.apply);
  EXPECT_EQ(app_->install_root, root());
  EXPECT_EQ(state().status, CHECKING_TEXT);

  app_->shared->lock()->busy = false;
  step(std::nullopt, false);
  click(layout_.apply);
  EXPECT_EQ(app_->install_root, fresh);
  EXPECT_EQ(app_->settings.install_dir, fresh.string());
  EXPECT_EQ(state().status, "Install folder set to " + fresh.string());
}

TEST_F(SettingsPanelTest, FitsTheSmallestWindowAndIsCentred) {
  const ui::Rect f = layout_.frame;
  // The content is 560 wide with a margin of 26 on both sides, 612 in all. The same 26 returns in
  // the checks on the close button and the maintenance cells.
  EXPECT_FLOAT_EQ(f.width(), 560 + 2 * 26);
  EXPECT_NEAR(f.center().x, 640, 0.5);
  EXPECT_NEAR(f.center().y, 380, 0.5);
  EXPECT_LT(f.height(), 620) << "the whole panel shows in a 980 × 620 window";
  EXPECT_FLOAT_EQ(layout_.close.left(), f.left() + 26 + 526);
  EXPECT_FLOAT_EQ(layout_.close.top(), f.top() + 26);
  for (const ui::Rect& cell : layout_.maintenance) {
    // The hundredth of a pixel allows for rounding in the float sums that place the cells.
    EXPECT_GE(cell.left(), f.left() + 26 - 0.01f);
    EXPECT_LE(cell.right(), f.right() - 26 + 0.01f);
    EXPECT_LT(cell.bottom(), f.bottom());
  }
  EXPECT_LE(layout_.open.right(), f.right() - 26);
}

}  // namespace
}  // namespace quell::gui::test
