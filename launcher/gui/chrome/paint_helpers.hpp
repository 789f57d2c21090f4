// Painting and text helpers every screen shares: placeholders with the
// game's monogram, cover-fitted pictures, glows, gradients, text runs,
// the empty-list box and tag chips.
#pragma once

#include "launcher/gui/chrome/geometry.hpp"
#include "launcher/gui/chrome/palette.hpp"

namespace quell::gui {

// The texture coordinates (0..1) that cover-fit a picture of the given size
// into a rect of the given size, zoomed (at least 1) and aligned (0..1).
Rect cover_uv(float picture_w, float picture_h, float rect_w, float rect_h, float zoom,
              float align_x, float align_y);

// The horizontal offset of the placeholder's stripes at `clock` seconds:
// they drift right at 30 points a second and repeat every 22 points.
float stripe_offset(bool animate, float clock);

// The fill of glow ring `i` (1..6) of a glow of `strength`.
Color glow_ring_fill(Color color, float strength, int i);

}  // namespace quell::gui
