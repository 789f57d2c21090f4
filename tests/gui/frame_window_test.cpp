// The whole-window frame painted in a hidden window: its regions at the
// smallest and the default window size in the states "play", "offline" and
// "downloading", the rail and member page switches, the resize drag and the
// picture inbox. With QUELL_SCREENSHOT_DIR set, the pictures are also saved
// as PNG files there.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "launcher/gui/chrome/paint_helpers.hpp"
#include "tests/gui/frame_fixture.hpp"
#include "tests/gui/scene.hpp"

namespace quell::gui::test {
namespace {

bool near(Pixel p, Color c, int tolerance = 2) {
  return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
         std::abs(p.b - c.b) <= tolerance && std::abs(p.a - c.a) <= tolerance;
}

::testing::AssertionResult pixel_is(const ui::CapturedFrame& f, int x, int y, Color c,
                                    int tolerance = 2) {
  const Pixel p = pixel(f, x, y);
  if (near(p, c, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pixel (" << x << ", " << y << ") is " << p.r << "," << p.g << "," << p.b << "," << p.a
         << ", not " << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a);
}

// Whether a pixel of row y between x0 and x1 has the colour.
bool row_has(const ui::CapturedFrame& f, int y, int x0, int x1, Color c) {
  for (int x = x0; x < x1; ++x) {
    if (near(pixel(f, x, y), c, 6)) return true;
  }
  return false;
}

void save_png(const ui::CapturedFrame& f, const std::string& name) {
  const char* dir = std::getenv("QUELL_SCREENSHOT_DIR");
  if (dir == nullptr || *dir == '\0') return;
  std::vector<std::uint8_t> rgba = f.rgba;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const int a = rgba[i + 3];
    if (a == 0 || a == 255) continue;
    for (int c = 0; c < 3; ++c)
      rgba[i + c] = static_cast<std::uint8_t>(std::min(255, rgba[i + c] * 255 / a));
  }
  const std::string path = (std::filesystem::path(dir) / (name + ".png")).string();
  ASSERT_NE(stbi_write_png(path.c_str(), f.width, f.height, 4, rgba.data(), f.width * 4), 0)
      << path;
}

// Hand-offs that note the rectangles they are given and mark them, so that
// the pictures show where the page and the play bar go.
struct HandOffMarks {
  Rect page, bar;
  std::string status;
  void install(FrameFixture& fx) {
    fx.hand_offs.page_body = [this](ui::Area& root, Rect r) {
      page = r;
      paint_text(root, "page area", cond(14), Palette::dim, 1, r.left() + 24, r.top() + 20, 400,
                 1.2f);
    };
    fx.hand_offs.play_bar = [this](ui::Area& root, Rect r) {
      bar = r;
      const ui::Painter p = root.painter();
      p.rect_filled(r, Corners::bottom(10), Palette::panel);
      p.rect_filled({r.min, {r.right(), r.top() + 1}}, {}, Palette::line);
      paint_text(root, status, cond(15), Palette::muted, 1, r.left() + 24, r.top() + 34, 600, 1.2f);
    };
  }
};

struct ShotCase {
  const char* state;
  float width, height;
};

class FrameScreens : public ::testing::TestWithParam<ShotCase> {};

TEST_P(FrameScreens, RegionsSitWhereTheLayoutPutsThem) {
  const ShotCase c = GetParam();
  Scene scene({c.width, c.height});
  ASSERT_TRUE(scene);
  FrameFixture fx;
  fx.pretend(c.state);
  HandOffMarks marks;
  marks.status = std::string("play bar: ") + c.state;
  marks.install(fx);
  const ui::CapturedFrame f = scene.paint([&](ui::Ui& ui) { fx.draw(ui); });
  ASSERT_EQ(f.width, static_cast<int>(c.width));
  save_png(f, fmt::format("frame-{}-{}x{}", c.state, c.width, c.height));

  const int w = f.width, h = f.height;
  EXPECT_EQ(marks.page, (Rect{{92, 52}, {c.width, c.height - 88}}));
  EXPECT_EQ(marks.bar, (Rect{{0, c.height - 88}, {c.width, c.height}}));
  // Rounded corners outside the window are transparent.
  EXPECT_TRUE(pixel_is(f, 0, 0, ui::TRANSPARENT));
  EXPECT_TRUE(pixel_is(f, w - 1, h - 1, ui::TRANSPARENT));
  // Top bar ground, its bottom rule, and the accent line's left half.
  EXPECT_TRUE(pixel_is(f, w - 400, 5, Palette::panel));
  EXPECT_TRUE(pixel_is(f, w - 400, 51, Palette::line));
  EXPECT_TRUE(pixel_is(f, w - 400, 52, Palette::ground));
  EXPECT_FALSE(near(pixel(f, w / 5, 52), Palette::ground, 6));
  // Rail: its ground, the rule down its right edge, the page beside it.
  EXPECT_TRUE(pixel_is(f, 46, 320, Palette::panel));
  EXPECT_TRUE(pixel_is(f, 91, 320, Palette::line));
  EXPECT_TRUE(pixel_is(f, 92, 320, Palette::ground));
  EXPECT_TRUE(pixel_is(f, 91, h - 90, Palette::line));
  EXPECT_TRUE(pixel_is(f, 91, h - 87, Palette::panel));  // the play bar's, not the rail's
  // The divider above the lower pair of rail buttons.
  EXPECT_TRUE(pixel_is(f, 46, h - 232, Palette::line));
  EXPECT_TRUE(pixel_is(f, 10, h - 232, Palette::panel));
  // Home is selected: its indicator bar at the rail's left edge.
  EXPECT_TRUE(pixel_is(f, 1, 66 + 35, Palette::accent, 4));
  EXPECT_FALSE(near(pixel(f, 1, 138 + 35), Palette::accent, 30));
  // The separator between the member and the window buttons.
  EXPECT_TRUE(pixel_is(f, w - 110, 26, Palette::edge, 4));
  // The outline, drawn on top of everything.
  EXPECT_TRUE(pixel_is(f, w / 2, 0, rgb(52, 46, 40)));
  EXPECT_TRUE(pixel_is(f, w / 2, h - 1, rgb(52, 46, 40)));
  // The online badge's dot: good while worlds answer, bad in offline mode.
  const Color dot = std::string(c.state) == "offline" ? Palette::bad : Palette::good;
  EXPECT_TRUE(row_has(f, 26, 120, 420, dot)) << c.state;
}

INSTANTIATE_TEST_SUITE_P(
    States, FrameScreens,
    ::testing::Values(ShotCase{"play", 1280, 760}, ShotCase{"offline", 1280, 760},
                      ShotCase{"downloading", 1280, 760}, ShotCase{"play", 980, 620},
                      ShotCase{"offline", 980, 620}, ShotCase{"downloading", 980, 620}),
    [](const auto& info) {
      return fmt::format("{}_{}x{}", info.param.state, info.param.width, info.param.height);
    });

TEST(FrameBrand, IconAndLogoTakeThePlaceOfTheFallbackText) {
  Scene scene({980, 620});
  ASSERT_TRUE(scene);
  FrameFixture fx;
  fx.pretend("play");
  std::vector<std::uint8_t> orange(8 * 8 * 4, 255);
  for (std::size_t i = 0; i < orange.size(); i += 4) orange[i + 1] = 100, orange[i + 2] = 50;
  const std::vector<std::uint8_t> white(70 * 10 * 4, 255);
  auto icon = scene.ui().textures().upload("icon", orange, 8, 8);
  auto logo = scene.ui().textures().upload("logo", white, 70, 10);  // 7:1, so 133 x 19 points
  ASSERT_TRUE(icon && logo);
  fx.icon = *icon;
  fx.logo = *logo;
  const ui::CapturedFrame f = scene.paint([&](ui::Ui& ui) { fx.draw(ui); });
  save_png(f, "frame-brand-980x620");
  EXPECT_TRUE(pixel_is(f, 23, 13, rgb(255, 100, 50), 3));  // icon 28 x 28 at (22, 12)
  EXPECT_TRUE(pixel_is(f, 48, 38, rgb(255, 100, 50), 3));
  EXPECT_TRUE(pixel_is(f, 21, 20, Palette::panel));
  EXPECT_TRUE(pixel_is(f, 51, 20, Palette::panel));
  EXPECT_TRUE(pixel_is(f, 64, 26, ui::WHITE, 3));  // logo from x 62, 19 tall about y 26
  EXPECT_TRUE(pixel_is(f, 193, 26, ui::WHITE, 3));
  EXPECT_TRUE(pixel_is(f, 120, 17, ui::WHITE, 3));
  EXPECT_TRUE(pixel_is(f, 120, 15, Palette::panel, 3));
  // The badge starts 12 points after the logo: its rule at x 62 + 133 + 12.
  EXPECT_TRUE(pixel_is(f, 207, 26, Palette::edge, 3));
  EXPECT_TRUE(row_has(f, 26, 208, 240, Palette::good));
  scene.ui().textures().release(fx.icon);
  scene.ui().textures().release(fx.logo);
}

class FrameInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scene_);
    fx_.pretend("play");
  }
  void step(ui::Vec2 at, bool down) {
    input_.pointer = at;
    input_.down[0] = down;
    scene_.shell().set_synthetic_input(input_);
    scene_.frame([&](ui::Ui& ui) { fx_.draw(ui); });
  }
  void click(ui::Vec2 at) {
    step(at, false);
    step(at, true);
    step(at, false);
  }
  Scene scene_{{1280, 760}};
  ui::SyntheticInput input_;
  FrameFixture fx_;
};

