// The page's scroll bar where the window's right resize edge runs along it,
// drawn through the whole window at the default and the smallest size: the
// thumb is drawn inside the 6-point edge, a press on the drawn thumb drags
// the page (not the window's size), and the edge still resizes the window
// beside the play bar and on the bar's track away from the thumb.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <thread>

#include "launcher/gui/frame_update.hpp"
#include "launcher/gui/toolkit/scroll_area.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/gui/scene.hpp"

namespace quell::gui::test {
namespace {

// The page area between the top bar (52) and the play bar (88).
constexpr float kPageTop = 52;
constexpr float kPlayBar = 88;

struct Span {
  int top, bottom;  // rows, bottom exclusive
  float centre() const { return (top + bottom) / 2.0f; }
};

// The rows of column x between y0 and y1 painted as bright as the thumb
// (the track, the fades and the ground are far darker).
std::optional<Span> bright_run(const ui::CapturedFrame& f, int x, int y0, int y1) {
  std::optional<Span> run;
  for (int y = y0; y < y1; ++y) {
    if (pixel(f, x, y).r < 60) continue;
    if (!run) run = Span{y, y + 1};
    else run->bottom = y + 1;
  }
  return run;
}

class PageScrollThumb : public AppTest, public ::testing::WithParamInterface<ui::Vec2> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scene_);
    app_ = make_play_app();
    Manifest m;
    m.version = "1.0.0";
    m.news.resize(200);  // some 70 rows of cards: a page far taller than the view
    app_->shared->with([&](SharedState& s) {
      s.manifest = share_manifest(std::move(m));
      s.check_done = true;
    });
    app_->page = Page::News;
  }
  void TearDown() override {
    if (!app_) return;
    scene_.frame([&](ui::Ui& ui) { release_images(app_->images, ui.textures()); });
    scene_.ui().window().set_inner_size(size_);
  }

  void step(ui::Vec2 at, bool down) {
    input_.pointer = at;
    input_.down[0] = down;
    scene_.shell().set_synthetic_input(input_);
    scene_.frame([&](ui::Ui& ui) { app_update(*app_, ui); });
  }
  // Rests the pointer at `at` until the page has faded in and the bar shows,
  // and returns the painted frame.
  ui::CapturedFrame rest(ui::Vec2 at) {
    for (int i = 0; i < 3; ++i) step(at, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    step(at, false);
    return scene_.paint([&](ui::Ui& ui) { app_update(*app_, ui); });
  }
  // Presses at `from`, drags by `by` and lets go.
  void drag(ui::Vec2 from, ui::Vec2 by) {
    step(from, false);
    step(from, true);
    const ui::Vec2 half{from.x + by.x / 2, from.y + by.y / 2}, to{from.x + by.x, from.y + by.y};
    step(half, true);
    step(to, true);
    step(to, true);
    step(to, false);
  }
  float offset() {
    return scene_.ui().memory<ui::ScrollState>(ui::make_id("page-scroll", "news")).offset;
  }

  const ui::Vec2 size_ = GetParam();
  Scene scene_{size_};
  ui::SyntheticInput input_;
  std::unique_ptr<App> app_;
};

TEST_P(PageScrollThumb, ThePressOnTheDrawnThumbDragsThePage) {
  const int w = static_cast<int>(size_.x), page_bottom = static_cast<int>(size_.y - kPlayBar);
  const ui::Vec2 inside{size_.x / 2, size_.y / 2};
  const ui::CapturedFrame before = rest(inside);
  const auto thumb = bright_run(before, w - 3, kPageTop, page_bottom);
  ASSERT_TRUE(thumb) << "no thumb drawn at x " << w - 3;
  EXPECT_GE(thumb->bottom - thumb->top, 12);
  EXPECT_FALSE(bright_run(before, w - 8, thumb->top, thumb->bottom))
      << "the thumb is drawn within the window's 6-point resize edge";
  ASSERT_EQ(offset(), 0);

  drag({size_.x - 3, thumb->centre()}, {0, 60});
  EXPECT_GT(offset(), 0) << "the page scrolled";
  EXPECT_FALSE(app_->window_frame) << "no resize began";
  EXPECT_EQ(scene_.ui().window().inner_size(), size_);
  const ui::CapturedFrame after = rest(inside);
  const auto moved = bright_run(after, w - 3, kPageTop, page_bottom);
  ASSERT_TRUE(moved);
  EXPECT_NEAR(moved->top, thumb->top + 60, 2) << "the thumb followed the pointer";
}

TEST_P(PageScrollThumb, TheEdgeStillResizesBesideThePlayBarAndAlongTheTrack) {
  const float page_bottom = size_.y - kPlayBar;
  const ui::CapturedFrame shown = rest({size_.x / 2, size_.y / 2});
  const auto thumb = bright_run(shown, static_cast<int>(size_.x) - 3, kPageTop, page_bottom);
  ASSERT_TRUE(thumb);
  ASSERT_LT(thumb->bottom, page_bottom - 40) << "the track's foot lies clear of the thumb";
  ui::WindowControl& window = scene_.ui().window();
  float width = size_.x;
  for (const float y : {size_.y - 40, page_bottom - 20}) {
    SCOPED_TRACE(fmt::format("edge pressed at y {}", y));
    drag({width - 3, y}, {30, 0});
    // The resize counts from where the drag began: half way.
    EXPECT_EQ(window.inner_size(), (ui::Vec2{width + 15, size_.y}));
    EXPECT_EQ(offset(), 0) << "the page did not scroll";
    width = window.inner_size().x;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PageScrollThumb,
                         ::testing::Values(ui::Vec2{1280, 760}, ui::Vec2{980, 620}),
                         [](const auto& info) {
                           return fmt::format("{}x{}", info.param.x, info.param.y);
                         });

}  // namespace
}  // namespace quell::gui::test
