// The built-in brand pictures, their textures, the window icon and the
// theme's mapping onto Dear ImGui's style.
#include <gtest/gtest.h>

#include <imgui.h>

#include "launcher/gui/brand.hpp"
#include "launcher/gui/work/images.hpp"
#include "launcher/gui/theme.hpp"
#include "launcher/gui/window_entry.hpp"
#include "tests/gui/scene.hpp"

namespace quell::gui::test {
namespace {

// The pictures are compiled into the program, so this checks the embedded bytes themselves as well
// as the decoder.
TEST(BrandPicturesTest, DecodeAtTheirSizes) {
  const auto icon = decode_picture(icon_png());
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 512);
  EXPECT_EQ(icon->height, 512);
  const auto logo = decode_picture(logo_png());
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->width, 1346);
  EXPECT_EQ(logo->height, 193);
  // Both have a transparent ground: the corners show through.
  EXPECT_EQ(icon->rgba[3], 0);
  // Pixels are four bytes each, red, green, blue and alpha, so index 3 is the alpha of the first
  // pixel.
  EXPECT_EQ(logo->rgba[3], 0);
}

TEST(BrandPicturesTest, TheWindowGetsTheIcon) {
  const ui::WindowOptions o = window_options(LaunchOptions{});
  ASSERT_TRUE(o.icon);
  EXPECT_EQ(o.icon->width, 512);
  // The icon is handed over as raw pixels, four bytes each, which makes 1,048,576 bytes.
  EXPECT_EQ(o.icon->rgba.size(), 512u * 512u * 4u);
}

TEST(BrandPicturesTest, TexturesUploadAndBadBytesGiveNone) {
  Scene scene({64, 64});
  ASSERT_TRUE(scene);
  ui::Textures& textures = scene.ui().textures();
  auto logo = load_embedded_texture(textures, "logo", logo_png());
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->name, "logo");
  EXPECT_EQ(logo->width, 1346);
  EXPECT_EQ(logo->height, 193);
  // These bytes start like a PNG but break off inside its eight-byte signature. Decoding must fail
  // cleanly and give no texture.
  const unsigned char junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2};
  EXPECT_FALSE(load_embedded_texture(textures, "icon", junk));
  EXPECT_FALSE(load_embedded_texture(textures, "icon", {}));
  textures.release(*logo);
  // The count also covers the two failed loads: had either left a texture behind, releasing the
  // logo would not bring it to zero.
  EXPECT_EQ(textures.live(), 0u);
}

TEST(ThemeTest, TranslucentColoursReachImGuiAsStraightAlpha) {
  ImGuiStyle style;
  apply_style(style, launcher_style());
  // The hovered stroke is the accent 232,98,38 at 0.7, written premultiplied.
  const ImVec4 hovered = style.Colors[ImGuiCol_SeparatorHovered];
  // Premultiplied, the red would be 232 × 0.7, about 162, so reading 232 shows that the alpha was
  // divided out again. The tolerance of 1.5 allows for rounding in 8-bit channels, which the
  // division enlarges.
  EXPECT_NEAR(hovered.x * 255, 232, 1.5);
  EXPECT_NEAR(hovered.y * 255, 98, 1.5);
  EXPECT_NEAR(hovered.z * 255, 38, 1.5);
  // Alpha itself is not scaled: 0.7 × 255 = 178.5, stored as 179.
  EXPECT_NEAR(hovered.w * 255, 179, 0.5);
  const ImVec4 selection = style.Colors[ImGuiCol_TextSelectedBg];
  EXPECT_NEAR(selection.x * 255, 233, 1.5);
  EXPECT_NEAR(selection.w * 255, 140, 0.5);
  const ImVec4 text = style.Colors[ImGuiCol_Text];
  EXPECT_NEAR(text.x * 255, 238, 0.5);
  // For an opaque colour both forms are the same, so the alpha must be exactly 1.
  EXPECT_EQ(text.w, 1.0f);
  EXPECT_EQ(style.FrameRounding, 4);
  EXPECT_EQ(style.WindowRounding, 10);
  EXPECT_EQ(style.ItemSpacing.x, 8);
  EXPECT_EQ(style.ItemSpacing.y, 6);
  EXPECT_EQ(style.ScrollbarSize, 10);
}

}  // namespace
}  // namespace quell::gui::test
