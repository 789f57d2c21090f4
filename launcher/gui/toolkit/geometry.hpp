// Points, rectangles and corner radii in the window's coordinates (points,
// y downwards), as the screens lay them out.
#pragma once

#include <algorithm>

namespace quell::gui::ui {

struct Vec2 {
  float x = 0;
  float y = 0;

  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float k) { return {a.x * k, a.y * k}; }
  friend bool operator==(Vec2, Vec2) = default;
};

// Nothing forces `min` below `max`: shrinking by more than half a side, or intersecting rects that
// lie apart, leaves a negative width or height, which empty() reports.
struct Rect {
  Vec2 min;
  Vec2 max;

  static Rect from_size(Vec2 min, Vec2 size) { return {min, min + size}; }
  // A size of (20, 10) about (50, 50) spans (40, 45) to (60, 55).
  static Rect from_center(Vec2 center, Vec2 size) { return {center - size * 0.5f, center + size * 0.5f}; }

  float left() const { return min.x; }
  float top() const { return min.y; }
  float right() const { return max.x; }
  float bottom() const { return max.y; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 size() const { return {width(), height()}; }
  Vec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
  // Negating the test makes inverted rects and those with a NaN coordinate count as empty, besides
  // those of zero width or height.
  bool empty() const { return !(max.x > min.x && max.y > min.y); }

  // The right and bottom edges are excluded, so when two rects meet along an edge only one of them
  // claims a point on it.
  bool contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
  // Grown by `d` on every side (negative shrinks).
  Rect expand(float d) const { return {{min.x - d, min.y - d}, {max.x + d, max.y + d}}; }
  Rect expand(float dx, float dy) const { return {{min.x - dx, min.y - dy}, {max.x + dx, max.y + dy}}; }
  Rect shrink(float d) const { return expand(-d); }
  Rect translate(Vec2 d) const { return {min + d, max + d}; }
  // Rects that lie apart give an inverted result: x spans of 0..10 and 20..30 become min 20, max
  // 10.
  Rect intersect(const Rect& o) const {
    return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
            {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Per-corner radii: north-west, north-east, south-west, south-east.
struct Corners {
  float nw = 0;
  float ne = 0;
  float sw = 0;
  float se = 0;

  static Corners same(float r) { return {r, r, r, r}; }
  static Corners top(float r) { return {r, r, 0, 0}; }
  static Corners bottom(float r) { return {0, 0, r, r}; }
  bool square() const { return nw <= 0 && ne <= 0 && sw <= 0 && se <= 0; }
  friend bool operator==(const Corners&, const Corners&) = default;
};

}  // namespace quell::gui::ui
