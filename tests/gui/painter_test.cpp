// Shapes painted through the painter into the offscreen framebuffer, read
// back as pixels (premultiplied RGBA).
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "launcher/gui/toolkit/painter.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"
#include "tests/gui/scene.hpp"

namespace quell::gui::test {
namespace {

using ui::Color;
using ui::Corners;
using ui::Rect;

// One scene serves the whole suite, so textures outlive a test that does not release them. The
// tests that expect live() to be 0 rely on the others having cleaned up.
class PainterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scene_ = new Scene(); }
  static void TearDownTestSuite() {
    delete scene_;
    scene_ = nullptr;
  }
  // Each call paints a frame of its own on the Page layer and returns its pixels; nothing drawn in
  // an earlier call is expected to remain.
  ui::CapturedFrame paint(const std::function<void(const ui::Painter&)>& draw) {
    return scene_->paint([&](ui::Ui& ui) { draw(ui.painter(ui::Layer::Page)); });
  }
  static Scene* scene_;
};
Scene* PainterTest::scene_ = nullptr;

TEST_F(PainterTest, RoundedCornersLeaveTheOutsideTransparent) {
  auto f = paint([](const ui::Painter& p) {
    p.rect_filled({{10, 10}, {110, 110}}, Corners::same(20), ui::WHITE);
    // The fourth radius is the south-east one. Its arc is centred on (220, 80), and pixel (248,
    // 108) lies about 40 from there, well beyond the radius of 30.
    p.rect_filled({{150, 10}, {250, 110}}, Corners{0, 0, 0, 30}, ui::WHITE);
  });
  EXPECT_EQ(pixel(f, 11, 11).a, 0) << "outside the rounded corner";
  EXPECT_EQ(pixel(f, 60, 60).a, 255);
  EXPECT_EQ(pixel(f, 11, 60).a, 255) << "the straight edge is filled";
  EXPECT_EQ(pixel(f, 150, 10).a, 255) << "a square corner stays filled";
  EXPECT_EQ(pixel(f, 248, 108).a, 0) << "only the south-east corner is rounded";
  EXPECT_EQ(pixel(f, 248, 12).a, 255);
}

TEST_F(PainterTest, SquareCornersBesideRoundOnesLeaveNoStreaks) {
  // A button's gloss: two top corners rounded, the bottom ones square.
  auto f = paint([](const ui::Painter& p) {
    // A translucent fill reveals what an opaque one would hide: where two triangles overlapped,
    // alpha would blend to about 22 + 22 × 233/255 = 42, and a gap would read 0.
    p.rect_filled({{20, 20}, {220, 40}}, Corners::top(6), Color::premultiplied(22, 22, 22, 22));
  });
  // The range starts 7 pixels in from each side, past the radius of 6, and leaves out the
  // outermost rows, so antialiased edges do not count as streaks.
  for (int y = 21; y < 39; ++y) {
    for (int x = 27; x < 213; ++x) {
      const Pixel px = pixel(f, x, y);
      ASSERT_EQ(px.a, 22) << "streak at (" << x << ", " << y << ")";
      ASSERT_EQ(px.r, 22) << "streak at (" << x << ", " << y << ")";
    }
  }
}

TEST_F(PainterTest, StrokesLieInsideTheEdge) {
  // A width of 4 covers x 10..14 on the left and 106..110 on the right. A stroke centred on the
  // edge would cover 8..12 and light pixel 9.
  auto f = paint([](const ui::Painter& p) { p.rect_stroke({{10, 10}, {110, 110}}, Corners::same(6), 4, ui::WHITE); });
  EXPECT_EQ(pixel(f, 9, 60).a, 0) << "nothing outside";
  EXPECT_EQ(pixel(f, 11, 60).a, 255);
  EXPECT_EQ(pixel(f, 12, 60).a, 255);
  EXPECT_EQ(pixel(f, 16, 60).a, 0) << "hollow inside";
  EXPECT_EQ(pixel(f, 108, 60).a, 255);
  EXPECT_EQ(pixel(f, 110, 60).a, 0);
}

