// The News page: header, tag chips, the featured banner and the grid of
// cards. What comes from the list (tags, chips and their rows, the entries
// shown) is kept between frames, and only the chip rows and card rows in the
// scroll area's view are drawn: the others take their room as one block, so
// a list of a million costs what the visible cards cost.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "launcher/gui/app.hpp"
#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/pages/news_cards.hpp"
#include "launcher/gui/pages/news_list.hpp"
#include "launcher/gui/pages/news_page.hpp"
#include "launcher/gui/pages/page_bodies.hpp"
#include "launcher/gui/toolkit/equal_rows.hpp"
#include "launcher/gui/toolkit/upper_case.hpp"

namespace quell::gui {
namespace {

// The page's numbers.
constexpr float kInset = 36;
constexpr float kHeaderHeight = 128;
// Premultiplied means the channels already carry the alpha of 41, so none of them may be raised
// above 41 without raising the alpha too.
constexpr Color kHeaderGlow = Color::premultiplied(24, 8, 4, 41);
constexpr std::string_view kTitle = "NEWS";
constexpr std::string_view kSubtitle = "Updates, events and dispatches from the county.";

constexpr float kChipHoverSeconds = 0.12f;
constexpr Color kChipIdle = rgb(31, 28, 25);
constexpr Color kChipSelectedText = rgb(22, 14, 8);

constexpr float kEmptyHeight = 200;
constexpr char32_t kNewsIcon = Icons::news;

// On a narrower page the first entry gets no banner and is simply the first card of the grid.
constexpr float kBannerMinPage = 900;
// The banner itself is 284 tall: featured_banner leaves 6 above it and 10 below it in this row.
constexpr float kBannerRowHeight = 300;
constexpr float kBannerRadius = 12;
constexpr float kBannerHoverSeconds = 0.18f;
constexpr char32_t kArrowIcon = Icons::arrow_right;

constexpr float kGridGap = 18;
// One card (250) plus the gap (18), so cards stand as far apart down the page as across it. Change
// the three numbers together.
constexpr float kGridRowHeight = 268;
constexpr float kCardHeight = 250;
constexpr float kCardPicture = 138;
// Rows this close to the view are drawn too: the cards' shadows reach it.
constexpr float kShadowRoom = 40;

float unit(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

void header(ui::Area& area, Rect row) {
  const ui::Painter p = area.painter();
  p.vgradient(row, kHeaderGlow, ui::TRANSPARENT);
  // The line under the header is two gradients that meet at x5 with the same colour, so no seam
  // shows. On a row 1000 wide it brightens from 0 to 50 and has faded out at 500.
  const float x5 = row.left() + 0.05f * row.width();
  const float y = row.bottom() - 1;
  p.hgradient({{row.left(), y}, {x5, row.bottom()}}, ui::TRANSPARENT, Palette::accent.scaled(0.5f));
  p.hgradient({{x5, y}, {row.left() + 0.5f * row.width(), row.bottom()}},
              Palette::accent.scaled(0.5f), ui::TRANSPARENT);
  paint_text(area, kTitle, display(52), Palette::text, 1, row.left() + 36, row.top() + 28, 400, 2);
  paint_text(area, kSubtitle, body(15), Palette::subtle, 1, row.left() + 38, row.top() + 84,
             row.width() - 72, 0);
}

// Whether a chip's value is the filter ("ALL", none, is no filter).
bool chosen(const std::string* value, const std::optional<std::string>& filter) {
  return value ? filter == *value : !filter;
}

// Paints one chip and handles its click. The id comes from the text and not from the position, so
// the hover state stays with the chip when the rows wrap differently.
void chip(App& app, ui::Area& area, Rect rect, const std::string* value, std::string_view text) {
  const ui::Id id = ui::make_id("chip", text);
  const ui::Response r = area.interact(rect, id, ui::Sense::Click);
  const float a = area.ui().animate_bool(ui::with_salt(id, "hover"), r.hovered, kChipHoverSeconds);
  const Color c = value ? tag_color(*value) : Palette::accent;
  const ui::Painter p = area.painter();
  const Corners round = Corners::same(kChipHeight / 2);
  if (chosen(value, app.news_filter)) {
    p.rect_filled(rect, round, c);
    centered_text(area, rect, text, cond(13), kChipSelectedText);
  } else {
    // An idle chip has 60% of its fill and gains the rest as the hover animation runs from 0 to 1;
    // border and text colours move with it.
    p.rect_filled(rect, round, kChipIdle.scaled(unit(0.6f + 0.4f * a)));
    p.rect_stroke(rect, round, 1, mix(Palette::edge, c, unit(a)));
    centered_text(area, rect, text, cond(13), mix(Palette::muted, Palette::text, unit(a)));
  }
  if (r.hovered) area.ui().set_cursor(ui::Cursor::PointingHand);
  // The list for this frame was picked before the chips are drawn, so the new filter shows from
  // the next frame on. Clicking the selected chip sets the same filter again and does not clear
  // it.
  if (r.clicked) app.news_filter = value ? std::optional(*value) : std::nullopt;
}

// The chip rows in view (in the header, or in the room left after it).
void chips(App& app, ui::Area& area, Rect page, Rect header, const NewsListCache& list) {
  // Takes no room in the area: news_body adds the flow's space_after once the chips are placed.
  // The callback's index counts through the whole list, not within a row, as it looks up both the
  // value and the text.
  const ChipFlow& flow = list.flow;
  const ui::RowRange rows =
      ui::rows_in_view(chip_row_top(flow, header, 0), kChipHeight, kChipHeight + kChipGap,
                       flow.rows.size(), area.clip().top(), area.clip().bottom(), 0);
  place_chips(flow, list.chip_widths, page, header, rows.first, rows.end,
              [&](std::size_t i, Rect rect) {
                chip(app, area, rect, chip_value(list.tags, i), chip_text(list.tags, i));
              });
}

// Picture on the left 60%, text on the rest, all of it one click target. `index` is the entry's
// place in the full news list, not among the filtered ones, because open_news_item gets it
// together with the item.
void featured_banner(App& app, ui::Area& area, Rect row, const NewsItem& item, std::size_t index) {
  ui::Ui& ui = area.ui();
  const Rect banner{{row.left() + kInset, row.top() + 6}, {row.right() - kInset, row.bottom() - 10}};
  const ui::Id id = ui::make_id("news-banner", index);
  const ui::Response r = area.interact(banner, id, ui::Sense::Click);
  const float h = ui.animate_bool(ui::with_salt(id, "hover"), r.hovered, kBannerHoverSeconds);
  const ui::Painter p = area.painter();
  // Half the shorter side is the most a corner can round, so a very small banner gets a smaller
  // radius for its shadow.
  const float shadow_radius = std::min(kBannerRadius, std::min(banner.width(), banner.height()) / 2);
  p.shadow(banner, Corners::same(shadow_radius), {{0, 6}, 24, 0, Color::premultiplied(0, 0, 0, 130)});
  p.rect_filled(banner, Corners::same(kBannerRadius), Palette::placeholder);

  const Rect picture{banner.min, {banner.left() + 0.6f * banner.width(), banner.bottom()}};
  // The picture is rounded only where it shares corners with the banner, and hovering eases its
  // scale from 1 to 1.04.
  news_card_image(app.images, area, picture, item, index, {kBannerRadius, 0, kBannerRadius, 0},
                  1 + 0.04f * h, static_cast<float>(ui.time()));
  // The last 30% of the picture fades into the banner's own fill colour, which hides the hard edge
  // beside the text.
  p.hgradient({{picture.left() + 0.7f * picture.width(), picture.top()}, picture.max}, ui::TRANSPARENT,
              Palette::placeholder);

  // On a page 1000 wide the banner is 928 wide and the picture 556.8, so the text starts 564.8
  // from the banner's left edge and has 335.2 to fill.
  const float x = picture.right() + 8;
  const float width = banner.right() - x - 28;
  const std::string label = tag_label(item.category);
  const Rect tag = pill(area, label, tag_color(label), true, x, banner.top() + 30);
  if (!item.date.empty()) {
    paint_text(area, format_date(item.date), cond(12.5f), Palette::subtle, 1, tag.right() + 12,
               tag.top() + 3, 200, 1.2f);
  }
  const float title_top = tag.bottom() + 14;
  // The title is cut before it is upper-cased and laid out, as three rows are the most it can
  // show; a huge title then costs no more than a long one. The returned height places the summary.
  const Vec2 title = paint_text(area, ui::to_upper(row_text(item.title, 3 * kRowTextChars)), display(40), Palette::text, 3, x,
                                title_top, width, 1);
  const float summary_top = title_top + title.y + 8;
  // Rows of 21 that fit above the 70 kept for the link. With the summary starting 160 below the
  // top of the 284 tall banner, 54 remain, which gives 2 rows. The clamp comes before the cast
  // because a tall title can make the room negative, and a negative float must not be converted to
  // unsigned.
  const auto rows = static_cast<std::uint32_t>(
      std::clamp(std::floor((banner.bottom() - 70 - summary_top) / 21), 1.0f, 3.0f));
  paint_text(area, summary_preview(item), body(15), Palette::muted, rows, x, summary_top, width, 0);

  const Color link = mix(Palette::accent, Palette::hot, unit(h));
  const Vec2 read = paint_text(area, "READ THE STORY", cond(14), link, 1, x, banner.bottom() - 46, 200, 1.4f);
  // The arrow follows the measured end of the link text and slides 4 to the right on hover.
  paint_layout_centered(area, layout_run(area, glyph_text(kArrowIcon), icons(16), link, 0, kNoWrap, 0),
                        {x + read.x + 14 + 4 * h, banner.bottom() - 46 + read.y / 2});
  // The border comes after the picture and its fade, which would otherwise paint over its left
  // part.
  p.rect_stroke(banner, Corners::same(kBannerRadius), 1, mix(Palette::line, Palette::accent, unit(h)));
  if (r.hovered) ui.set_cursor(ui::Cursor::PointingHand);
  if (r.clicked) open_news_item(app, item, index);
}

// Whether any of the row (with its shadow) lies in the area's visible part.
bool visible(const ui::Area& area, Rect row) {
  // With a view from 500 to 1100, a row that ends at 470 still counts, since 470 + 40 reaches 500.
  return row.bottom() + kShadowRoom >= area.clip().top() &&
         row.top() - kShadowRoom <= area.clip().bottom();
}

void grid(App& app, ui::Area& area, Rect page, const std::vector<NewsItem>& news,
          std::span<const std::size_t> entries) {
  // On a page 1000 wide the cards share 928: three columns with two gaps of 18 make each card
  // 297.33 wide.
  const float width = page.width() - 2 * kInset;
  const auto n = static_cast<std::size_t>(news_grid_columns(width));
  const float card_w = (width - kGridGap * static_cast<float>(n - 1)) / static_cast<float>(n);
  // Rounds up so that a partly filled last row counts. With no entries left, as when the banner
  // took the only one, this is 0.
  const std::size_t rows = (entries.size() + n - 1) / n;
  ui::equal_rows(
      area, {page.width(), kGridRowHeight}, rows, kShadowRoom, [&](std::size_t r, Rect row) {
        const std::size_t first = r * n;
        // The last row may be short: with 7 entries in 3 columns, row 2 runs from 6 to 7 and holds
        // one card.
        const std::size_t last = std::min(entries.size(), first + n);
        for (std::size_t k = 0; first + k < last; ++k) {
          // Entries are indices into the full news list, so a filtered card still opens the right
          // item.
          const std::size_t index = entries[first + k];
          const Rect card = Rect::from_size(
              {page.left() + kInset + static_cast<float>(k) * (card_w + kGridGap), row.top() + 6},
              {card_w, kCardHeight});
          if (news_card(app, area, card, news[index], index, kCardPicture))
            open_news_item(app, news[index], index);
        }
      });
  area.add_space(20);
}

}  // namespace

// Measures the texts afresh and places every row, where the page itself places only the rows in
// view from its cached widths.
ChipPlaces tag_chip_places(ui::Fonts& fonts, ui::Rect page, ui::Rect header_row,
                           std::span<const TagChip> chips) {
  std::vector<float> widths;
  widths.reserve(chips.size());
  for (const TagChip& c : chips) widths.push_back(chip_width(fonts, c.text));
  const ChipFlow flow = chip_flow(widths, page.width());
  ChipPlaces places;
  places.rects.reserve(chips.size());
  place_chips(flow, widths, page, header_row, 0, flow.rows.size(),
              [&](std::size_t, Rect rect) { places.rects.push_back(rect); });
  places.space_after = flow.space_after;
  return places;
}

void news_body(ui::Area& area, ui::Rect page, App& app, const NewsInput& input,
               const FrameSnapshot& snapshot) {
  forget_article_layouts(area.ui());
  const std::vector<NewsItem>& news = input.news;
  const NewsListCache& list = news_list_for(app.news_list, snapshot.manifest, news,
                                            area.ui().fonts(), page.width(), app.news_filter);
  const Rect header_row = area.allocate({page.width(), kHeaderHeight});
  header(area, header_row);
  chips(app, area, page, header_row, list);
  // The chips were painted without taking room, so this has to come before the banner and the
  // grid, or those would start on top of the chip rows.
  area.add_space(list.flow.space_after);

  const std::span<const std::size_t> shown = list.shown;
  if (shown.empty()) {
    const Rect row = area.allocate({page.width(), kEmptyHeight});
    const Rect box{{row.left() + kInset, row.top() + 20}, {row.right() - kInset, row.bottom() - 20}};
    // Without a manifest there is no news to judge yet, so the text says that none has arrived
    // instead of that there is none.
    if (snapshot.manifest)
      empty_state(area, box, kNewsIcon, "Nothing here yet", "Check back after the next update.");
    else
      empty_state(area, box, kNewsIcon, "No signal yet", "News arrives when the update server answers.");
    return;
  }
  std::span<const std::size_t> rest = shown;
  if (page.width() >= kBannerMinPage) {
    // The row is allocated even when it is out of view; otherwise the content would change height
    // while scrolling.
    const Rect row = area.allocate({page.width(), kBannerRowHeight});
    if (visible(area, row)) featured_banner(app, area, row, news[shown.front()], shown.front());
    // The banner's entry must not appear again as a card. Taking one off is valid because an empty
    // list has returned above.
    rest = rest.subspan(1);
  }
  grid(app, area, page, news, rest);
}

}  // namespace quell::gui
