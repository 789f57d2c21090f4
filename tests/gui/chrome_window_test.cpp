// The shared widgets and painting helpers drawn in a hidden window: button
// press and disabled behaviour, the rail's hover on a selected tab, the
// placeholder's stripes over time, and chip widths.
#include <gtest/gtest.h>

#include <limits>

#include <chrono>
#include <cmath>
#include <thread>

#include "launcher/gui/chrome/badges.hpp"
#include "launcher/gui/chrome/buttons.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "tests/gui/scene.hpp"

namespace quell::gui::test {
namespace {

// Compares the bytes only, not the sizes, which is enough for two frames of the same scene.
bool same_pixels(const ui::CapturedFrame& a, const ui::CapturedFrame& b) {
  return a.rgba == b.rgba;
}

// Drives one widget through whole frames. step sets the pointer and runs a frame, while paint
// captures a frame and sets no input of its own, so it shows the widget under the pointer of the
// last step. The scene lives as long as the test, which lets hover and press state carry over from
// frame to frame.
class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scene_); }
  void step(ui::Vec2 at, bool down, const std::function<void(ui::Area&)>& draw) {
    input_.pointer = at;
    input_.down[0] = down;
    scene_.shell().set_synthetic_input(input_);
    scene_.frame([&](ui::Ui& ui) {
      ui::Area root(ui, ui.screen());
      draw(root);
    });
  }
  ui::CapturedFrame paint(const std::function<void(ui::Area&)>& draw) {
    return scene_.paint([&](ui::Ui& ui) {
      ui::Area root(ui, ui.screen());
      draw(root);
    });
  }
  Scene scene_{{320, 240}};
  ui::SyntheticInput input_;
};

constexpr Rect kButton{{40, 40}, {200, 80}};

TEST_F(WidgetTest, ADisabledButtonNeverClicksNorShowsTheHand) {
  const ui::Id id = ui::make_id("test-button");
  ui::Response r;
  auto draw = [&](ui::Area& root) {
    r = action_button(root, kButton, id, "INSTALL", 15, std::nullopt, ButtonStyle::Primary, false);
  };
  for (bool down : {false, true, false}) step({100, 60}, down, draw);
  EXPECT_TRUE(r.hovered);
  EXPECT_FALSE(r.clicked);
  EXPECT_EQ(scene_.ui().cursor(), ui::Cursor::Default);
  // Asked for with the target false, the animation gives what the frames left behind; anything
  // above 0 would mean that the disabled button had begun its hover effect.
  EXPECT_EQ(scene_.ui().animate_bool(hover_anim_id(id), false, 0.14f), 0.0f);
}

TEST_F(WidgetTest, APressedButtonShrinksAndReleasingOutsideIsNoClick) {
  const ui::Id id = ui::make_id("test-button");
  ui::Response r;
  auto draw = [&](ui::Area& root) {
    r = action_button(root, kButton, id, "VERIFY", 15, std::nullopt, ButtonStyle::Quiet, true);
  };
  step({100, 60}, false, draw);
  const ui::CapturedFrame up = paint(draw);
  EXPECT_EQ(scene_.ui().cursor(), ui::Cursor::PointingHand);
  step({100, 60}, true, draw);
  const ui::CapturedFrame down = paint(draw);
  EXPECT_TRUE(r.pressed);
  // The border runs 1 point further in while the button is held.
  const Pixel edge_up = pixel(up, 40, 60), edge_down = pixel(down, 40, 60);
  // Column 40 is the button's left edge. Held down, the button leaves that column empty and its
  // border shows in column 41.
  EXPECT_GT(edge_up.a, 200);
  EXPECT_EQ(edge_down.a, 0);
  EXPECT_GT(pixel(down, 41, 60).r, 60);
  // The press began inside, so letting go outside must cancel it. The full press and release that
  // follow show that the cancelled one leaves nothing behind.
  step({260, 200}, true, draw);
  step({260, 200}, false, draw);
  EXPECT_FALSE(r.clicked);
  step({100, 60}, true, draw);
  step({100, 60}, false, draw);
  EXPECT_TRUE(r.clicked);
}

TEST_F(WidgetTest, TheHoverFillNeverShowsOnTheSelectedTab) {
  const Rect tab{{0, 40}, {92, 110}};
  auto draw = [&](Page current) {
    return [current, tab](ui::Area& root) {
      rail_button(current, root, tab, Page::Home, 0xEAC1, "HOME", 1.0f);
    };
  };
  step({300, 200}, false, draw(Page::Home));
  const ui::CapturedFrame idle = paint(draw(Page::Home));
  step({46, 60}, false, draw(Page::Home));
  // The hover effect runs on real time. Without the wait the second picture might be taken before
  // a wrongly shown fill had become visible, and the test would pass for nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const ui::CapturedFrame hovered = paint(draw(Page::Home));
  const Pixel a = pixel(idle, 14, 48), b = pixel(hovered, 14, 48);
  EXPECT_EQ(a.r, b.r);
  EXPECT_EQ(a.a, b.a);
  // Not selected, the same hover fills the tab.
  step({300, 200}, false, draw(Page::News));
  // Lets the hover from the first half fade out, as the same tab is drawn again and its idle
  // picture must be empty at the sampled point.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  const ui::CapturedFrame other_idle = paint(draw(Page::News));
  step({46, 60}, false, draw(Page::News));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const ui::CapturedFrame other_hovered = paint(draw(Page::News));
  EXPECT_EQ(pixel(other_idle, 14, 48).a, 0);
  EXPECT_GT(pixel(other_hovered, 14, 48).a, 100);
}