TEST_F(PainterTest, GradientsBlendAcrossAndAFadeKeepsItsHue) {
  const Color accent = Color::rgb(232, 98, 38);
  auto f = paint([&](const ui::Painter& p) {
    p.hgradient({{0, 0}, {200, 20}}, Color::rgb(200, 0, 0), Color::rgb(0, 0, 200));
    // Blending premultiplied colours halves all four channels together: (232, 98, 38, 255) becomes
    // about (116, 49, 19, 128), which is still the accent's hue.
    p.hgradient({{0, 40}, {200, 60}}, accent, ui::TRANSPARENT);
    p.vgradient({{0, 80}, {20, 280}}, ui::TRANSPARENT, ui::WHITE);
  });
  Pixel mid = pixel(f, 100, 10);
  EXPECT_NEAR(mid.r, 100, 3);
  EXPECT_NEAR(mid.b, 100, 3);
  EXPECT_EQ(mid.a, 255);
  // Halfway to transparent: the accent at half opacity, not darkened.
  Pixel fade = pixel(f, 100, 50);
  EXPECT_NEAR(fade.a, 128, 3);
  EXPECT_NEAR(fade.r, 116, 3);
  EXPECT_NEAR(fade.g, 49, 3);
  EXPECT_NEAR(fade.b, 19, 3);
  // Row 130 is a quarter of the way from 80 to 280, and a quarter of 255 is 64.
  EXPECT_NEAR(pixel(f, 10, 130).a, 64, 4);
}

TEST_F(PainterTest, ShadowFadesToZeroAcrossItsBlur) {
  auto f = paint([](const ui::Painter& p) {
    // The blur of 30 is centred on the edge at x = 220, so the fade runs from 205 to 235. Pixel
    // 236 is the first one checked beyond it.
    p.shadow({{100, 60}, {220, 180}}, Corners::same(8), ui::Shadow{{0, 0}, 30, 0, Color::premultiplied(0, 0, 0, 200)});
  });
  EXPECT_EQ(pixel(f, 160, 120).a, 200) << "full strength inside";
  EXPECT_NEAR(pixel(f, 220, 120).a, 100, 10) << "half at the edge";
  EXPECT_EQ(pixel(f, 236, 120).a, 0) << "nothing beyond half the blur";
  // Starts above the largest alpha so that the first sample passes; from then on no sample may be
  // stronger than the one to its left.
  int last = 256;
  for (int x = 200; x <= 240; x += 4) {
    const int a = pixel(f, x, 120).a;
    EXPECT_LE(a, last) << "at x=" << x;
    last = a;
  }
}

TEST_F(PainterTest, ShadowMovesAndSpreads) {
  auto f = paint([](const ui::Painter& p) {
    // With no blur the shadow is a hard rectangle: x 20..60 moved by 100 and grown by 10 on each
    // side gives 110..170. Without the spread it would begin at 120 and miss pixel 112.
    p.shadow({{20, 20}, {60, 60}}, {}, ui::Shadow{{100, 0}, 0, 10, ui::BLACK});
  });
  EXPECT_EQ(pixel(f, 40, 40).a, 0);
  EXPECT_EQ(pixel(f, 112, 40).a, 255) << "spread grows the shape";
  EXPECT_EQ(pixel(f, 108, 40).a, 0);
}

TEST_F(PainterTest, ClipRectsHoldAndNest) {
  auto f = paint([](const ui::Painter& p) {
    const ui::Painter clipped = p.with_clip({{50, 50}, {150, 150}});
    clipped.rect_filled({{0, 0}, {320, 240}}, {}, ui::WHITE);
    // with_clip returns a further painter and leaves `clipped` as it was. The two clips meet in
    // 50..100, so (75, 75) turns red, (120, 120) stays white, and (40, 40) would be red if the
    // inner clip replaced the outer.
    clipped.with_clip({{0, 0}, {100, 100}}).rect_filled({{0, 0}, {320, 240}}, {}, Color::rgb(255, 0, 0));
  });
  EXPECT_EQ(pixel(f, 49, 100).a, 0);
  EXPECT_EQ(pixel(f, 150, 100).a, 0);
  EXPECT_EQ(pixel(f, 120, 120).g, 255);
  Pixel red = pixel(f, 75, 75);
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.g, 0) << "the nested clip is the intersection";
  EXPECT_EQ(pixel(f, 40, 40).a, 0);
}

