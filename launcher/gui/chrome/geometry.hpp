// Points and rectangles in the window's coordinates (points, y downwards).
#pragma once

namespace quell::gui {

// Plain value types for a point and for a rectangle held as two corners, whose size, centre and
// insets are computed from the corners on each call.
struct Vec2 {
  float x = 0, y = 0;
  bool operator==(const Vec2&) const = default;
};

struct Rect {
  Vec2 min, max;
  bool operator==(const Rect&) const = default;
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 center() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
  // The inset is not limited: shrinking a width of 10 by 6 gives a width of -2.
  Rect shrink(float d) const { return {{min.x + d, min.y + d}, {max.x - d, max.y - d}}; }
  Rect shrink2(float dx, float dy) const {
    return {{min.x + dx, min.y + dy}, {max.x - dx, max.y - dy}};
  }
};

}  // namespace quell::gui
