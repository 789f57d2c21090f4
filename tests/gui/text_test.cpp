// Text through the adapter: families baked on first use, letter spacing,
// wrapping, row limits with the ellipsis, painting and repainting, and
// upper-casing.
#include <gtest/gtest.h>

#include <imgui.h>
#include <span>

#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/toolkit/icons.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"
#include "launcher/gui/toolkit/upper_case.hpp"
#include "tests/gui/scene.hpp"

namespace quell::gui::test {
namespace {

using ui::Family;
using ui::FontId;
using ui::TextFormat;

TextFormat format(Family family, float size, float spacing = 0) {
  TextFormat f;
  f.font = {family, size};
  f.letter_spacing = spacing;
  return f;
}

class TextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scene_ = new Scene({400, 300}); }
  static void TearDownTestSuite() {
    delete scene_;
    scene_ = nullptr;
  }
  // Lays out inside a frame, so that missing sizes and glyphs get baked
  // (the frame is drawn again after baking).
  ui::TextLayout layout(std::string_view text, const TextFormat& f, ui::Wrap wrap = {}) {
    ui::TextLayout out;
    scene_->frame([&](ui::Ui& ui) { out = ui::layout_text(ui.fonts(), text, f, wrap); });
    return out;
  }
  static Scene* scene_;
};
Scene* TextTest::scene_ = nullptr;

TEST_F(TextTest, EveryFamilyIsBakedAtTheSizeAsked) {
  const FontId ids[] = {{Family::Proportional, 16.5f}, {Family::Strong, 13.5f}, {Family::Cond, 10.925f},
                        {Family::Display, 70}, {Family::Icons, 26}, {Family::Monospace, 14}};
  for (FontId id : ids) {
    const ui::TextLayout l = layout(id.family == Family::Icons ? "\uEB20" : "Ag", format(id.family, id.size));
    ImFont* font = scene_->ui().fonts().font(id);
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->FontSize, id.size) << "family " << static_cast<int>(id.family);
    EXPECT_FLOAT_EQ(l.size.y, id.size) << "one row is as tall as the size";
  }
  EXPECT_FALSE(scene_->ui().fonts().needs_rebuild());
}

TEST_F(TextTest, LetterSpacingAddsBetweenGlyphsOnly) {
  const std::string_view word = "QUELLMOOR";
  const float plain = layout(word, format(Family::Cond, 16)).size.x;
  const float spaced = layout(word, format(Family::Cond, 16, 2.5f)).size.x;
  EXPECT_NEAR(spaced - plain, (word.size() - 1) * 2.5f, 0.01f);
  EXPECT_FLOAT_EQ(layout("Q", format(Family::Cond, 16, 2.5f)).size.x, layout("Q", format(Family::Cond, 16)).size.x);
}

TEST_F(TextTest, WrapsAtSpacesAndSplitsOnlyOverlongWords) {
  const TextFormat f = format(Family::Proportional, 15);
  const float word = layout("launcher", f).size.x;
  ui::TextLayout l = layout("launcher launcher launcher", f, {word * 2.2f, 0});
  EXPECT_EQ(l.rows(), 2u);
  EXPECT_LE(l.size.x, word * 2.2f + 0.01f);
  EXPECT_NEAR(l.row_widths[1], word, 0.01f) << "the break swallows the space";
  EXPECT_FLOAT_EQ(l.size.y, 30);
  ui::TextLayout split = layout("launcher", f, {word / 2, 0});
  EXPECT_GE(split.rows(), 2u);
  for (float w : split.row_widths) EXPECT_LE(w, word / 2 + 0.01f);
  EXPECT_EQ(layout("one\ntwo\n\nfour", f).rows(), 4u);
}

TEST_F(TextTest, RowLimitEndsInTheEllipsis) {
  const TextFormat f = format(Family::Proportional, 14);
  const std::string_view text = "Sign in once and the launcher remembers your character, then pick a world";
  ui::TextLayout l = layout(text, f, {150, 2});
  ASSERT_EQ(l.rows(), 2u);
  EXPECT_TRUE(l.elided);
  EXPECT_LE(l.size.x, 150.01f);
  const ui::TextLayout dots = layout("\u2026", f);
  ASSERT_FALSE(dots.glyphs.empty());
  ASSERT_FALSE(l.glyphs.empty());
  EXPECT_EQ(l.glyphs.back().uv0, dots.glyphs.back().uv0) << "the last glyph is the ellipsis";

  ui::TextLayout fits = layout("short", f, {150, 1});
  EXPECT_FALSE(fits.elided);
  // One row of a long word: as much of it as fits, then the ellipsis.
  ui::TextLayout cut = layout("Brackwaterbrackwaterbrackwater", f, {80, 1});
  EXPECT_EQ(cut.rows(), 1u);
  EXPECT_TRUE(cut.elided);
  EXPECT_GT(cut.size.x, 60);
  EXPECT_LE(cut.size.x, 80.01f);
}