TEST_F(PainterTest, OpacityScopeScalesEverythingInside) {
  auto f = paint([](const ui::Painter& p) {
    const ui::Painter half = p.with_opacity(0.5f);
    half.rect_filled({{0, 0}, {50, 50}}, {}, ui::WHITE);
    // Nested opacities multiply: 0.5 × 0.5 × 255 is about 64. The line after it is drawn through
    // `half` again and must still come out at 128.
    half.with_opacity(0.5f).circle_filled({100, 25}, 20, ui::WHITE);
    half.line({150, 25}, {250, 25}, 6, Color::rgb(255, 0, 0));
  });
  EXPECT_NEAR(pixel(f, 25, 25).a, 128, 1);
  EXPECT_NEAR(pixel(f, 25, 25).r, 128, 1);
  EXPECT_NEAR(pixel(f, 100, 25).a, 64, 1);
  Pixel line = pixel(f, 200, 25);
  EXPECT_NEAR(line.a, 128, 1);
  EXPECT_NEAR(line.r, 128, 1);
}

TEST_F(PainterTest, LayersPaintInTheirOrderWhateverTheCallOrder) {
  auto f = paint([](const ui::Painter& p) {
    // The highest layer is drawn first and the page last, so painting in plain call order would
    // leave (20, 20) blue.
    p.on_layer(ui::Layer::TopMost).rect_filled({{0, 0}, {40, 40}}, {}, Color::rgb(255, 0, 0));
    p.on_layer(ui::Layer::Modal).rect_filled({{0, 0}, {40, 40}}, {}, Color::rgb(0, 255, 0));
    p.rect_filled({{0, 0}, {80, 80}}, {}, Color::rgb(0, 0, 255));
  });
  EXPECT_EQ(pixel(f, 20, 20).r, 255);
  EXPECT_EQ(pixel(f, 60, 60).b, 255);
}

TEST_F(PainterTest, MeshesCirclesPathsAndPictures) {
  auto& textures = scene_->ui().textures();
  // Two rows of two texels: red and green above, blue and white below.
  const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  auto tex = textures.upload("test:quad", rgba, 2, 2);
  ASSERT_TRUE(tex) << tex.error();
  auto f = paint([&](const ui::Painter& p) {
    // The colours follow the corners clockwise from the top left, so the quad fades from red at
    // the top to nothing at the bottom and is half faded at y = 20.
    p.mesh({ui::Vec2{0, 0}, ui::Vec2{40, 0}, ui::Vec2{40, 40}, ui::Vec2{0, 40}},
           {Color::rgb(255, 0, 0), Color::rgb(255, 0, 0), ui::TRANSPARENT, ui::TRANSPARENT});
    p.circle_filled({100, 20}, 15, ui::WHITE);
    p.circle_stroke({160, 20}, 15, 2, ui::WHITE);
    const ui::Vec2 path[3] = {{200, 10}, {240, 10}, {240, 50}};
    p.polyline(path, 2, ui::WHITE);
    // A quarter of a two-texel width is the centre of the first texel, so filtering does not reach
    // its neighbours and the whole rect is red.
    p.image(*tex, {{0, 100}, {80, 180}}, {{0, 0}, {0.25f, 0.25f}});
    p.image(*tex, {{100, 100}, {180, 180}}, {{0, 0}, {1, 1}}, Color::premultiplied(128, 128, 128, 128));
  });
  EXPECT_NEAR(pixel(f, 20, 20).a, 128, 8);
  EXPECT_NEAR(pixel(f, 20, 20).r, 128, 8) << "the fade keeps red";
  EXPECT_EQ(pixel(f, 100, 20).a, 255);
  EXPECT_EQ(pixel(f, 116, 20).a, 0);
  EXPECT_EQ(pixel(f, 160, 20).a, 0) << "a ring, hollow";
  EXPECT_GT(pixel(f, 175, 20).a, 100);
  // (220, 30) is the midpoint between the path's two ends, so a closing segment would pass right
  // through it, and a fill would touch it too.
  EXPECT_EQ(pixel(f, 220, 30).a, 0) << "an open path is not closed or filled";
  EXPECT_GT(pixel(f, 240, 30).a, 200);
  Pixel pic = pixel(f, 40, 140);
  EXPECT_NEAR(pic.r, 255, 6) << "the top-left texel fills the rect";
  EXPECT_NEAR(pic.g, 0, 6);
  EXPECT_NEAR(pixel(f, 104, 104).a, 128, 2) << "tinted at half opacity";
  textures.release(*tex);
  // Releasing also empties the caller's handle, which is how a used-up one is told apart.
  EXPECT_FALSE(*tex);
  EXPECT_EQ(textures.live(), 0u);
}

