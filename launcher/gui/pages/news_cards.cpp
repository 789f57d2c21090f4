/*
 * Paints a news entry as a card and carries out what a click on it means. news_card() turns the
 * pointer into one hover amount from 0 to 1, and the lift, shadow, zoom, colours and arrow all
 * follow from it; the layers are painted back to front, so their order matters. It just reports
 * the click. open_news_item() acts on one, either through the browser or by changing the App's
 * page fields in open_article().
 */
#include "launcher/gui/pages/news_cards.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "launcher/gui/app.hpp"
#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/work/images.hpp"
#include "launcher/paths.hpp"

namespace quell::gui {
namespace {

// A card's numbers.
constexpr float kRadius = 10;
constexpr float kHoverSeconds = 0.18f;
constexpr float kLift = 3;
constexpr float kPictureShade = 40;
constexpr Color kPictureShadeColor = Color::premultiplied(17, 15, 14, 191);
constexpr Color kCardHover = rgb(31, 28, 25);
constexpr float kTextInset = 16;
constexpr char32_t kArrowIcon = Icons::arrow_right;
constexpr float kPictureAlignX = 0.5f;
constexpr float kPictureAlignY = 0.45f;

float unit(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

float whole(float v) {
  return std::floor(v);
}

// The text column under the picture: date, title, summary.
void card_texts(const ui::Area& area, Rect card, const NewsItem& item, float picture_bottom,
                float h) {
  const float left = card.left() + kTextInset;
  const float width = card.width() - 2 * kTextInset;
  // `y` runs down the card: each text adds its painted height and a gap of 5, so an entry without
  // a date has its title move up.
  float y = picture_bottom + 12;
  if (!item.date.empty()) {
    y += paint_text(area, format_date(item.date), cond(12), Palette::subtle, 1, left, y, width, 1.2f)
             .y +
         5;
  }
  const Color title = mix(Palette::text, rgb(255, 255, 255), unit(h));
  y += paint_text(area, item.title, strong(17), title, 2, left, y, width, 0).y + 5;
  // The summary gets what the title left over: above 44 two rows, above 20 one, otherwise none.
  // With 30 left it has one row.
  const float room = card.bottom() - y;
  if (room > 20) {
    paint_text(area, summary_preview(item), body(13.5f), Palette::subtle, room > 44 ? 2 : 1, left, y,
               width, 0);
  }
}

}  // namespace

void news_card_image(ImageCache& images, const ui::Area& area, Rect rect, const NewsItem& item,
                     std::size_t card_index, Corners radii, float zoom, float clock) {
  const std::string label = tag_label(item.category);
  const ImageSlot slot =
      image_or_fallback(images, item.image, card_fallback_picture(label, card_index));
  if (slot.state == ImageSlot::State::Ready) {
    const Rect uv = cover_uv(static_cast<float>(slot.texture.width),
                             static_cast<float>(slot.texture.height), rect.width(), rect.height(),
                             zoom, kPictureAlignX, kPictureAlignY);
    area.painter().image_rounded(slot.texture, rect, radii, uv);
    return;
  }
  // Every state but Ready ends here; the flag sets Loading apart from a picture that cannot be
  // shown.
  paint_placeholder_tinted(area, rect, radii, tag_color(label),
                           slot.state == ImageSlot::State::Loading, clock);
}

bool news_card(App& app, ui::Area& area, Rect rect, const NewsItem& item, std::size_t index,
               float picture_height) {
  ui::Ui& ui = area.ui();
  // The position within the scrolled content, so scrolling keeps the id.
  const Vec2 at = rect.min - area.rect().min;
  // The index and the rounded position are both hashed in, so the same entry drawn at two places
  // has separate hover states.
  const ui::Id id = ui::hash_id(
      ui::hash_id(ui::make_id("news-card", index), static_cast<std::uint64_t>(std::lround(at.x))),
      static_cast<std::uint64_t>(std::lround(at.y)));
  // The pointer is tested against the resting `rect`, not the lifted card. Otherwise a pointer on
  // the bottom edge would lose the card as it rises, and the hover would flicker.
  const ui::Response r = area.interact(rect, id, ui::Sense::Click);
  const float h = ui.animate_bool(ui::with_salt(id, "hover"), r.hovered, kHoverSeconds);
  const Rect card = rect.translate({0, -kLift * h});
  const ui::Painter p = area.painter();
  // The radius may not exceed half the shorter side: a card 12 tall gets 6.
  const float shadow_radius = std::min(kRadius, std::min(card.width(), card.height()) / 2);
  // From rest to full hover the offset grows from 4 to 10, the blur from 14 to 30 and the alpha
  // from 110 to 170; halfway they are 7, 22 and 140.
  p.shadow(card, Corners::same(shadow_radius),
           {.offset = {0, whole(4 + 6 * h)},
            .blur = whole(14 + 16 * h),
            .color = Color::premultiplied(0, 0, 0, static_cast<std::uint8_t>(whole(110 + 60 * h))),
            .cast_by_opaque = true});  // the card below is opaque
  p.rect_filled(card, Corners::same(kRadius), mix(Palette::placeholder, kCardHover, unit(0.6f * h)));

  const Rect picture{card.min, {card.right(), card.top() + picture_height}};
  // Just the top corners are rounded, since the text part of the card continues below the picture.
  news_card_image(app.images, area, picture, item, index, Corners::top(kRadius), 1 + 0.06f * h,
                  static_cast<float>(ui.time()));
  // Painted over the picture's last 40 units and before the tag and the arrow, so it does not
  // darken them.
  p.vgradient({{picture.left(), picture.bottom() - kPictureShade}, picture.max}, ui::TRANSPARENT,
              kPictureShadeColor);
  const std::string label = tag_label(item.category);
  pill(area, label, tag_color(label), true, card.left() + 12, card.top() + 12);
  card_texts(area, card, item, picture.bottom(), h);
  // The outline comes after the picture, which would otherwise cover its upper part.
  p.rect_stroke(card, Corners::same(kRadius), 1, mix(Palette::line, Palette::accent, unit(h)));
  if (h > 0.01f) {
    // The arrow fades in while its centre slides from 18 to 22 units off the card's right edge.
    paint_layout_centered(
        area, layout_run(area, glyph_text(kArrowIcon), icons(18), Palette::text.scaled(h), 0, kNoWrap, 0),
        {card.right() - 22 + 4 * (1 - h), picture.bottom() - 18});
  }
  if (r.hovered) ui.set_cursor(ui::Cursor::PointingHand);
  return r.clicked;
}

PageSwitch page_switch_of(App& app) {
  // The values are matched by position, so their order has to follow PageSwitch.
  return {app.page,          app.open_article,     app.world_menu_open,
          app.characters_open, app.sign_in.open, app.sign_in.busy,
          !app.accounts.accounts.empty()};
}

void open_article(App& app, std::size_t index) {
  app.page = Page::News;
  app.open_article = index;
  app.world_menu_open = false;
}

void open_news_item(App& app, const NewsItem& item, std::size_t index) {
  if (news_open_target(item) == NewsOpen::Browser) {
    // `url` is read unchecked: this relies on news_open_target() answering Browser just for
    // entries that have one.
    open_url(*item.url);
    return;
  }
  open_article(app, index);
}

}  // namespace quell::gui
