/*
 * Draws the shared pieces of the screens: text is laid out by layout_run, placed by its measured
 * size and given to the area's painter. Both placeholders fill their ground first and then share
 * paint_placeholder_marks for the tint, stripes and monogram. For pictures, cover_uv picks the
 * part of the texture to show and paint_cover draws it. Later calls paint over earlier ones, so
 * fills come before outlines and text.
 */
#include "launcher/gui/chrome/paint_helpers.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quell::gui {
namespace {

constexpr float kStripeGap = 22;
constexpr float kStripeSpeed = 30;
constexpr Color kMonogram = white_alpha(14);
constexpr Color kStripe = white_alpha(6);
constexpr Color kEmptyFill = white_alpha(12);

// Origin and end of one axis of a cover fit.
std::pair<float, float> cover_axis(float span, float align) {
  // A span of 0.5 starts at 0 for align 0, at 0.25 for 0.5 and at 0.5 for 1. The clamp keeps the
  // window inside the texture when align lies outside 0..1. The span must not exceed 1, or the
  // clamp's bounds would cross.
  const float origin = std::clamp(align * (1 - span), 0.0f, 1 - span);
  return {origin, origin + span};
}

// Steps 2 to 5 of both placeholders, after the ground.
void paint_placeholder_marks(const ui::Area& area, Rect rect, Color tint, bool animate,
                             float clock) {
  // The marks are placed by the full rect but clipped one point inside its edges.
  const ui::Area inner = area.with_clip(rect.shrink(1));
  const ui::Painter p = inner.painter();
  p.vgradient(rect, tint, ui::TRANSPARENT);
  const float h = rect.height();
  // Only the stripes that cross the visible part are drawn: a tall or huge
  // placeholder costs no more than what shows of it.
  const Rect visible = inner.clip();
  // A stripe rises from (x, bottom) to (x + h, top), so the row begins h to the left of the rect
  // to reach its top left corner.
  const float first = rect.left() - h + stripe_offset(animate, clock);
  const float last = std::min(rect.right(), visible.right());
  // Without finite ends there is no usable start or count. The stripes and the monogram are then
  // left out, while the ground and the gradient are already painted.
  if (!std::isfinite(first) || !std::isfinite(last)) return;
  // Skips whole gaps only, so the stripes keep their phase whatever the clip. With first = -100, h
  // = 50 and a visible left of 200, 250 / 22 gives 11 gaps and start = 142; that stripe ends at
  // 192, just before the visible part.
  const float start = first + std::floor(std::max(0.0f, visible.left() - h - first) / kStripeGap) *
                                  kStripeGap;
  // Counted, not stepped: far from the origin a float step can round away.
  const double stripes = std::ceil((static_cast<double>(last) - start) / kStripeGap);
  // A count of zero or less draws nothing, and the cap bounds the work for a very wide visible
  // part.
  for (int i = 0; i < std::min(stripes, 100'000.0); ++i) {
    const float x = start + static_cast<float>(i) * kStripeGap;
    p.line({x, rect.bottom()}, {x + h, rect.top()}, 1, kStripe);
  }
  // The height is held to 18..64 first, so the font size runs from 7.2 to 25.6; a height of 40
  // gives 16.
  paint_monogram(inner, display(0.4f * std::min(64.0f, std::max(18.0f, h))), rect.center());
}

}  // namespace

ui::TextLayout layout_run(const ui::Area& area, std::string_view text, FontId font, Color color,
                          float letter_spacing, float max_width, std::uint32_t max_rows) {
  return ui::layout_text(area.ui().fonts(), text, text_format(font, color, letter_spacing),
                         {.max_width = max_width, .max_rows = max_rows});
}

void paint_layout_centered(const ui::Area& area, const ui::TextLayout& layout, Vec2 center) {
  if (layout.empty()) return;
  area.painter().text(center - layout.size * 0.5f, layout);
}

ui::TextFormat text_format(FontId font, Color color, float letter_spacing, ui::VAlign valign) {
  ui::TextFormat format;
  format.font = font;
  format.color = color;
  format.letter_spacing = letter_spacing;
  format.valign = valign;
  return format;
}

// The lead byte tells the length and holds the top bits, and each further byte holds six more:
// U+E001 becomes EE 80 81. The range is not checked, so the caller must pass a valid code point.
std::string glyph_text(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

Rect paint_monogram(const ui::Area& area, FontId font, Vec2 center) {
  const ui::TextLayout layout = layout_run(area, "QM", font, kMonogram, 0, kNoWrap, 0);
  // The rectangle comes from the measured size and is returned even when the layout is empty and
  // nothing is painted.
  const Rect rect = Rect::from_center(center, layout.size);
  if (!layout.empty()) area.painter().text(rect.min, layout);
  return rect;
}

void paint_placeholder(const ui::Area& area, Rect rect, bool animate, float clock) {
  area.painter().rect_filled(rect, {}, Palette::placeholder);
  paint_placeholder_marks(area, rect, scaled_opaque(Palette::accent, 0.1f), animate, clock);
}

void paint_placeholder_tinted(const ui::Area& area, Rect rect, Corners radii, Color tint,
                              bool animate, float clock) {
  area.painter().rect_filled(rect, radii, Palette::placeholder);
  // Only the tint's R, G and B count here, as scaled_opaque ignores its alpha.
  paint_placeholder_marks(area, rect, scaled_opaque(tint, 0.1f), animate, clock);
}

Rect cover_uv(float picture_w, float picture_h, float rect_w, float rect_h, float zoom,
              float align_x, float align_y) {
  const float a = picture_w / std::max(picture_h, 1.0f);
  const float r = rect_w / std::max(rect_h, 1.0f);
  // Written as negated tests so that a NaN ratio ends here too.
  if (!(a > 0) || !(r > 0)) return {{0, 0}, {1, 1}};  // an empty picture or rect: no crop
  float span_x = 1, span_y = 1;
  // The side on which the picture is relatively longer is cropped, the other is shown whole. A
  // 1600 by 900 picture in a square has a = 1.78 and r = 1, so span_x is 0.5625; at zoom 1 and
  // align 0.5, u runs from 0.21875 to 0.78125.
  if (a > r) {
    span_x = r / a;
  } else {
    span_y = a / r;
  }
  // A zoom below 1 would ask for more than the whole texture. Zoom 2 halves both spans.
  const float z = std::max(zoom, 1.0f);
  const auto [u0, u1] = cover_axis(span_x / z, align_x);
  const auto [v0, v1] = cover_axis(span_y / z, align_y);
  return {{u0, v0}, {u1, v1}};
}

void paint_cover(const ui::Area& area, Rect rect, const ui::Texture& texture, float zoom,
                 float align_x, float align_y) {
  const Rect uv = cover_uv(static_cast<float>(texture.width), static_cast<float>(texture.height),
                           rect.width(), rect.height(), zoom, align_x, align_y);
  area.painter().image(texture, rect, uv, ui::WHITE);
}

void paint_glow(const ui::Area& area, Rect rect, Color color, float radius, float strength) {
  const ui::Painter p = area.painter();
  // Each ring is a filled rectangle, 3 to 18 points larger on every side, so the fills overlap and
  // the glow is strongest next to the rect. They cover the rect as well, so what sits on the glow
  // must be painted after it.
  for (int i = 1; i <= 6; ++i) {
    const float grow = 3.0f * static_cast<float>(i);
    // The radius grows with the ring, which keeps the rounded corners concentric.
    p.rect_filled(rect.expand(grow), Corners::same(std::clamp(radius + grow, 0.0f, 255.0f)),
                  glow_ring_fill(color, strength, i));
  }
}

void paint_hgradient(const ui::Area& area, Rect rect, Color left, Color right) {
  area.painter().hgradient(rect, left, right);
}

void paint_vgradient(const ui::Area& area, Rect rect, Color top, Color bottom) {
  area.painter().vgradient(rect, top, bottom);
}

Vec2 paint_text(const ui::Area& area, std::string_view text, FontId font, Color color,
                std::uint32_t max_rows, float left, float top, float wrap_width,
                float letter_spacing) {
  const ui::TextLayout layout =
      layout_run(area, text, font, color, letter_spacing, std::max(wrap_width, 10.0f), max_rows);
  if (!layout.empty()) area.painter().text({left, top}, layout);
  return layout.size;
}

void centered_text(const ui::Area& area, Rect rect, std::string_view text, FontId font,
                   Color color) {
  paint_layout_centered(area,
                        layout_run(area, text, font, color, 1.2f, std::max(rect.width(), 10.0f), 1),
                        rect.center());
}

void empty_state(const ui::Area& area, Rect rect, char32_t icon, std::string_view title,
                 std::string_view explanation) {
  const ui::Painter p = area.painter();
  p.rect_filled(rect, {}, kEmptyFill);
  p.rect_stroke(rect, {}, 1, Palette::line);
  const Vec2 c = rect.center();
  paint_layout_centered(area,
                        layout_run(area, glyph_text(icon), icons(30), Palette::dim, 0, kNoWrap, 0),
                        {c.x, c.y - 26});
  // Leaves 20 points free on each side of the title and the explanation.
  const float wrap = std::max(rect.width() - 40, 10.0f);
  const ui::TextLayout head = layout_run(area, title, cond(18), Palette::muted, 1.2f, wrap, 1);
  if (!head.empty()) p.text({c.x - head.size.x / 2, c.y - 4}, head);
  const ui::TextLayout note = layout_run(area, explanation, body(14), Palette::subtle, 0, wrap, 2);
  if (!note.empty()) p.text({c.x - note.size.x / 2, c.y + 22}, note);
}

Rect pill(const ui::Area& area, std::string_view text, Color color, bool filled, float left,
          float top) {
  // The text is measured before the chip is drawn because the chip takes its size from it: 14
  // points wider and 6 taller, split evenly by the offsets of 7 and 3 below.
  const ui::TextLayout layout =
      layout_run(area, text, cond(12), filled ? Palette::ink : color, 1.2f, 400, 1);
  const Rect chip{{left, top}, {left + layout.size.x + 14, top + layout.size.y + 6}};
  const ui::Painter p = area.painter();
  if (filled) {
    p.rect_filled(chip, Corners::same(3), color);
  } else {
    p.rect_filled(chip, Corners::same(3), color.scaled(0.16f));
    p.rect_stroke(chip, Corners::same(3), 1, color.scaled(0.6f));
  }
  if (!layout.empty()) p.text({left + 7, top + 3}, layout);
  return chip;
}

float stripe_offset(bool animate, float clock) {
  // The pattern repeats after one gap, so wrapping there shows no jump. At clock 1 the offset is
  // 30 mod 22 = 8.
  return animate ? std::fmod(clock * kStripeSpeed, kStripeGap) : 0.0f;
}

Color glow_ring_fill(Color color, float strength, int i) {
  // Dividing by 7 keeps the outermost ring visible: at strength 1, ring 1 gets about 0.19 and ring
  // 6 about 0.03.
  const float f = std::clamp((1 - static_cast<float>(i) / 7) * strength * 0.22f, 0.0f, 1.0f);
  return scaled_opaque(color, f);
}

}  // namespace quell::gui