TEST_F(PainterTest, TextureUploadRefusesBadSizes) {
  auto& textures = scene_->ui().textures();
  // 2 × 2 pixels of four bytes need 16 bytes; 12 are too few.
  const std::vector<std::uint8_t> rgba(12, 0);
  EXPECT_FALSE(textures.upload("short", rgba, 2, 2));
  EXPECT_FALSE(textures.upload("empty", {}, 0, 0));
  auto mip = textures.upload("pic", std::vector<std::uint8_t>(64 * 64 * 4, 200), 64, 64, {.mipmaps = true});
  ASSERT_TRUE(mip);
  textures.release(*mip);
  // The handle is already empty, so a second release must not lower the count again.
  textures.release(*mip);
  EXPECT_EQ(textures.live(), 0u);
}

// Mipmaps made beforehand are what a picture drawn smaller shows: a red
// 64 x 64 picture whose given mipmaps are green, drawn at 16 x 16 (level 2)
// and at 4 x 4 (past the last level given, which it keeps to), is green.
// Mipmaps that do not match their levels' sizes are refused.
TEST_F(PainterTest, GivenMipmapsAreUploadedAsTheyAre) {
  auto& textures = scene_->ui().textures();
  // An opaque square of one colour without blue, four bytes a pixel, for either the picture or one
  // of its mipmaps.
  const auto filled = [](int side, std::uint8_t r, std::uint8_t g) {
    std::vector<std::uint8_t> rgba(std::size_t(side) * side * 4, 0);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      rgba[i] = r;
      rgba[i + 1] = g;
      rgba[i + 3] = 255;
    }
    return rgba;
  };
  const std::vector<std::uint8_t> red = filled(64, 255, 0);
  // Levels 1 and 2 of a 64-pixel picture. Mipmaps computed from the red picture would be red, so
  // green shows that the given ones are in use.
  const std::vector<std::vector<std::uint8_t>> green = {filled(32, 0, 255), filled(16, 0, 255)};
  auto tex = textures.upload("pic", red, 64, 64, {.mipmaps = true, .levels = green});
  ASSERT_TRUE(tex) << tex.error();
  auto f = paint([&](const ui::Painter& p) {
    p.image(*tex, {{0, 0}, {64, 64}});
    p.image(*tex, {{100, 0}, {116, 16}});
    p.image(*tex, {{140, 0}, {144, 4}});
  });
  EXPECT_NEAR(pixel(f, 32, 32).r, 255, 6) << "drawn at its size: the picture itself";
  for (const auto& [x, y] : {std::pair{108, 8}, {142, 2}}) {
    EXPECT_NEAR(pixel(f, x, y).g, 255, 6) << x;
    EXPECT_NEAR(pixel(f, x, y).r, 0, 6) << x;
  }

  // Storage reserved for a new picture of the same size and levels is the
  // storage of the one given up; filled a few rows at a time, it shows the
  // new pixels at every size.
  const std::size_t allocated = textures.allocated();
  // The first argument is the spare whose storage may be taken over. It is emptied, so live()
  // stays at 1.
  auto again = textures.reserve(*tex, "again", 64, 64, 2);
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE(*tex) << "the spare is used up";
  EXPECT_EQ(textures.allocated(), allocated) << "no new storage";
  EXPECT_EQ(again->name, "again");
  EXPECT_EQ(textures.live(), 1u);
  const std::vector<std::uint8_t> top = filled(64, 0, 255), bottom = filled(64, 0, 0);
  textures.fill(*again, 0, 0, 32, top.data());
  // Rows 32 to 71 are asked for, but level 0 ends at 64, so 32 of the 40 rows are written.
  textures.fill(*again, 0, 32, 40, bottom.data());  // rows past the level are left out
  // The temporary vector lives only until the call returns, so fill must be done with the bytes by
  // then.
  textures.fill(*again, 1, 0, 16, filled(32, 255, 0).data());
  textures.fill(*again, 2, 0, 16, filled(16, 255, 0).data());
  f = paint([&](const ui::Painter& p) {
    p.image(*again, {{0, 0}, {64, 64}});
    p.image(*again, {{100, 0}, {116, 16}});
  });
  EXPECT_NEAR(pixel(f, 32, 16).g, 255, 6) << "the rows filled first";
  EXPECT_NEAR(pixel(f, 32, 48).g, 0, 6) << "the rows filled next";
  EXPECT_NEAR(pixel(f, 108, 8).r, 255, 6);
  EXPECT_NEAR(pixel(f, 108, 8).g, 0, 6);
  // A spare of another size is released, and the picture gets storage of
  // its own; so does one that asks for more mipmaps than it has.
  auto other = textures.reserve(*again, "other", 32, 32, 1);
  ASSERT_TRUE(other) << other.error();
  EXPECT_FALSE(*again);
  // allocated() counts each storage made and is not lowered by a release, while live() is: one
  // went and one came.
  EXPECT_EQ(textures.allocated(), allocated + 1);
  EXPECT_EQ(textures.live(), 1u);
  // 64 × 64 halves six times down to 1 × 1, so seven mipmaps cannot exist. The spare is given up
  // even though the call fails.
  EXPECT_EQ(textures.reserve(*other, "pic", 64, 64, 7).error(), "texture pic: 7 mipmaps for 64x64 pixels");
  EXPECT_FALSE(*other) << "released";

  // Level 2 needs 16 × 16 × 4 = 1024 bytes, but an 8 × 8 square has 256. The error counts mipmaps
  // from 1, the picture itself being level 0.
  const std::vector<std::vector<std::uint8_t>> wrong = {filled(32, 0, 255), filled(8, 0, 255)};
  const auto refused = textures.upload("pic", red, 64, 64, {.mipmaps = true, .levels = wrong});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "texture pic: 256 bytes for mipmap 2 of 16x16 pixels");
  // These sizes are wrong as well, yet the error names the count, so the count is checked before
  // any level's size.
  const std::vector<std::vector<std::uint8_t>> too_many(7, filled(1, 0, 255));
  EXPECT_EQ(textures.upload("pic", red, 64, 64, {.mipmaps = true, .levels = too_many}).error(),
            "texture pic: 7 mipmaps for 64x64 pixels");
  EXPECT_EQ(textures.live(), 0u);
}