// Text from outside can carry long runs of zero-width marks (combining
// accents stacked on one letter). When such a run sits where a row limit
// cuts the text, the marks come off one by one before the ellipsis fits:
// that must stay one pass over the row, not a new measure per mark.
TEST_F(TextTest, ARunOfZeroWidthMarksAtTheCutIsElidedInOnePass) {
  const TextFormat f = format(Family::Proportional, 15);
  const float letter = layout("W", f).size.x;
  const float dots = layout("\u2026", f).size.x;
  ASSERT_LT(dots, 2 * letter);
  std::string marks;
  for (int i = 0; i < 100'000; ++i) marks += "\u0301";
  ASSERT_FLOAT_EQ(layout("W" + marks.substr(0, 20), f).size.x, letter) << "the marks take no room";
  // Five letters fit, five and the ellipsis do not, a sixth overflows.
  const float width = 5 * letter + dots / 2;
  const ui::TextLayout l = layout("WWWWW" + marks + "W and more", f, {width, 1});
  EXPECT_EQ(l.rows(), 1u);
  EXPECT_TRUE(l.elided);
  EXPECT_LE(l.size.x, width + 0.01f);
  ASSERT_EQ(l.glyphs.size(), 5u) << "four letters and the ellipsis";
  EXPECT_EQ(l.glyphs.back().uv0, layout("\u2026", f).glyphs.back().uv0);
}

TEST_F(TextTest, SectionsShareRowsAndCentreWhenAsked) {
  TextFormat icon = format(Family::Icons, 17);
  icon.valign = ui::VAlign::Center;
  TextFormat label = format(Family::Cond, 15, 1);
  label.valign = ui::VAlign::Center;
  ui::TextLayout l;
  const ui::TextSection sections[] = {{"\uEA1F", icon}, {" ", format(Family::Cond, 15)}, {"PLAY", label}};
  for (int i = 0; i < 2; ++i) scene_->frame([&](ui::Ui& ui) { l = ui::layout_text(ui.fonts(), sections); });
  EXPECT_EQ(l.rows(), 1u);
  EXPECT_FLOAT_EQ(l.size.y, 17);
  ASSERT_GE(l.glyphs.size(), 5u);
  EXPECT_EQ(l.glyphs[0].section, 0);
  EXPECT_EQ(l.glyphs.back().section, 2);
  TextFormat tall = format(Family::Proportional, 16.5f);
  tall.line_height = 24;
  EXPECT_FLOAT_EQ(layout("one\ntwo", tall).size.y, 48);
}

TEST_F(TextTest, PaintedTextCanBeRepaintedInAnotherColour) {
  TextFormat f = format(Family::Display, 40, 2);
  f.color = ui::Color::rgb(255, 0, 0);
  auto frame = scene_->paint([&](ui::Ui& ui) {
    const ui::TextLayout l = ui::layout_text(ui.fonts(), "HI", f);
    ui.painter().text({10, 10}, l);
    ui.painter().text({10, 110}, l, ui::Color::rgb(0, 0, 255));
  });
  int red = 0, blue = 0, outside = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      Pixel p = pixel(frame, x, y);
      if (p.a < 200) continue;
      if (y < 100 && p.r > 200 && p.b == 0) ++red;
      else if (y >= 100 && y < 200 && p.b > 200 && p.r == 0) ++blue;
      else ++outside;
    }
  EXPECT_GT(red, 100);
  EXPECT_EQ(red, blue) << "the same glyphs in the other colour";
  EXPECT_EQ(outside, 0);
}

