// The texts over the home and article banners, and the worlds table's
// columns, measured with the window's fonts: whatever the manifest says,
// each text stays inside its box (cut to the rows that fit, with "…")
// and clear of the controls beside it.
#include "launcher/gui/pages/banner_blocks.hpp"

#include <gtest/gtest.h>

#include <string>

#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/pages/home_rules.hpp"
#include "launcher/gui/pages/worlds_page.hpp"
#include "tests/gui/scene.hpp"

namespace quell::gui::test {
namespace {

// The page areas of a 1280 × 760 and a 980 × 620 window.
const ui::Rect kWide{{92, 52}, {1280, 672}};
// Without the strips around them the areas measure 1188 × 620 and 888 × 480 points. The heights
// decide how tall a banner is and so how many rows of text fit.
const ui::Rect kNarrow{{92, 52}, {980, 532}};

// Long enough for three rows and more in every place below.
const std::string kHeadline =
    "The long road north through the salt marshes, the fens and the burnt mill";
const std::string kPitch =
    "Scavenge the flooded mills, rebuild the ferry, hold the bridge at Cinderholt through the "
    "winter storms, and carry lamp oil to every settlement that still keeps its lights on after "
    "the quell came down the valley. Members cross the county line into the Saltmarsh, build a "
    "Homestead on Tanner Lane and ride motorbikes past the horde.";
const std::string kTitle =
    "Convoys return to the salt road as the bridges at Cinderholt and Fenmarch open again";

bool inside(ui::Rect inner, ui::Rect outer) {
  // Edges that touch count as inside, so a text may end exactly on the border of its box.
  return inner.left() >= outer.left() && inner.right() <= outer.right() &&
         inner.top() >= outer.top() && inner.bottom() <= outer.bottom();
}

::testing::AssertionResult contains(const char*, const char*, ui::Rect outer, ui::Rect inner) {
  // EXPECT_PRED_FORMAT2 passes the source text of both arguments first, which is not used here.
  // The outer box comes before the inner one, the reverse of inside().
  if (inside(inner, outer)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << inner.left() << ", " << inner.top() << ")-(" << inner.right() << ", "
         << inner.bottom() << ") is not inside (" << outer.left() << ", " << outer.top() << ")-("
         << outer.right() << ", " << outer.bottom() << ")";
}

// A layout knows its size but not its place, so the box is built from the top-left corner the
// block reports.
ui::Rect placed(ui::Vec2 at, const ui::TextLayout& layout) {
  return ui::Rect::from_size(at, layout.size);
}

class BannerBlocks : public ::testing::Test {
 protected:
  // A fatal failure in SetUp skips the test body, so no test measures with a scene that could not
  // be created.
  void SetUp() override { ASSERT_TRUE(scene_); }
  // Runs `measure` in two frames, so that every size it asks for is baked
  // before the second one measures.
  template <class F>
  void measured(const F& measure) {
    // The callback runs twice and overwrites its result each time, so the caller is left with the
    // measurements of the second frame.
    for (int i = 0; i < 2; ++i) scene_.frame([&](ui::Ui& ui) { measure(ui.fonts()); });
  }
  // The scene supplies the fonts. Its size stays the same for the narrow cases, which differ only
  // in the page rectangle they pass.
  Scene scene_{{1280, 760}};
};

struct HomeCase {
  const char* name;
  ui::Rect page;
  bool featured;  // the featured panel beside the block (wide pages only)
};

TEST_F(BannerBlocks, HomeTextsStayInsideTheBannerAndAboveItsButtons) {
  // Starts from the built-in texts and replaces just the two under test, so the remaining fields
  // keep their normal values.
  BannerTexts texts = banner_texts(std::nullopt);
  texts.headline = kHeadline;
  texts.pitch = kPitch;
  for (const HomeCase& c : {HomeCase{"1280 with the featured panel", kWide, true},
                            HomeCase{"1280", kWide, false}, HomeCase{"980", kNarrow, false}}) {
    SCOPED_TRACE(c.name);
    // The banner starts at the page's top-left corner and spans its full width; its height follows
    // from the page's height.
    const ui::Rect banner =
        ui::Rect::from_size(c.page.min, {c.page.width(), banner_height(c.page.height())});
    // The same width goes into the layout and into the last check of the loop, which keeps the
    // news button clear of the panel.
    const float panel = featured_panel_width(c.page.width(), c.featured);
    HomeBannerBlock b;
    measured([&](ui::Fonts& fonts) { b = home_banner_block(fonts, c.page, banner, texts, panel); });
    const ui::Rect headline = placed(b.headline_at, b.headline);
    EXPECT_PRED_FORMAT2(contains, banner, headline);
    // Without a cut the test would prove little, since a text that fits anyway stays inside its
    // box whatever the layout does.
    EXPECT_TRUE(b.headline.elided) << "the headline needs more than its two rows";
    EXPECT_GE(b.headline.rows(), 1u);
    EXPECT_GE(headline.top(), b.pill.y + 18) << "below the version pill";
    // Fatal, because the pitch's place and layout are read next and mean something only when there
    // is a pitch.
    ASSERT_TRUE(b.has_pitch) << "these banners have room for some of the pitch";
    const ui::Rect pitch = placed(b.pitch_at, b.pitch);
    EXPECT_PRED_FORMAT2(contains, banner, pitch);
    EXPECT_TRUE(b.pitch.elided) << "the pitch needs more than the rows left to it";
    // From here the order runs downwards: headline, pitch, button. Each may touch the one above
    // but not overlap it.
    EXPECT_GE(pitch.top(), headline.bottom());
    EXPECT_GE(b.call_to_action.top(), pitch.bottom());
    EXPECT_PRED_FORMAT2(contains, banner, b.call_to_action);
    EXPECT_PRED_FORMAT2(contains, banner, b.all_news);
    EXPECT_LE(b.all_news.right(), c.page.right() - panel);
  }
}

TEST_F(BannerBlocks, TheBuiltInTextsAreNotCut) {
  for (const ui::Rect page : {kWide, kNarrow}) {
    const ui::Rect banner = ui::Rect::from_size(page.min, {page.width(), banner_height(page.height())});
    HomeBannerBlock b;
    measured([&](ui::Fonts& fonts) {
      // A panel width of 0 gives the texts the whole page width, even on the wide page.
      b = home_banner_block(fonts, page, banner, banner_texts(std::nullopt), 0);
    });
    EXPECT_FALSE(b.headline.elided);
    EXPECT_TRUE(b.has_pitch);
    EXPECT_FALSE(b.pitch.elided);
    // Kept to the banner's bottom: the buttons end 44 points above it.
    EXPECT_FLOAT_EQ(b.call_to_action.bottom(), banner.bottom() - 44);
  }
}

TEST_F(BannerBlocks, TheArticleTitleStaysBelowBackToNews) {
  for (const ui::Rect page : {kWide, kNarrow}) {
    SCOPED_TRACE(page.width());
    // The wide page gives 0.55 × 620 = 341 and the narrow one 0.55 × 480 = 264, both within the
    // limits, so neither height is clamped.
    const float height = std::clamp(0.55f * page.height(), 260.0f, 380.0f);
    const ui::Rect banner = ui::Rect::from_size(page.min, {page.width(), height});
    ArticleHead h;
    measured([&](ui::Fonts& fonts) { h = article_head(fonts, page, banner, kTitle); });
    const ui::Rect title = placed(h.title_at, h.title);
    EXPECT_PRED_FORMAT2(contains, banner, title);
    EXPECT_GE(h.tag.y, h.back.bottom()) << "the tag and date clear the button";
    // The title starts at least 20 points below the tag's y, which leaves a row for the tag and
    // date.
    EXPECT_LE(h.tag.y + 20, title.top());
    // The title is anchored at its bottom edge, 26 points above the banner's, so extra rows grow
    // upwards towards the tag and the back button.
    EXPECT_FLOAT_EQ(title.bottom(), banner.bottom() - 26);
    // Three rows fit the taller banner; the lower one has room for two.
    EXPECT_EQ(h.title.rows(), page.height() > 500 ? 3u : 2u);
    // The limit of 500 separates the two page heights: at 620 the title fits whole in three rows,
    // at 480 it is cut to two.
    EXPECT_EQ(h.title.elided, page.height() < 500);
  }
  // A short title keeps its place on the banner's bottom, uncut.
  ArticleHead h;
  // 264 is the height worked out above for the narrow page, so the short title is tried in the
  // tighter banner.
  const ui::Rect banner = ui::Rect::from_size(kNarrow.min, {kNarrow.width(), 264});
  measured([&](ui::Fonts& fonts) { h = article_head(fonts, kNarrow, banner, "Fair"); });
  EXPECT_FALSE(h.title.elided);
  EXPECT_EQ(h.title.rows(), 1u);
}

TEST_F(BannerBlocks, AWorldsTextEndsBeforeTheNextColumn) {
  const std::string long_text(200, 'w');
  // The first text is a single word of 200 letters with no place to break. The second can break at
  // its spaces; 14 characters are added until there are at least 200, which makes 15 repeats and
  // 210 characters. Cutting has to work for both.
  std::string words;
  while (words.size() < 200) words += "Raids at dusk ";
  for (const ui::Rect page : {kWide, kNarrow}) {
    SCOPED_TRACE(page.width());
    const auto check = [&](WorldColumn column, WorldColumn next, FontId font) {
      const WorldColumnPlace here = world_column_place(page, column);
      const WorldColumnPlace after = world_column_place(page, next);
      for (const std::string& text : {long_text, words}) {
        ui::TextLayout layout;
        measured([&](ui::Fonts& fonts) {
          // With one row allowed, text that is too wide has to be shortened instead of wrapping
          // onto a second line.
          layout = ui::layout_text(fonts, text, text_format(font, Palette::text),
                                   {.max_width = here.width, .max_rows = 1});
        });
        EXPECT_TRUE(layout.elided);
        // Strictly less, so the cut text may not even touch the start of the next column.
        EXPECT_LT(here.left + layout.size.x, after.left)
            << "column " << static_cast<int>(column) << " runs into the next";
      }
    };
    // Each column is measured with its own font, because letter widths decide where the text is
    // cut.
    check(WorldColumn::World, WorldColumn::Location, strong(16.5f));
    check(WorldColumn::Location, WorldColumn::Activity, body(14.5f));
    check(WorldColumn::Activity, WorldColumn::Players, body(14.5f));
  }
}

}  // namespace
}  // namespace quell::gui::test
