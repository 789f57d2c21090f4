// The home page: the release banner with its call to action and, on wide
// windows, the featured news panel; the latest news cards; the quick tiles
// to the Worlds, Patch notes and Account pages.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "launcher/gui/app.hpp"
#include "launcher/gui/chrome/buttons.hpp"
#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/pages/banner_blocks.hpp"
#include "launcher/gui/pages/home_rules.hpp"
#include "launcher/gui/pages/news_cards.hpp"
#include "launcher/gui/pages/page_bodies.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"
#include "launcher/gui/toolkit/upper_case.hpp"
#include "launcher/gui/work/images.hpp"
#include "launcher/gui/work/world_facts.hpp"
#include "launcher/paths.hpp"

namespace quell::gui {
namespace {

// The page's numbers.
constexpr float kInset = 36;
// The colour parts are already multiplied by the alpha, so changing an alpha means scaling the
// other three with it.
constexpr Color kShadeLeft = Color::premultiplied(11, 10, 9, 224);
constexpr Color kShadeMid = Color::premultiplied(7, 6, 6, 140);
constexpr Color kShadeRight = Color::premultiplied(4, 3, 3, 77);
constexpr Color kShadeTop = Color::premultiplied(4, 4, 4, 89);
constexpr Color kHeadlineShadow = Color::premultiplied(0, 0, 0, 150);
constexpr char32_t kArrowIcon = Icons::arrow_right;
constexpr char32_t kNewsIcon = Icons::news;

constexpr float kPanelWidth = 330;
constexpr float kPanelHoverSeconds = 0.18f;
constexpr Color kPanelFill = Color::premultiplied(15, 13, 11, 240);
constexpr float kPanelRadius = 12;
// The panel's width less 18 on each side: 330 - 36 = 294. It has to change along with kPanelWidth.
constexpr float kPanelText = 294;

constexpr float kCardGap = 18;
// A card starts 4 below the row's top, so 4 + 214 leaves 2 free beneath it.
constexpr float kLatestRowHeight = 220;
constexpr float kLatestCardHeight = 214;
constexpr float kLatestPicture = 112;

constexpr float kTileHeight = 70;
constexpr float kTileHoverSeconds = 0.15f;
constexpr Color kTileHover = rgb(31, 28, 25);
constexpr char32_t kChevronIcon = Icons::chevron_right;

// Keeps an animation's value within the 0 to 1 that is used as a share when mixing colours.
float unit(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

// Carries out what banner_action chose. The indexes refer to the list that choice was made from,
// so the same `news` must be passed here. An action of none of these kinds does nothing.
void follow(App& app, const BannerAction& action, const std::vector<NewsItem>& news) {
  if (const auto* item = std::get_if<OpenNewsItem>(&action)) {
    open_news_item(app, news[item->index], item->index);
  } else if (const auto* article = std::get_if<OpenArticle>(&action)) {
    open_article(app, article->index);
  } else if (const auto* page = std::get_if<ShowPage>(&action)) {
    show_page(page_switch_of(app), page->page);
  } else if (const auto* web = std::get_if<OpenWebAddress>(&action)) {
    open_url(web->url);
  }
}

// Paints the picture or its placeholder and then the shades, so the texts stay readable over
// either. It has to run before banner_block and featured_panel, which paint on top of it.
void banner_picture(App& app, ui::Area& area, Rect banner, const BannerTexts& texts) {
  // The hero's own image is asked for first, with "hero" named as the fallback.
  const ImageSlot slot = image_or_fallback(app.images, texts.image, "hero");
  if (slot.state == ImageSlot::State::Ready)
    paint_cover(area, banner, slot.texture, 1, 0.5f, 0.42f);
  else
    paint_placeholder(area, banner, slot.state == ImageSlot::State::Loading,
                      static_cast<float>(area.ui().time()));
  const ui::Painter p = area.painter();
  const float w = banner.width(), h = banner.height();
  // Strips of the banner given as shares of its width or height: in a banner 1000 wide, cols(0.28,
  // 0.55) runs from 280 to 550.
  const auto cols = [&](float a, float b) {
    return Rect{{banner.left() + a * w, banner.top()}, {banner.left() + b * w, banner.bottom()}};
  };
  const auto rows = [&](float a, float b) {
    return Rect{{banner.left(), banner.top() + a * h}, {banner.right(), banner.top() + b * h}};
  };
  // Neighbouring strips meet at the same share and in the same colour, kShadeMid at 0.28 and
  // transparent at 0.55, so no edge shows between them. Moving one boundary means moving it in
  // both calls.
  p.hgradient(cols(0, 0.28f), kShadeLeft, kShadeMid);
  p.hgradient(cols(0.28f, 0.55f), kShadeMid, ui::TRANSPARENT);
  p.hgradient(cols(0.55f, 1), ui::TRANSPARENT, kShadeRight);
  p.vgradient(rows(0, 0.18f), kShadeTop, ui::TRANSPARENT);
  // The last 30 percent fades into the page's ground colour, so the banner has no hard lower edge.
  p.vgradient(rows(0.7f, 1), ui::TRANSPARENT, Palette::ground);
}

// Paints the block home_banner_block has placed and handles its two buttons. The pill needs the
// manifest's version, but its place is reserved either way, so the headline does not jump when the
// manifest arrives.
void banner_block(App& app, ui::Area& area, Rect page, Rect banner, const HomeInput& input,
                  const BannerTexts& texts, const FrameSnapshot& snapshot, float panel_width) {
  const HomeBannerBlock b = home_banner_block(area.ui().fonts(), page, banner, texts, panel_width);
  if (snapshot.manifest) {
    pill(area, fmt::format("VERSION {} OUT NOW", row_text(snapshot.manifest->version)),
         Palette::accent, true, b.pill.x, b.pill.y);
  }
  const ui::Painter p = area.painter();
  if (!b.headline.empty()) {
    // The same layout is painted twice, the shadow first so that it lies under the headline.
    p.text(b.headline_at + Vec2{2, 3}, b.headline, kHeadlineShadow);
    p.text(b.headline_at, b.headline);
  }
  if (b.has_pitch && !b.pitch.empty()) p.text(b.pitch_at, b.pitch);
  if (action_button(area, b.call_to_action, ui::make_id("home-cta"), ui::to_upper(texts.button_label),
                    15.5f, kArrowIcon, ButtonStyle::Primary, true)
          .clicked)
    follow(app, banner_action(texts.button_url, input.featured, input.news), input.news);
  if (action_button(area, b.all_news, ui::make_id("home-all-news"), "ALL NEWS", 15, kNewsIcon,
                    ButtonStyle::Secondary, true)
          .clicked)
    show_page(page_switch_of(app), Page::News);
}

// The panel over the banner's right side, clickable as a whole. It stands 34 above the banner's
// bottom and, through the 70 taken off its height, at least 36 below the top: a banner 360 high
// gives a panel of 290, one of 370 or more gives 300.
void featured_panel(App& app, ui::Area& area, Rect banner, const NewsItem& item, std::size_t index) {
  ui::Ui& ui = area.ui();
  const float height = std::min(banner.height() - 70, 300.0f);
  const Rect rest{{banner.right() - 36 - kPanelWidth, banner.bottom() - 34 - height},
                  {banner.right() - 36, banner.bottom() - 34}};
  const ui::Id id = ui::make_id("home-featured");
  // The pointer is tested against the resting place, not the raised panel. Otherwise a pointer on
  // the lowest points would lose the panel as it rises, and the hover would flicker.
  const ui::Response r = area.interact(rest, id, ui::Sense::Click);
  const float h = ui.animate_bool(ui::with_salt(id, "hover"), r.hovered, kPanelHoverSeconds);
  const Rect panel = rest.translate({0, -3 * h});
  const ui::Painter p = area.painter();
  // The shadow's radius is held to half the panel's shorter side, which matters only for a panel
  // under 24 points.
  const float shadow_radius = std::min(kPanelRadius, std::min(panel.width(), panel.height()) / 2);
  p.shadow(panel, Corners::same(shadow_radius), {{0, 10}, 30, 0, Color::premultiplied(0, 0, 0, 170)});
  p.rect_filled(panel, Corners::same(kPanelRadius), kPanelFill);
  // Half the panel's resting height, but at least 110: a panel of 290 gets a picture of 145, and
  // below 220 the minimum applies.
  const Rect picture{{panel.left() + 8, panel.top() + 8},
                     {panel.right() - 8, panel.top() + 8 + std::max(0.5f * height, 110.0f)}};
  news_card_image(app.images, area, picture, item, index, Corners::same(8), 1 + 0.05f * h,
                  static_cast<float>(ui.time()));
  pill(area, "FEATURED", Palette::accent, true, panel.left() + 18, panel.top() + 18);
  const std::string label = tag_label(item.category);
  const Rect tag = pill(area, label, tag_color(label), false, panel.left() + 18, picture.bottom() + 12);
  if (!item.date.empty()) {
    paint_text(area, format_date(item.date), cond(12), Palette::subtle, 1, tag.right() + 10,
               tag.top() + 3, 200, 1.2f);
  }
  const float title_top = tag.bottom() + 8;
  // paint_text returns the size it painted, so a title of one row lets the summary move up and
  // leaves it more room.
  const float title_bottom =
      title_top + paint_text(area, item.title, strong(18), Palette::text, 2, panel.left() + 18,
                             title_top, kPanelText, 0)
                      .y;
  // The summary takes what is left under the title: a room of 70 gets two rows, 50 gets one, and
  // 34 or less gets none.
  const float room = panel.bottom() - (title_bottom + 4);
  if (room > 34) {
    paint_text(area, summary_preview(item), body(13.5f), Palette::subtle, room > 60 ? 2 : 1,
               panel.left() + 18, title_bottom + 4, kPanelText, 0);
  }
  p.rect_stroke(panel, Corners::same(kPanelRadius), 1, mix(Palette::edge, Palette::accent, unit(h)));
  if (r.hovered) ui.set_cursor(ui::Cursor::PointingHand);
  if (r.clicked) open_news_item(app, item, index);
}

// The section's header, then either a notice or one row of cards. The entries are indexes into
// input.news, and the same index goes to news_card and open_news_item, so a card opens the item it
// shows.
void latest_news_row(App& app, ui::Area& area, Rect page, const HomeInput& input,
                     const FrameSnapshot& snapshot, bool panel_shown) {
  area.add_space(2);
  const Rect head = area.allocate({page.width(), 44});
  page_section_header(page_switch_of(app), area,
                      {{head.left() + kInset, head.top()}, {head.right() - kInset, head.bottom()}},
                      "LATEST NEWS", SectionLink{"VIEW ALL NEWS", Page::News});
  // At a page width of 1000 three cards are (1000 - 72 - 36) / 3, about 297 wide. At 900 two cards
  // are (900 - 72 - 18) / 2 = 405.
  const std::size_t n = page.width() >= 1000 ? 3 : 2;
  const float card_w =
      (page.width() - 2 * kInset - kCardGap * static_cast<float>(n - 1)) / static_cast<float>(n);
  const std::vector<std::size_t> entries =
      latest_news(input.news.size(), input.featured, panel_shown, n);
  // Having a manifest tells an empty news list from an update server that has not answered yet.
  // Returning here keeps the taller card row from being allocated too.
  if (entries.empty()) {
    const Rect row = area.allocate({page.width(), 120});
    const Rect box{{row.left() + kInset, row.top()}, {row.right() - kInset, row.bottom()}};
    if (snapshot.manifest)
      empty_state(area, box, kNewsIcon, "No news yet", "Dispatches from the county will show up here.");
    else
      empty_state(area, box, kNewsIcon, "No signal yet", "News arrives when the update server answers.");
    return;
  }
  const Rect row = area.allocate({page.width(), kLatestRowHeight});
  // The card width comes from n, not from the number of entries, so fewer entries leave the right
  // end of the row empty instead of stretching the cards.
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const std::size_t index = entries[k];
    const Rect card = Rect::from_size(
        {page.left() + kInset + static_cast<float>(k) * (card_w + kCardGap), row.top() + 4},
        {card_w, kLatestCardHeight});
    if (news_card(app, area, card, input.news[index], index, kLatestPicture))
      open_news_item(app, input.news[index], index);
  }
}

// One quick tile. The title is also part of the tile's widget id, so two tiles must not share one.
// `line` owns its text because some lines are formatted anew each frame.
struct Tile {
  std::string_view title;
  char32_t icon;
  Color color;
  Page page;
  std::string line;
};

// Paints a tile and switches to its page on a click. The hover value `a` drives the fill, the
// border and the chevron together.
void tile(App& app, ui::Area& area, Rect rect, const Tile& t) {
  ui::Ui& ui = area.ui();
  const ui::Id id = ui::make_id("quick", t.title);
  const ui::Response r = area.interact(rect, id, ui::Sense::Click);
  const float a = ui.animate_bool(ui::with_salt(id, "hover"), r.hovered, kTileHoverSeconds);
  const ui::Painter p = area.painter();
  p.rect_filled(rect, Corners::same(10), mix(Palette::placeholder, kTileHover, unit(a)));
  p.rect_stroke(rect, Corners::same(10), 1, mix(Palette::line, t.color, unit(a)));
  // A box of 42 set 14 in is centred in the 70 of kTileHeight, and 14 + 42 + 14 gives the 70 where
  // the texts start.
  const Rect box = Rect::from_size({rect.left() + 14, rect.top() + 14}, {42, 42});
  p.rect_filled(box, Corners::same(8), t.color.scaled(0.14f));
  paint_layout_centered(area, layout_run(area, glyph_text(t.icon), icons(22), t.color, 0, kNoWrap, 0),
                        box.center());
  // 70 on the left for the icon and 40 on the right for the chevron.
  const float width = rect.width() - 110;
  paint_text(area, t.title, cond(15.5f), Palette::text, 1, rect.left() + 70, rect.top() + 15, width,
             1.2f);
  paint_text(area, t.line, body(13.5f), Palette::subtle, 1, rect.left() + 70, rect.top() + 37, width, 0);
  // On hover the chevron slides 4 points, from 22 to 18 off the tile's right edge.
  paint_layout_centered(
      area,
      layout_run(area, glyph_text(kChevronIcon), icons(18), mix(Palette::dim, t.color, unit(a)), 0,
                 kNoWrap, 0),
      {rect.right() - 22 + 4 * a, rect.center().y});
  if (r.hovered) ui.set_cursor(ui::Cursor::PointingHand);
  if (r.clicked) show_page(page_switch_of(app), t.page);
}

std::string worlds_line(App& app, const FrameSnapshot& snapshot) {
  // Without a manifest or any world there is nothing to count, so a fixed line stands in and the
  // facts are not asked for.
  if (!snapshot.manifest || snapshot.manifest->worlds.empty()) return "Pick where you wake up";
  const WorldFactsCache& facts =
      world_facts_for(app.world_facts, snapshot.manifest, snapshot.worlds);
  return fmt::format("{} of {} worlds online", facts.tally.online, facts.listed.count);
}

void quick_tiles(App& app, ui::Area& area, Rect page, const FrameSnapshot& snapshot) {
  area.add_space(18);
  const Rect row = area.allocate({page.width(), 76});
  // The 36 is the two gaps of 18 between three tiles, so on a page wide enough for three news
  // cards the tiles line up with them.
  const float tw = (page.width() - 2 * kInset - 36) / 3;
  const Tile tiles[] = {
      {"WORLDS", Icons::world, Palette::accent, Page::Worlds, worlds_line(app, snapshot)},
      {"PATCH NOTES", Icons::notes, Palette::accent, Page::PatchNotes,
       snapshot.manifest ? fmt::format("What changed in {}", row_text(snapshot.manifest->version))
                         : std::string("What changed")},
      {"MEMBERSHIP", Icons::crown, Palette::warn, Page::Account, "Go beyond the county line"},
  };
  for (std::size_t k = 0; k < std::size(tiles); ++k) {
    tile(app, area,
         Rect::from_size({page.left() + kInset + static_cast<float>(k) * (tw + 18), row.top()},
                         {tw, kTileHeight}),
         tiles[k]);
  }
  area.add_space(26);
}

}  // namespace

// Builds the page from top to bottom. Each allocate moves the area on, so the order of the calls
// is the order on screen, while the block and the panel are placed inside the banner's rect.
// panel_width ties the parts together: it narrows the banner's texts, decides whether the panel is
// drawn and tells the news row about it.
void home_body(ui::Area& area, ui::Rect page, App& app, const HomeInput& input,
               const FrameSnapshot& snapshot) {
  // Drops the paragraph layouts and text copies kept for an article. Once they are gone, the call
  // in later frames finds an empty cache and does nothing.
  forget_article_layouts(area.ui());
  const Rect banner = area.allocate({page.width(), banner_height(page.height())});
  const BannerTexts texts = banner_texts(input.hero);
  banner_picture(app, area, banner, texts);
  const float panel_width = featured_panel_width(page.width(), input.featured.has_value());
  banner_block(app, area, page, banner, input, texts, snapshot, panel_width);
  // A featured index past the end of the news draws no panel.
  if (panel_width > 0 && *input.featured < input.news.size())
    featured_panel(app, area, banner, input.news[*input.featured], *input.featured);
  latest_news_row(app, area, page, input, snapshot, panel_width > 0);
  quick_tiles(app, area, page, snapshot);
}

}  // namespace quell::gui