TEST_F(TextTest, ControlCharactersDoNotSpoilTheAtlas) {
  const std::string text("a\0b\x05" "c\x1a\x7f\tz", 9);
  const ui::TextLayout l = layout(text, format(Family::Cond, 21));
  EXPECT_EQ(l.glyphs.size(), 4u) << "a, b, c, z and nothing for the controls";
  const ui::TextLayout after = layout("Quellmoor", format(Family::Strong, 23));
  EXPECT_EQ(after.glyphs.size(), 9u);
  EXPECT_TRUE(scene_->ui().fonts().font({Family::Strong, 23})->IsLoaded());
}

TEST_F(TextTest, IconsAreBakedOnFirstUse) {
  auto frame = scene_->paint([&](ui::Ui& ui) {
    TextFormat f = format(Family::Icons, 30);
    ui.painter().text({10, 10}, ui::layout_text(ui.fonts(), "\uEA06", f));
  });
  int lit = 0;
  for (int y = 10; y < 40; ++y)
    for (int x = 10; x < 40; ++x) lit += pixel(frame, x, y).a > 128;
  EXPECT_GT(lit, 20);
}

// The solid star exists only in the filled icon font, which follows the
// outline icons in every family's chain.
TEST_F(TextTest, FilledIconsHaveGlyphsOfTheirOwn) {
  for (Family family : {Family::Icons, Family::Cond}) {
    layout("\uF6A6\uEB54", format(family, 20));
    ui::Fonts& fonts = scene_->ui().fonts();
    ImFont* font = fonts.font({family, 20});
    ASSERT_NE(font, nullptr);
    // Not the stand-in glyph (which may be any of the font's own).
    EXPECT_EQ(fonts.glyph(font, 0xF6A6)->Codepoint, 0xF6A6u) << static_cast<int>(family);
    EXPECT_EQ(fonts.glyph(font, 0xEB54)->Codepoint, 0xEB54u) << static_cast<int>(family);
  }
}

constexpr Family ALL_FAMILIES[] = {Family::Proportional, Family::Strong, Family::Cond,
                                   Family::Display,      Family::Icons,  Family::Monospace};

// Characters that ordinary text carries without meaning them to be seen:
// the emoji-style selector after a heart or crossed swords, the text-style
// one, zero-width spaces and joiners, direction marks, embeddings and
// isolates, the word joiner and the byte order mark.
TEST_F(TextTest, InvisibleCharactersDrawNothingInEveryFamily) {
  std::vector<char32_t> invisible = {0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x2060, 0xFEFF};
  for (char32_t c = 0xFE00; c <= 0xFE0F; ++c) invisible.push_back(c);
  for (char32_t c = 0x202A; c <= 0x202E; ++c) invisible.push_back(c);
  for (char32_t c = 0x2066; c <= 0x2069; ++c) invisible.push_back(c);
  for (Family family : ALL_FAMILIES) {
    const TextFormat f = format(family, 17, 1.5f);
    std::vector<std::pair<char32_t, ui::TextLayout>> laid;
    ui::TextLayout plain;
    scene_->frame([&](ui::Ui& ui) {
      laid.clear();
      plain = ui::layout_text(ui.fonts(), "A\uEB20B", f);
      for (char32_t cp : invisible)
        laid.emplace_back(
            cp,
            ui::layout_text(ui.fonts(), "A" + glyph_text(cp) + "\uEB20" + glyph_text(cp) + "B", f));
    });
    ui::Fonts& fonts = scene_->ui().fonts();
    ImFont* font = fonts.font(f.font);
    ASSERT_NE(font, nullptr);
    for (const auto& [cp, l] : laid) {
      SCOPED_TRACE(testing::Message() << "family " << static_cast<int>(family) << ", U+" << std::hex
                                      << static_cast<unsigned>(cp));
      EXPECT_EQ(l.glyphs.size(), plain.glyphs.size()) << "no mark";
      EXPECT_FLOAT_EQ(l.size.x, plain.size.x) << "no width, no letter spacing";
      EXPECT_EQ(fonts.glyph(font, cp), nullptr) << "no glyph, from the icon font or any other";
      // The toolkit's own text edits draw from the atlas: an empty glyph there.
      const ImFontGlyph* own = font->FindGlyphNoFallback(static_cast<ImWchar>(cp));
      ASSERT_NE(own, nullptr);
      EXPECT_FALSE(own->Visible);
      EXPECT_EQ(own->AdvanceX, 0.0f);
    }
  }
  EXPECT_FALSE(scene_->ui().fonts().needs_rebuild()) << "nothing left to bake for them";
}