TEST_F(WidgetTest, PlaceholderStripesStandStillOrRepeatEveryCycle) {
  const Rect rect{{10, 10}, {310, 200}};
  auto at = [&](bool animate, float clock) {
    return paint([=](ui::Area& root) { paint_placeholder(root, rect, animate, clock); });
  };
  EXPECT_TRUE(same_pixels(at(false, 0.0f), at(false, 5.3f)));
  const float cycle = 22.0f / 30.0f;
  EXPECT_TRUE(same_pixels(at(true, 1.0f), at(true, 1.0f + 2 * cycle)));
  // At 30 points a second, 1.0 s gives an offset of 8 and 1.2 s one of 14, so the stripes must
  // have moved.
  EXPECT_FALSE(same_pixels(at(true, 1.0f), at(true, 1.2f)));
}

TEST_F(WidgetTest, AHugePlaceholderPaintsOnlyWhatShows) {
  // Far taller or wider than any window, or infinite: the frame still ends,
  // with stripes where the window shows the placeholder.
  const float inf = std::numeric_limits<float>::infinity();
  for (const Rect rect : {Rect{{10, 10}, {310, 1e9f}}, Rect{{-1e9f, 10}, {1e9f, 200}},
                          Rect{{10, 10}, {310, inf}}}) {
    const ui::CapturedFrame f =
        paint([=](ui::Area& root) { paint_placeholder(root, rect, true, 1.0f); });
    // Getting here is the real check: a loop over every stripe of the infinite rect would not end.
    EXPECT_GT(f.width, 0);
  }
  const ui::CapturedFrame wide = paint(
      [](ui::Area& root) { paint_placeholder(root, Rect{{-1e9f, 10}, {1e9f, 200}}, false, 0); });
  // Guards against finishing quickly by painting nothing. Row 100 lies inside the placeholder, so
  // some pair of neighbouring pixels must differ where a stripe begins or ends.
  bool striped = false;
  for (int x = 0; x < 200 && !striped; ++x)
    striped = pixel(wide, x, 100).r != pixel(wide, x + 1, 100).r;
  EXPECT_TRUE(striped);
}

TEST_F(WidgetTest, ChipsAndCentredTextEndInTheEllipsis) {
  Rect chip, wide_chip;
  const std::string long_text(300, 'W');
  paint([&](ui::Area& root) {
    chip = pill(root, "NEW", Palette::accent, true, 10, 10);
    wide_chip = pill(root, long_text, Palette::good, false, 10, 40);
  });
  EXPECT_EQ(chip.min, (Vec2{10, 10}));
  EXPECT_GT(chip.width(), 14);
  EXPECT_LT(chip.width(), 60);
  // The text may take 400 points, as in the layout below; the rest of the bound leaves room for
  // the chip's own margins and half a point of tolerance. The lower bound makes sure that the text
  // was cut near that limit and not much earlier.
  EXPECT_LE(wide_chip.width(), 414.5f);
  EXPECT_GT(wide_chip.width(), 380);
  ui::TextLayout elided =
      ui::layout_text(scene_.ui().fonts(), long_text, text_format(cond(12), Palette::good, 1.2f),
                      {.max_width = 400, .max_rows = 1});
  EXPECT_TRUE(elided.elided);
}

TEST_F(WidgetTest, AvatarInitialsSitOnTheCircle) {
  Rect initials;
  const ui::CapturedFrame f = paint([&](ui::Area& root) {
    initials = avatar_badge(root, "sam_ray-lee", false, {100, 100}, 20);
  });
  EXPECT_NEAR(initials.center().x, 100, 0.01);
  EXPECT_NEAR(initials.center().y, 101, 0.01);
  EXPECT_GT(initials.width(), 10);
  // The ring is the name's colour (warn, index 2).
  const Pixel ring = pixel(f, 100, 80);
  // The point sampled is the top of the circle, 20 above its centre at y 100. The wide tolerance
  // allows for the smoothed edge mixing with what lies around it.
  EXPECT_NEAR(ring.r, Palette::warn.r, 40);
  EXPECT_NEAR(ring.g, Palette::warn.g, 40);
}

}  // namespace
}  // namespace quell::gui::test