TEST_F(FrameInput, RailAndMemberButtonsSwitchPages) {
  fx_.page = Page::News;
  fx_.open_article = 2;
  fx_.world_menu_open = true;
  click({46, 138 + 35});  // NEWS while an article is open: back to the list
  EXPECT_EQ(fx_.page, Page::News);
  EXPECT_FALSE(fx_.open_article);
  EXPECT_FALSE(fx_.world_menu_open);

  click({46, 760 - 162 + 31});
  EXPECT_EQ(fx_.page, Page::Account);
  click({46, 760 - 224 + 31});
  EXPECT_EQ(fx_.page, Page::PatchNotes);

  fx_.sign_in_open = true;
  click({46, 66 + 35});  // HOME closes the sign-in screen when accounts are saved
  EXPECT_EQ(fx_.page, Page::Home);
  EXPECT_FALSE(fx_.sign_in_open);

  fx_.characters_open = true;
  click({1280 - 222, 26});  // the member button
  EXPECT_EQ(fx_.page, Page::Account);
  EXPECT_FALSE(fx_.characters_open);
}

TEST_F(FrameInput, TheNewTabsBarGrowsWhileTheOldOneFades) {
  click({46, 210 + 35});  // WORLDS
  ASSERT_EQ(fx_.page, Page::Worlds);
  step({600, 300}, false);  // Home's bar starts to fade in the first frame that draws it unselected
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  const ui::CapturedFrame f = scene_.paint([&](ui::Ui& ui) { fx_.draw(ui); });
  EXPECT_TRUE(pixel_is(f, 1, 210 + 35, Palette::accent, 4));
  EXPECT_FALSE(near(pixel(f, 1, 66 + 35), Palette::accent, 30));
}