// A shadow cast by an opaque shape leaves out its solid middle, which that
// shape covers: a card painted over it looks the same, pixel for pixel, at
// rest and lifted, square or rounded. A middle that reaches out from under
// the shape is painted all the same.
TEST_F(PainterTest, AShadowUnderAnOpaqueShapeLooksTheSameWithoutItsMiddle) {
  struct Case {
    float radius, offset, blur;
  };
  for (const Case c : {Case{10, 4, 14}, Case{10, 10, 30}, Case{0, 4, 14}, Case{10, 0, 2}}) {
    SCOPED_TRACE(fmt::format("radius {} offset {} blur {}", c.radius, c.offset, c.blur));
    // Both frames are identical but for the flag. The card is painted after the shadow and over
    // the same rect, which hides the left-out middle.
    const auto card = [&](bool cast_by_opaque) {
      return paint([&](const ui::Painter& p) {
        p.rect_filled({{0, 0}, {320, 240}}, {}, ui::Color::rgb(10, 11, 12));
        const Rect rect{{40, 40}, {220, 170}};
        p.shadow(rect, Corners::same(c.radius),
                 {.offset = {0, c.offset},
                  .blur = c.blur,
                  .color = ui::Color::premultiplied(0, 0, 0, 170),
                  .cast_by_opaque = cast_by_opaque});
        p.rect_filled(rect, Corners::same(c.radius), ui::Color::rgb(18, 20, 22));
      });
    };
    const ui::CapturedFrame whole = card(false), hollow = card(true);
    ASSERT_EQ(whole.rgba.size(), hollow.rgba.size());
    std::size_t differ = 0;
    // A difference of one step in a channel is allowed as rounding; anything larger counts.
    for (std::size_t i = 0; i < whole.rgba.size(); ++i)
      differ += std::abs(int(whole.rgba[i]) - int(hollow.rgba[i])) > 1;
    EXPECT_EQ(differ, 0u);
  }
  // Far below its shape, the middle shows.
  const auto f = paint([](const ui::Painter& p) {
    // No shape is painted here. The shadow falls on rows 100..140, clear of the rect's own 20..60,
    // so its middle at (120, 120) has to be filled despite the flag.
    p.shadow({{40, 20}, {200, 60}}, Corners::same(10),
             {.offset = {0, 80}, .blur = 14, .color = ui::BLACK, .cast_by_opaque = true});
  });
  EXPECT_GT(pixel(f, 120, 120).a, 200);
}

