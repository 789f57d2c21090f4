// Painting and text helpers every screen shares: placeholders with the
// game's monogram, cover-fitted pictures, glows, gradients, text runs,
// the empty-list box and tag chips.
//
// They paint with the painter of the area they are given (its layer, clip
// and opacity) and lay text out with the area's fonts. None keeps state.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "launcher/gui/chrome/palette.hpp"
#include "launcher/gui/toolkit/area.hpp"
#include "launcher/gui/toolkit/geometry.hpp"
#include "launcher/gui/toolkit/icons.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"
#include "launcher/gui/toolkit/textures.hpp"

namespace quell::gui {

using ui::Corners;
using ui::FontId;
using ui::Icons;
using ui::Rect;
using ui::Vec2;

inline constexpr FontId display(float size) {
  return {ui::Family::Display, size};
}
inline constexpr FontId cond(float size) {
  return {ui::Family::Cond, size};
}
inline constexpr FontId strong(float size) {
  return {ui::Family::Strong, size};
}
inline constexpr FontId icons(float size) {
  return {ui::Family::Icons, size};
}
inline constexpr FontId body(float size) {
  return {ui::Family::Proportional, size};
}

// A text format: left-aligned, the font's own line height.
ui::TextFormat text_format(FontId font, Color color, float letter_spacing = 0,
                           ui::VAlign valign = ui::VAlign::Bottom);

// The UTF-8 text of one icon (or any) code point.
std::string glyph_text(char32_t code_point);

inline constexpr float kNoWrap = std::numeric_limits<float>::infinity();

// One text in one format, wrapped at `max_width` (may be infinite), at most
// `max_rows` rows (0: no limit) ending in the ellipsis.
ui::TextLayout layout_run(const ui::Area& area, std::string_view text, FontId font, Color color,
                          float letter_spacing, float max_width, std::uint32_t max_rows);
// Paints the layout (in its own colours) with its centre at `center`.
void paint_layout_centered(const ui::Area& area, const ui::TextLayout& layout, Vec2 center);

// Paints "QM" centred on `center`, white at opacity 14/255; its rectangle.
Rect paint_monogram(const ui::Area& area, FontId font, Vec2 center);
// The picture placeholder: ground, accent tint, drifting stripes, monogram.
void paint_placeholder(const ui::Area& area, Rect rect, bool animate, float clock);
void paint_placeholder_tinted(const ui::Area& area, Rect rect, Corners radii, Color tint,
                              bool animate, float clock);

// The texture coordinates (0..1) that cover-fit a picture of the given size
// into a rect of the given size, zoomed (at least 1) and aligned (0..1).
Rect cover_uv(float picture_w, float picture_h, float rect_w, float rect_h, float zoom,
              float align_x, float align_y);
void paint_cover(const ui::Area& area, Rect rect, const ui::Texture& texture, float zoom,
                 float align_x, float align_y);

// Six soft rings around the rect.
void paint_glow(const ui::Area& area, Rect rect, Color color, float radius, float strength);
void paint_hgradient(const ui::Area& area, Rect rect, Color left, Color right);
void paint_vgradient(const ui::Area& area, Rect rect, Color top, Color bottom);

// The text laid out with its top-left corner at (left, top), wrapped at
// max(wrap_width, 10), at most `max_rows` rows (0: no limit) ending in the
// ellipsis; its size.
Vec2 paint_text(const ui::Area& area, std::string_view text, FontId font, Color color,
                std::uint32_t max_rows, float left, float top, float wrap_width,
                float letter_spacing);
// One row of text (letter spacing 1.2) centred in the rect.
void centered_text(const ui::Area& area, Rect rect, std::string_view text, FontId font,
                   Color color);
// The empty-list box: icon, title and a two-row explanation.
void empty_state(const ui::Area& area, Rect rect, char32_t icon, std::string_view title,
                 std::string_view explanation);
// A tag chip at (left, top), filled or tinted; its rectangle.
Rect pill(const ui::Area& area, std::string_view text, Color color, bool filled, float left,
          float top);

// The horizontal offset of the placeholder's stripes at `clock` seconds:
// they drift right at 30 points a second and repeat every 22 points.
float stripe_offset(bool animate, float clock);
// The fill of glow ring `i` (1..6) of a glow of `strength`.
Color glow_ring_fill(Color color, float strength, int i);

}  // namespace quell::gui
