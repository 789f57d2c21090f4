/*
 * Measures a banner's texts at their largest allowed row count, lays them out again with fewer
 * rows if the banner is too low, and then places everything from the sizes measured. Both public
 * functions only return layouts and positions: they paint nothing and keep nothing between calls,
 * so a caller runs them first and paints from the result. In the home block the headline is
 * settled before the pitch, since the pitch gets what the measured headline leaves. The article's
 * title is placed upwards from the banner's bottom, with the tag following its top.
 */
#include "launcher/gui/pages/banner_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/toolkit/upper_case.hpp"

namespace quell::gui {
namespace {

// Home banner.
constexpr float kBlockLeft = 44;
constexpr float kBlockTop = 28;      // the highest the block goes
constexpr float kBlockBottom = 44;   // where it sits when it has room
constexpr float kBlockFloor = 16;    // the lowest it goes
constexpr float kHeadlineBelowPill = 30;
constexpr float kPitchBelowHeadline = 8;
constexpr float kButtonsBelowPitch = 22;
constexpr float kButtonsBelowHeadline = 20;
constexpr float kHomeTextMax = 600;
constexpr ui::Vec2 kCallToAction{230, 46};
constexpr ui::Vec2 kAllNews{150, 46};
constexpr float kButtonGap = 12;
constexpr float kPitchLine = 24;
constexpr std::uint32_t kHeadlineRows = 2;
constexpr std::uint32_t kPitchRows = 3;

// Article banner.
constexpr float kArticleInset = 36;
constexpr float kArticleTextLeft = 40;
constexpr float kArticleTextMax = 780;
constexpr ui::Vec2 kBackSize{150, 36};
constexpr float kBackTop = 22;
constexpr float kTitleAboveBottom = 26;
constexpr float kTagAboveTitle = 34;
constexpr float kTagBelowBack = 8;
constexpr float kTitleSize = 56;
constexpr std::uint32_t kTitleRows = 3;

// How many rows of `row` points fit in `room`, from 0 to `most`.
std::uint32_t rows_in(float room, float row, std::uint32_t most) {
  // Returning here also keeps a negative room away from the conversion to unsigned below, which
  // has no defined result for it.
  if (room < row) return 0;
  return std::min(most, static_cast<std::uint32_t>(std::floor(room / row)));
}

ui::TextLayout headline_layout(ui::Fonts& fonts, const std::string& text, float size, float width,
                               std::uint32_t rows) {
  return ui::layout_text(fonts, text, text_format(display(size), Palette::text, 1.5f),
                         {.max_width = width, .max_rows = rows});
}

ui::TextLayout pitch_layout(ui::Fonts& fonts, std::string_view text, float width,
                            std::uint32_t rows) {
  // The line height is set to kPitchLine because home_banner_block counts the rows that fit in
  // steps of that same number.
  ui::TextFormat format = text_format(body(16.5f), Palette::muted);
  format.line_height = kPitchLine;
  return ui::layout_text(fonts, text, format, {.max_width = width, .max_rows = rows});
}

}  // namespace

HomeBannerBlock home_banner_block(ui::Fonts& fonts, ui::Rect page, ui::Rect banner,
                                  const BannerTexts& texts, float panel_width) {
  // The 72 is an inset of 36 on each side. With a panel of 330, a page 1000 wide gives 1000 - 72 -
  // 330 - 40 = 558, and one 1100 wide gives 658, cut to 600.
  const float tw = std::max(std::min(page.width() - 72 - panel_width - 40, kHomeTextMax), 10.0f);
  const float size = home_headline_size(tw);
  const std::string headline_text = ui::to_upper(texts.headline);
  HomeBannerBlock b;
  b.headline = headline_layout(fonts, headline_text, size, tw, kHeadlineRows);
  b.has_pitch = !texts.pitch.empty();
  if (b.has_pitch) b.pitch = pitch_layout(fonts, texts.pitch, tw, kPitchRows);

  // The room for the headline and the pitch between the highest and the
  // lowest the block may reach, besides the pill, the gaps and the buttons.
  const float fixed = kHeadlineBelowPill + kButtonsBelowHeadline + kCallToAction.y;
  // The fixed parts take 30 + 20 + 46 = 96, so a banner 300 high leaves 300 - 16 - 28 - 96 = 160.
  const float room = (banner.bottom() - kBlockFloor) - (banner.top() + kBlockTop) - fixed;
  // Rows are counted at the font size, and one row stays even when none fits.
  const std::uint32_t headline_rows = std::max(rows_in(room, size, kHeadlineRows), 1u);
  if (b.headline.rows() > headline_rows)
    b.headline = headline_layout(fonts, headline_text, size, tw, headline_rows);
  if (b.has_pitch) {
    // The room already lost the 20 under a lone headline, so that is given back and the two gaps
    // around a pitch are taken instead. A room of 160 and a headline 124 high leave 160 - 124 - 8
    // - 22 + 20 = 26, one pitch row.
    const float pitch_room = room - b.headline.size.y - kPitchBelowHeadline - kButtonsBelowPitch +
                             kButtonsBelowHeadline;
    const std::uint32_t pitch_rows = rows_in(pitch_room, kPitchLine, kPitchRows);
    if (pitch_rows == 0)
      b.has_pitch = false;
    else if (b.pitch.rows() > pitch_rows)
      b.pitch = pitch_layout(fonts, texts.pitch, tw, pitch_rows);
  }
  if (!b.has_pitch) b.pitch = {};

  const float pitch_part = b.has_pitch ? kPitchBelowHeadline + b.pitch.size.y + kButtonsBelowPitch
                                       : kButtonsBelowHeadline;
  // The block's height as it is kept to the banner's bottom: without a pitch
  // it counts 12 points less than the buttons reach.
  const float height = b.headline.size.y + 38 + (b.has_pitch ? b.pitch.size.y + 22 : 0) + 46;
  // With room to spare the buttons end 44 above the banner's bottom with a pitch and 32 without
  // one. In a low banner the top limit wins and the block is pushed down.
  const float y = std::max(banner.bottom() - kBlockBottom - height, banner.top() + kBlockTop);
  const float x = page.left() + kBlockLeft;
  b.pill = {x, y};
  b.headline_at = {x, y + kHeadlineBelowPill};
  b.pitch_at = {x, b.headline_at.y + b.headline.size.y + kPitchBelowHeadline};
  const float buttons = b.headline_at.y + b.headline.size.y + pitch_part;
  b.call_to_action = ui::Rect::from_size({x, buttons}, kCallToAction);
  b.all_news = ui::Rect::from_size({b.call_to_action.right() + kButtonGap, buttons}, kAllNews);
  return b;
}

ArticleHead article_head(ui::Fonts& fonts, ui::Rect page, ui::Rect banner, std::string_view title) {
  const float width = std::max(std::min(page.width() - 2 * kArticleInset, kArticleTextMax), 10.0f);
  const std::string text = ui::to_upper(title);
  const ui::TextFormat format = text_format(display(kTitleSize), Palette::text, 1.2f);
  ArticleHead h;
  h.back = ui::Rect::from_size({page.left() + kArticleInset, banner.top() + kBackTop}, kBackSize);
  h.title = ui::layout_text(fonts, text, format, {.max_width = width, .max_rows = kTitleRows});
  const float room =
      banner.bottom() - kTitleAboveBottom - (h.back.bottom() + kTagBelowBack + kTagAboveTitle);
  // A banner 260 high leaves 260 - 26 - 100 = 134, two rows of 56. From 294 up all three fit.
  const std::uint32_t rows = std::max(rows_in(room, kTitleSize, kTitleRows), 1u);
  if (h.title.rows() > rows)
    h.title = ui::layout_text(fonts, text, format, {.max_width = width, .max_rows = rows});
  h.title_at = {page.left() + kArticleTextLeft, banner.bottom() - kTitleAboveBottom - h.title.size.y};
  h.tag = {h.title_at.x, h.title_at.y - kTagAboveTitle};
  return h;
}

}  // namespace quell::gui