// A long text from outside (a news body) can hold more glyphs than 16-bit
// vertex indices reach in one reservation: every glyph must still land in
// its own place, and the frame must not trip the renderer's index limit.
TEST_F(PainterTest, ATextOfMoreGlyphsThanSixteenBitIndicesReachIsPaintedWhole) {
  ui::TextFormat f;
  f.font = {ui::Family::Proportional, 10};
  std::string text;
  // 200 rows of 100 letters are 20,000 glyphs. At four vertices each that makes 80,000, more than
  // the 65,536 that 16-bit indices can tell apart.
  for (int row = 0; row < 200; ++row) text += std::string(100, 'M') + "\n";
  std::size_t glyphs = 0;
  auto frame = paint([&](const ui::Painter& p) {
    const ui::TextLayout l = ui::layout_text(scene_->ui().fonts(), text, f);
    glyphs = l.glyphs.size();
    // The layout's bottom is aligned with row 240, so the visible glyphs are the last ones, whose
    // indices would wrap round first.
    p.text({0, 240 - l.size.y}, l);  // only the last rows are in the window
  });
  ASSERT_EQ(glyphs, 20'000u);
  int lit = 0;
  for (int y = 140; y < 240; ++y)
    for (int x = 0; x < 320; ++x) lit += pixel(frame, x, y).a > 0;
  EXPECT_GT(lit, 5'000) << "the last rows are painted where they were laid out";
}

TEST(ColorTest, StraightConversionAndScaling) {
  // The result is packed with alpha in the top byte and red in the lowest. Red 128 at alpha 128 is
  // full red once divided by its alpha, hence FF.
  EXPECT_EQ(ui::to_straight(Color::premultiplied(128, 0, 0, 128)), 0x800000FFu);
  EXPECT_EQ(ui::to_straight(ui::TRANSPARENT), 0u);
  // A fully transparent colour has no hue to recover, so the second argument supplies it while
  // alpha stays 0.
  EXPECT_EQ(ui::to_straight(ui::TRANSPARENT, Color::rgb(1, 2, 3)), 0x00030201u);
  EXPECT_EQ(Color::rgb(232, 98, 38).scaled(0.5f), Color::premultiplied(116, 49, 19, 128));
  // A factor above 1 does not brighten: the result stays at 10 and not 20.
  EXPECT_EQ(Color::rgb(10, 10, 10).scaled(2.0f), Color::rgb(10, 10, 10));
}

}  // namespace
}  // namespace quell::gui::test