TEST_F(FrameInput, GripsResizeAboveTheFloor) {
  ui::WindowControl& window = scene_.ui().window();
  const ui::Vec2 start = window.inner_size();
  ASSERT_EQ(start, (ui::Vec2{1280, 760}));
  step({1277, 300}, false);  // the right edge
  step({1277, 300}, true);
  step({1297, 300}, true);  // the drag starts here
  ASSERT_TRUE(fx_.window_frame);
  EXPECT_TRUE(fx_.window_frame->horizontal);
  EXPECT_FALSE(fx_.window_frame->vertical);
  step({1397, 340}, true);
  step({1397, 340}, true);
  EXPECT_EQ(window.inner_size(), (ui::Vec2{1380, 760}));
  step({200, 340}, true);
  step({200, 340}, true);
  EXPECT_EQ(window.inner_size(), (ui::Vec2{980, 760}));
  step({200, 340}, false);
  EXPECT_FALSE(fx_.window_frame);

  // The corner, dragged up and left past the floor.
  const ui::Vec2 now = window.inner_size();
  const ui::Vec2 corner{now.x - 4, now.y - 4};
  step(corner, false);
  step(corner, true);
  step({corner.x - 20, corner.y - 20}, true);
  ASSERT_TRUE(fx_.window_frame);
  EXPECT_TRUE(fx_.window_frame->horizontal && fx_.window_frame->vertical);
  step({corner.x - 20, corner.y - 400}, true);
  step({corner.x - 20, corner.y - 400}, true);
  EXPECT_EQ(window.inner_size(), (ui::Vec2{980, 620}));
  step({10, 10}, false);
  window.set_inner_size(start);
}

TEST_F(FrameInput, FinishedPicturesBecomeTexturesAndReplaceOldOnes) {
  ui::Textures& textures = scene_.ui().textures();
  const std::size_t before = textures.live();
  auto picture = [](std::uint8_t shade) {
    return ColorImage{2, 2, std::vector<std::uint8_t>(16, shade)};
  };
  fx_.images.slots["hero"] = {};
  fx_.images.slots["news"] = {};
  fx_.images.inbox->push({"hero", picture(10)});
  fx_.images.inbox->push({"news", std::nullopt});
  step({600, 300}, false);
  ImageSlot& hero = fx_.images.slots["hero"];
  EXPECT_EQ(hero.state, ImageSlot::State::Ready);
  EXPECT_EQ(hero.texture.name, "img:hero");
  EXPECT_EQ(fx_.images.slots["news"].state, ImageSlot::State::Failed);
  EXPECT_EQ(textures.live(), before + 1);
  EXPECT_FALSE(any_image_loading(fx_.images));

  fx_.images.inbox->push({"hero", picture(20)});
  step({600, 300}, false);
  EXPECT_EQ(fx_.images.slots["hero"].state, ImageSlot::State::Ready);
  EXPECT_EQ(textures.live(), before + 1) << "the replaced texture is released";

  fx_.images.inbox->push({"hero", std::nullopt});
  fx_.images.inbox->push({"broken", ColorImage{3, 3, std::vector<std::uint8_t>(5)}});
  step({600, 300}, false);
  EXPECT_EQ(fx_.images.slots["hero"].state, ImageSlot::State::Failed);
  EXPECT_EQ(fx_.images.slots["broken"].state, ImageSlot::State::Failed);  // bad size: no texture
  EXPECT_EQ(textures.live(), before);
  release_images(fx_.images, textures);
}

}  // namespace
}  // namespace quell::gui::test
