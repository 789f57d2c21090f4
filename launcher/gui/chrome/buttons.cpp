/*
 * Draws the launcher's buttons and section headings in immediate mode: each call registers its
 * rectangle, reads hover and click for this frame, paints itself and returns or acts on the
 * result. Nothing is kept here between frames. The hover and selection fades live in the Ui under
 * ids derived from the widget's own id, so those ids must stay the same from frame to frame.
 * button_colors is pure and turns a style and a fade value into the colours that action_button
 * paints.
 */
#include "launcher/gui/chrome/buttons.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "launcher/gui/chrome/paint_helpers.hpp"

namespace quell::gui {
namespace {

constexpr float kButtonRadius = 6;
constexpr Color kGloss = white_alpha(22);
constexpr Color kShade{0, 0, 0, 40};
constexpr Color kHoverRow = rgb(44, 39, 34);

// Keeps a blend factor within 0..1, whatever fade value the caller passes.
float unit(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

// A disabled widget still senses the pointer but takes no clicks.
ui::Sense click_when(bool enabled) {
  return enabled ? ui::Sense::Click : ui::Sense::Hover;
}

void pointing_hand_if(ui::Area& area, bool hovered) {
  if (hovered) area.ui().set_cursor(ui::Cursor::PointingHand);
}

bool glows(ButtonStyle style) {
  return style == ButtonStyle::Primary || style == ButtonStyle::Member;
}

// Painted from back to front: glow, fill, then a gloss on the upper half and a 3-unit shade at the
// bottom edge. The glow's strength goes from 0.25 at rest to 0.8 when h is 1.
void paint_button_face(const ui::Area& area, Rect rect, ButtonStyle style, const ButtonColors& look,
                       float h) {
  const ui::Painter p = area.painter();
  if (glows(style)) {
    paint_glow(area, rect, style == ButtonStyle::Primary ? Palette::accent : Palette::warn,
               kButtonRadius, 0.25f + 0.55f * h);
  }
  p.rect_filled(rect, Corners::same(kButtonRadius), look.fill);
  if (glows(style)) {
    p.rect_filled({rect.min, {rect.right(), rect.center().y}}, Corners::top(kButtonRadius), kGloss);
    p.rect_filled({{rect.left(), rect.bottom() - 3}, rect.max}, Corners::bottom(kButtonRadius),
                  kShade);
  }
}

ui::TextLayout button_label(const ui::Area& area, std::string_view label, float size,
                            std::optional<char32_t> icon, Color color, float max_width) {
  const ui::TextFormat text = text_format(cond(size), color, 1.0f, ui::VAlign::Center);
  // Declared outside the `if` because a section may refer to this text until layout_text has read
  // it.
  std::string glyph;
  // At most icon, space and label; `n` counts those filled, and only they are passed on. The icon
  // is 2 units larger than the label and centred against it.
  std::array<ui::TextSection, 3> sections;
  std::size_t n = 0;
  if (icon) {
    glyph = glyph_text(*icon);
    sections[n++] = {glyph, text_format(icons(size + 2), color, 0, ui::VAlign::Center)};
    sections[n++] = {" ", text_format(cond(size), color)};
  }
  sections[n++] = {label, text};
  return ui::layout_text(area.ui().fonts(), std::span(sections.data(), n),
                         {.max_width = max_width, .max_rows = 1});
}

}  // namespace

// Gives fill, border and label colour. The fill moves less than the border: for Primary at h =
// 0.5, it is 0.3 of the way to `hot` while the border is halfway to its own target.
ButtonColors button_colors(ButtonStyle style, bool enabled, float h) {
  const float q = unit(h);
  // Disabled colours ignore h, so a fade that is still running has no effect on them.
  if (!enabled) {
    if (style == ButtonStyle::Member) {
      return {{26, 17, 5, 41}, Palette::warn.scaled(0.35f), Palette::warn.scaled(0.75f)};
    }
    return {rgb(34, 31, 28), Palette::line, Palette::dim};
  }
  switch (style) {
    case ButtonStyle::Primary:
      return {mix(Palette::accent, Palette::hot, std::min(1.0f, 0.6f * h)),
              mix(Palette::hot, rgb(255, 170, 120), q), rgb(24, 12, 6)};
    case ButtonStyle::Member:
      return {mix(Palette::warn, Palette::pale_gold, std::min(1.0f, 0.55f * h)), Palette::pale_gold,
              rgb(34, 22, 6)};
    case ButtonStyle::Secondary:
      return {Palette::line.scaled(std::min(1.0f, 0.55f + 0.45f * h)),
              mix(Palette::edge, Palette::accent, q), mix(Palette::muted, Palette::text, q)};
    // Leaves the switch for the return below, which also serves a value outside the enumerators.
    case ButtonStyle::Quiet:
      break;
  }
  return {mix(rgb(31, 28, 25), rgb(44, 39, 34), q), mix(Palette::edge, rgb(90, 80, 70), q),
          mix(Palette::muted, Palette::text, q)};
}

// Hover and selection need separate salts: under one shared id, the two fades of a rail button
// would drive the same animation.
ui::Id hover_anim_id(ui::Id widget) {
  return ui::with_salt(widget, "hover");
}
ui::Id select_anim_id(ui::Id widget) {
  return ui::with_salt(widget, "selected");
}
ui::Id rail_button_id(Page page) {
  return ui::make_id("rail", static_cast<std::uint64_t>(page));
}
// The title is the identity, so two linked headings shown together need different titles.
ui::Id section_link_id(std::string_view title) {
  return ui::make_id("section-link", title);
}

ui::Response action_button(ui::Area& area, Rect rect, ui::Id id, std::string_view label,
                           float font_size, std::optional<char32_t> icon, ButtonStyle style,
                           bool enabled) {
  // Interaction comes before painting, so the colours already show this frame's hover and press.
  const ui::Response r = area.interact(rect, id, click_when(enabled), enabled);
  const float h = area.ui().animate_bool(hover_anim_id(id), r.hovered && enabled, 0.14f);
  const ButtonColors look = button_colors(style, enabled, h);
  Rect face = rect;
  if (enabled) {
    // Only the painted face shrinks; the area that takes the click stays `rect`, so a press on the
    // very edge doesn't slip off the button.
    if (r.pressed) face = rect.shrink(1);
    paint_button_face(area, face, style, look, h);
  } else {
    area.painter().rect_filled(face, Corners::same(kButtonRadius), look.fill);
  }
  area.painter().rect_stroke(face, Corners::same(kButtonRadius), 1, look.border);
  // Painted last to lie on top of the face. The label gets 12 units less than the face's width,
  // which leaves 6 on each side.
  paint_layout_centered(area,
                        button_label(area, label, font_size, icon, look.label, face.width() - 12),
                        face.center());
  pointing_hand_if(area, enabled && r.hovered);
  return r;
}

ui::Response icon_button(ui::Area& area, Rect rect, ui::Id id, char32_t icon, Color hover_fill,
                         float icon_size, bool enabled) {
  const ui::Response r = area.interact(rect, id, click_when(enabled), enabled);
  const float t = area.ui().animate_bool(hover_anim_id(id), r.hovered && enabled, 0.12f);
  // At rest no background is painted at all; it fades in with the pointer and out after it.
  if (t > 0) {
    area.painter().rect_filled(rect, Corners::same(kButtonRadius),
                               scaled_opaque(hover_fill, std::min(t, 1.0f)));
  }
  const Color color = enabled ? mix(Palette::subtle, Palette::text, unit(t)) : Palette::dim;
  paint_layout_centered(area,
                        layout_run(area, glyph_text(icon), icons(icon_size), color, 0, kNoWrap, 0),
                        rect.center());
  pointing_hand_if(area, enabled && r.hovered);
  return r;
}

// Only reports the click; changing the page is left to the caller.
bool rail_button(Page current, ui::Area& area, Rect rect, Page page, char32_t icon,
                 std::string_view label, float scale) {
  const ui::Id id = rail_button_id(page);
  const ui::Response r = area.interact(rect, id, ui::Sense::Click);
  ui::Ui& ui = area.ui();
  const float t = ui.animate_bool(hover_anim_id(id), r.hovered, 0.12f);
  const bool selected = page == current;
  const float s = ui.animate_bool(select_anim_id(id), selected, 0.2f);
  const ui::Painter p = area.painter();
  const Vec2 c = rect.center();
  // `s` lags behind `selected`, so after a change of page the old button's marker shrinks while
  // the new one grows. At s = 0.5 the bar reaches 9 units above and below the centre, at 1 it
  // reaches 18.
  if (s > 0) {
    p.hgradient(rect.expand(0, -4), Palette::accent.scaled(std::min(1.0f, 0.2f * s)),
                ui::TRANSPARENT);
    p.rect_filled({{rect.left(), c.y - 18 * s}, {rect.left() + 3, c.y + 18 * s}}, Corners::same(2),
                  Palette::accent);
    // A faint strip 7 units wide over the 3-unit bar, reaching 2 units past it on either side as a
    // halo.
    p.rect_filled({{rect.left() - 2, c.y - 18 * s}, {rect.left() + 5, c.y + 18 * s}},
                  Corners::same(3), Palette::accent.scaled(0.25f));
  }
  // The selected button has its own gradient and gets no hover fill.
  if (t > 0 && !selected) {
    p.rect_filled(rect.expand(-8, -4), Corners::same(8),
                  kHoverRow.scaled(std::min(1.0f, 0.7f * t)));
  }
  const Color idle = mix(Palette::subtle, Palette::muted, unit(t));
  const Color icon_color = selected ? Palette::hot : idle;
  const Color label_color = selected ? Palette::text : idle;
  paint_layout_centered(
      area, layout_run(area, glyph_text(icon), icons(24 * scale), icon_color, 0, kNoWrap, 0),
      {c.x, c.y - 9 * scale});
  // The label stops shrinking at a scale of 0.95, about 10.9 units, while the icon goes on, so
  // small windows keep it readable. The width never falls below 10, even in a very narrow rail.
  const ui::TextLayout text = layout_run(area, label, cond(std::max(scale, 0.95f) * 11.5f),
                                         label_color, 1.1f, std::max(rect.width() - 8, 10.0f), 1);
  if (!text.empty()) p.text({c.x - text.size.x / 2, c.y + 9 * scale}, text);
  pointing_hand_if(area, r.hovered);
  return r.clicked;
}

void section_label(ui::Area& area, std::string_view text) {
  const ui::TextLayout layout = layout_run(area, text, cond(13), Palette::subtle, 1.6f, kNoWrap, 0);
  // Reserving the cell moves the area's layout on, so this is done for an empty text too.
  const Rect cell = area.allocate(layout.size);
  if (!layout.empty()) area.painter().text(cell.min, layout);
  area.add_space(4);
}

void page_section_header(const PageSwitch& app, ui::Area& area, Rect rect, std::string_view title,
                         std::optional<SectionLink> link) {
  const float cy = rect.center().y;
  area.painter().rect_filled({{rect.left(), cy - 9}, {rect.left() + 3, cy + 9}}, Corners::same(1),
                             Palette::accent);
  // The title is held to 60% of the width, which keeps room for the link at the right.
  paint_text(area, title, display(26), Palette::text, 1, rect.left() + 12, cy - 13,
             0.6f * rect.width(), 1.5f);
  if (!link) return;
  // Laid out before the hover is known, because the clickable rectangle depends on its width; the
  // final colour is given when it is painted.
  const ui::TextLayout label =
      layout_run(area, link->label, cond(13), Palette::subtle, 1.3f, 200, 1);
  const float w = label.size.x;
  // The 22 extra units hold the chevron: a label 60 wide gives a rectangle of 82 by 24.
  const Rect hit{{rect.right() - w - 22, cy - 12}, {rect.right(), cy + 12}};
  const ui::Id id = section_link_id(title);
  const ui::Response r = area.interact(hit, id, ui::Sense::Click);
  const float t = area.ui().animate_bool(hover_anim_id(id), r.hovered, 0.12f);
  const Color color = mix(Palette::subtle, Palette::hot, unit(t));
  const ui::Painter p = area.painter();
  if (!label.empty()) p.text({hit.left(), cy - label.size.y / 2}, label, color);
  // The chevron's centre slides from 8 to 5 units off the right edge as the hover fades in.
  paint_layout_centered(
      area, layout_run(area, glyph_text(Icons::chevron_right), icons(15), color, 0, kNoWrap, 0),
      {rect.right() - 8 + 3 * t, cy});
  pointing_hand_if(area, r.hovered);
  if (r.clicked) show_page(app, link->target);
}

}  // namespace quell::gui