// A character that no text font holds shows the font's one replacement mark,
// also where the icon font has a glyph at that code point that the
// launcher does not draw as an icon: in the private-use area, and past it
// over CJK compatibility ideographs, presentation and full-width forms.
TEST_F(TextTest, CharactersNoFontHoldsShowOneReplacementMark) {
  const char32_t missing[] = {0x4E2D, 0xEA07, 0xF900, 0xFB50, 0xFF01, 0xFFFD, 0x1F600};
  for (Family family : ALL_FAMILIES) {
    if (family == Family::Icons) continue;  // icons only: no text there
    const TextFormat f = format(family, 19);
    for (char32_t cp : missing) {
      SCOPED_TRACE(testing::Message() << "family " << static_cast<int>(family) << ", U+" << std::hex
                                      << static_cast<unsigned>(cp));
      const ui::TextLayout l = layout("A" + glyph_text(cp) + "B", f);
      ui::Fonts& fonts = scene_->ui().fonts();
      ImFont* font = fonts.font(f.font);
      ASSERT_EQ(l.glyphs.size(), 3u) << "one mark";
      const ImFontGlyph* g = fonts.glyph(font, cp);
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g, font->FallbackGlyph);
      EXPECT_FALSE(ui::icon_code_point(g->Codepoint)) << "not an icon";
      EXPECT_EQ(l.glyphs[1].uv0, layout(glyph_text(font->FallbackChar), f).glyphs.at(0).uv0);
    }
  }
}

// Every icon the screens draw (the one list they name their icons from),
// in the icon family and inline in text.
TEST_F(TextTest, TheLaunchersIconsStillDraw) {
  const std::span<const char32_t> icons = ui::ALL_ICONS;
  std::string all;
  for (char32_t cp : icons) all += glyph_text(cp);
  for (Family family : {Family::Icons, Family::Proportional, Family::Display}) {
    const TextFormat f = format(family, 18);
    const ui::TextLayout l = layout(all, f);
    EXPECT_EQ(l.glyphs.size(), icons.size());
    ui::Fonts& fonts = scene_->ui().fonts();
    ImFont* font = fonts.font(f.font);
    for (char32_t cp : icons) {
      const ImFontGlyph* g = fonts.glyph(font, cp);
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->Codepoint, cp) << "family " << static_cast<int>(family) << ", U+" << std::hex
                                  << static_cast<unsigned>(cp);
      EXPECT_TRUE(g->Visible);
    }
  }
}

TEST(UpperCaseTest, FollowsTheUnicodeRules) {
  EXPECT_EQ(ui::to_upper("brackwater"), "BRACKWATER");
  EXPECT_EQ(ui::to_upper("straße"), "STRASSE");
  EXPECT_EQ(ui::to_upper("éclair ǆ"), "ÉCLAIR Ǆ");
  EXPECT_EQ(ui::to_upper("привет"), "ПРИВЕТ");
  EXPECT_EQ(ui::to_upper(""), "");
  EXPECT_EQ(ui::to_upper("a\xff"), "A\xEF\xBF\xBD");
}

TEST(UpperCaseTest, LowerCaseAndFirstLetter) {
  EXPECT_EQ(ui::to_lower("YouTube ÉCOLE İ"), "youtube école i\u0307");
  EXPECT_EQ(ui::upper_first("ßtadt"), "SStadt");
  EXPECT_EQ(ui::upper_first("élan Vital"), "Élan Vital");
  EXPECT_EQ(ui::upper_first(""), "");
  EXPECT_EQ(ui::upper_first("\xff abc"), "\xff abc") << "not UTF-8: unchanged";
}

TEST(Utf8Test, InvalidBytesBecomeReplacementCharacters) {
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC0\xAF\xED\xA0\x80\xE2";
  std::vector<char32_t> cps;
  for (std::size_t pos = 0; pos < s.size();) cps.push_back(ui::next_code_point(s, pos));
  // One replacement per broken sequence: overlong, surrogate, truncated.
  const std::vector<char32_t> want = {'a', 0xE9, 0x20AC, 0x1F600, 0xFFFD, 0xFFFD, 0xFFFD};
  EXPECT_EQ(cps, want);
}

}  // namespace
}  // namespace quell::gui::test
