/*
 * Checks the decisions behind the shared widgets without drawing them: which colours and texts
 * they get, which part of a picture shows, and what a change of page closes. Colours, texts and
 * geometry come from functions that are given plain values, so their tests compare results alone.
 * The page tests differ, as show_page changes state: a small fixture owns that state, lends it to
 * each call and is read afterwards. Limits are tested on both sides, so moving one by a single
 * step fails here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "launcher/gui/chrome/badges.hpp"
#include "launcher/gui/chrome/buttons.hpp"
#include "launcher/gui/chrome/page_switch.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "tests/gui/world_states.hpp"

namespace quell::gui {
namespace {

// One row of the button table: h is the hover amount, normally 0 to 1, and expected holds the
// colours for that style and state.
struct ButtonCase {
  ButtonStyle style;
  bool enabled;
  float h;
  ButtonColors expected;
};

TEST(ButtonColors, FollowStyleStateAndHover) {
  const ButtonCase cases[] = {
      {ButtonStyle::Primary, true, 0, {Palette::accent, Palette::hot, rgb(24, 12, 6)}},
      {ButtonStyle::Primary, true, 0.5f, {rgb(239, 107, 46), rgb(255, 149, 92), rgb(24, 12, 6)}},
      {ButtonStyle::Primary, true, 1, {rgb(246, 116, 54), rgb(255, 170, 120), rgb(24, 12, 6)}},
      {ButtonStyle::Member, true, 0, {Palette::warn, Palette::pale_gold, rgb(34, 22, 6)}},
      {ButtonStyle::Member, true, 1, {rgb(237, 192, 96), Palette::pale_gold, rgb(34, 22, 6)}},
      {ButtonStyle::Secondary, true, 0, {{22, 20, 18, 140}, Palette::edge, Palette::muted}},
      {ButtonStyle::Secondary, true, 1, {Palette::line, Palette::accent, Palette::text}},
      {ButtonStyle::Quiet, true, 0, {rgb(31, 28, 25), Palette::edge, Palette::muted}},
      {ButtonStyle::Quiet, true, 0.5f, {rgb(38, 34, 30), rgb(78, 69, 60), rgb(217, 208, 195)}},
      {ButtonStyle::Quiet, true, 1, {rgb(44, 39, 34), rgb(90, 80, 70), Palette::text}},
      // A hover value past 1 is clamped where the table says Q.
      {ButtonStyle::Quiet, true, 3, {rgb(44, 39, 34), rgb(90, 80, 70), Palette::text}},
      // Disabled: the gold look for Member, the grey one for the rest, at any hover.
      {ButtonStyle::Member, false, 1, {{26, 17, 5, 41}, {78, 59, 23, 89}, {167, 126, 50, 191}}},
      {ButtonStyle::Primary, false, 1, {rgb(34, 31, 28), Palette::line, Palette::dim}},
      {ButtonStyle::Secondary, false, 0, {rgb(34, 31, 28), Palette::line, Palette::dim}},
      {ButtonStyle::Quiet, false, 0, {rgb(34, 31, 28), Palette::line, Palette::dim}},
  };
  // The halfway rows check the blending as well as its ends: Primary's first colour has red 232 at
  // hover 0 and 246 at hover 1, so 0.5 must give 239.
  for (const auto& c : cases) {
    EXPECT_EQ(button_colors(c.style, c.enabled, c.h), c.expected)
        << static_cast<int>(c.style) << " enabled " << c.enabled << " h " << c.h;
  }
}

TEST(Avatar, InitialsFromTheFirstTwoPieces) {
  // Names are split at spaces, underscores and hyphens, and empty pieces are skipped, so leading
  // or doubled separators do no harm. Upper-casing may lengthen a letter: the single piece in the
  // ß row gives SS. With no piece left the result is a question mark.
  const std::pair<const char*, const char*> cases[] = {
      {"", "?"},          {"--", "?"},           {" _- ", "?"}, {"sam_ray-lee", "SR"},
      {"Brannoc", "B"},   {"  wyn  oak ", "WO"}, {"ærin", "Æ"}, {"ßo", "SS"},
      {"жанна-ли", "ЖЛ"}, {"a b c", "AB"},
  };
  for (const auto& [name, initials] : cases) EXPECT_EQ(avatar_initials(name), initials) << name;
}

TEST(Avatar, ColourComesFromACaseBlindHash) {
  EXPECT_EQ(avatar_color_index(""), 1u);
  EXPECT_EQ(avatar_color("", false), Palette::steel);
  // Indexes are pinned as numbers because another hash could be just as blind to case and still
  // give names other colours. A name made of separators, which has no initials, gets a colour too.
  EXPECT_EQ(avatar_color_index("sam"), 4u);
  EXPECT_EQ(avatar_color_index("SAM"), avatar_color_index("sam"));
  EXPECT_EQ(avatar_color("sam", false), rgb(176, 112, 196));
  EXPECT_EQ(avatar_color_index("Brannoc"), 0u);
  EXPECT_EQ(avatar_color_index("sam_ray-lee"), 2u);
  EXPECT_EQ(avatar_color_index("--"), 1u);
  // Dimmed: mixed 70 % of the way towards dim.
  EXPECT_EQ(avatar_color("Brannoc", true), rgb(140, 95, 70));
}

TEST(WorldStatusLine, SaysStateLatencyBandAndSuffix) {
  struct Case {
    WorldStatus status;
    const char* suffix;
    Color color;
    const char* text;
  };
  // The latency bands include their upper ends: 80 ms is still good and 81 is not, 160 is still a
  // warning and 161 is bad. The suffix is trimmed first, and one that is blank adds no separator,
  // so the line never ends in a dot.
  const Case cases[] = {
      {test::checking(), "", Palette::dim, "Checking..."},
      {test::offline(), " EU ", Palette::bad, "Offline  \u00b7  EU"},
      {test::offline(), "   ", Palette::bad, "Offline"},
      {test::online(1, 2000, 12), "", Palette::good, "1 players  \u00b7  12 ms"},
      {test::online(1203, 2000, 80), "", Palette::good, "1,203 players  \u00b7  80 ms"},
      {test::online(5, 2000, 81), "", Palette::warn, "5 players  \u00b7  81 ms"},
      {test::online(5, 2000, 160), "US", Palette::warn, "5 players  \u00b7  160 ms  \u00b7  US"},
      {test::online(5, 2000, 161), "", Palette::bad, "5 players  \u00b7  161 ms"},
  };
  for (const auto& c : cases) {
    const auto [color, text] = world_status_line(c.suffix, c.status);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(color, c.color) << c.text;
  }
}

TEST(CoverUv, CropsTheLongerSideAroundTheAlignment) {
  // The calls below give picture size, rect size, zoom, then the alignment across and down. To
  // cover 50 x 50, a 400 x 100 picture shrinks to 200 x 50, so 50 / 200 = 0.25 of its columns
  // show; alignment 1 puts them at 0.75 to 1.
  auto expect_rect = [](Rect got, Rect want) {
    EXPECT_NEAR(got.min.x, want.min.x, 1e-6);
    EXPECT_NEAR(got.min.y, want.min.y, 1e-6);
    EXPECT_NEAR(got.max.x, want.max.x, 1e-6);
    EXPECT_NEAR(got.max.y, want.max.y, 1e-6);
  };
  // A square picture in a 2:1 rect shows rows 0.25..0.75 and every column.
  expect_rect(cover_uv(100, 100, 200, 100, 1, 0.5f, 0.5f), {{0, 0.25f}, {1, 0.75f}});
  // Zoom 2 halves both spans around the same alignment; zoom below 1 acts as 1.
  expect_rect(cover_uv(100, 100, 200, 100, 2, 0.5f, 0.5f), {{0.25f, 0.375f}, {0.75f, 0.625f}});
  expect_rect(cover_uv(100, 100, 200, 100, 0.3f, 0.5f, 0.5f), {{0, 0.25f}, {1, 0.75f}});
  // A wide picture in a square rect: the columns are cropped, aligned left and right.
  expect_rect(cover_uv(400, 100, 50, 50, 1, 0, 0.5f), {{0, 0}, {0.25f, 1}});
  expect_rect(cover_uv(400, 100, 50, 50, 1, 1, 0.5f), {{0.75f, 0}, {1, 1}});
  expect_rect(cover_uv(400, 100, 50, 50, 1, 7, -3), {{0.75f, 0}, {1, 1}});  // clamped
  // Equal aspects crop nothing; an empty picture or rect is shown whole.
  expect_rect(cover_uv(1600, 702, 800, 351, 1, 0.5f, 0.5f), {{0, 0}, {1, 1}});
  expect_rect(cover_uv(0, 0, 200, 100, 1, 0.5f, 0.5f), {{0, 0}, {1, 1}});
  expect_rect(cover_uv(100, 100, 0, 100, 1, 0.5f, 0.5f), {{0, 0}, {1, 1}});
}

TEST(Placeholder, StripesStandStillOrRepeatEvery22Over30Seconds) {
  EXPECT_EQ(stripe_offset(false, 0), 0);
  EXPECT_EQ(stripe_offset(false, 12.34f), 0);
  // The stripes move 30 points a second and wrap at 22, so half a second gives 15.
  EXPECT_NEAR(stripe_offset(true, 0.5f), 15, 1e-4);
  const float period = 22.0f / 30.0f;
  // These times give offsets of 3, 9 and 7, well away from the wrap. Close to it, rounding could
  // turn one side into 0 and the other into nearly 22, and the comparison would fail for no
  // reason.
  for (float t : {0.1f, 0.3f, 1.7f}) {
    EXPECT_NEAR(stripe_offset(true, t), stripe_offset(true, t + period), 1e-3) << t;
  }
}

TEST(Glow, RingsFadeOutwards) {
  // f = (1 - i/7) * strength * 0.22; the colour's own alpha is ignored.
  EXPECT_EQ(glow_ring_fill(Palette::accent, 1, 1), (Color{44, 18, 7, 48}));
  // Halving the colour halves its red, green and blue, but alpha stays 48, since it comes from f
  // alone: 6/7 * 0.22 * 255 is about 48.1.
  EXPECT_EQ(glow_ring_fill(Palette::accent.scaled(0.5f), 1, 1), (Color{22, 9, 4, 48}));
  EXPECT_EQ(glow_ring_fill(Palette::accent, 0.25f, 6), (Color{2, 1, 0, 2}));
  // A strength this large takes f far past 1; it is clamped, which leaves the full colour.
  EXPECT_EQ(glow_ring_fill(Palette::accent, 100, 1), (Color{232, 98, 38, 255}));
}

// Owns the state that show_page changes. Both menus start open so that a test can see them close.
// The fields are passed by position, and several neighbours are bools, so swapping two would still
// compile and test the wrong rule.
struct SwitchFixture {
  Page page = Page::Home;
  std::optional<std::size_t> article;
  bool world_menu = true, characters = true, sign_in = false;
  bool busy = false, saved = true;
  void show(Page target) {
    show_page({page, article, world_menu, characters, sign_in, busy, saved}, target);
  }
};

TEST(ShowPage, SwitchesClosesTheArticleAndTheMenus) {
  SwitchFixture app;
  app.page = Page::News;
  app.article = 3;
  app.show(Page::News);  // the same page with an article open: back to the list
  EXPECT_EQ(app.page, Page::News);
  EXPECT_FALSE(app.article);
  EXPECT_FALSE(app.world_menu);
  EXPECT_FALSE(app.characters);

  // Moving to another page drops the open article too, not just a second press on the same tab.
  app.article = 1;
  app.show(Page::Worlds);
  EXPECT_EQ(app.page, Page::Worlds);
  EXPECT_FALSE(app.article);
}

TEST(ShowPage, HomeClosesTheSignInScreenOnlyWhenSafe) {
  struct Case {
    bool saved, busy, closes;
  };
  for (const Case c :
       {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
    // A new fixture for each row, already on Home: closing the sign-in screen therefore doesn't
    // depend on the page changing.
    SwitchFixture app;
    app.sign_in = true;
    app.saved = c.saved;
    app.busy = c.busy;
    app.show(Page::Home);
    EXPECT_EQ(app.sign_in, !c.closes) << c.saved << c.busy;
  }
  SwitchFixture other;
  other.sign_in = true;
  other.show(Page::News);  // only Home closes it
  EXPECT_TRUE(other.sign_in);
  EXPECT_EQ(other.page, Page::News);
}

}  // namespace
}  // namespace quell::gui
