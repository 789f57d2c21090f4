// The painter: shapes, meshes, pictures and text on one layer, inside one
// clip rectangle, at one opacity. Colours are premultiplied (Color); every
// shape is converted once to the renderer's straight alpha here.
//
// A Painter is a small value: with_clip, with_opacity and on_layer give
// derived painters (nested clips intersect, opacities multiply).
#pragma once

#include <array>
#include <optional>
#include <span>

#include "launcher/gui/toolkit/color.hpp"
#include "launcher/gui/toolkit/geometry.hpp"
#include "launcher/gui/toolkit/layers.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"
#include "launcher/gui/toolkit/textures.hpp"

namespace quell::gui::ui {

// A blurred shadow: the shape moved by `offset`, grown by `spread`, its edge
// faded linearly from `color` to nothing over `blur` points centred on it.
struct Shadow {
  Vec2 offset;
  float blur = 0;
  float spread = 0;
  Color color = BLACK;
  // The shape casting it is opaque and painted over it: the shadow's solid
  // middle, when it lies wholly under that shape, is left out and only its
  // blurred edge is painted (the same pixels, less to fill).
  bool cast_by_opaque = false;
};

class Painter {
 public:
  Painter(Canvas& canvas, Layer layer, Rect clip, float opacity = 1.0f);

  Painter with_clip(Rect clip) const;
  Painter with_opacity(float factor) const;
  Painter on_layer(Layer layer) const;

  Layer layer() const { return layer_; }
  Rect clip() const { return clip_; }
  float opacity() const { return opacity_; }

  void rect_filled(Rect rect, Corners radii, Color color) const;
  // A stroke of `width` lying inside the rect's edge.
  void rect_stroke(Rect rect, Corners radii, float width, Color color) const;
  void shadow(Rect rect, Corners radii, const Shadow& shadow) const;
  // Left-to-right and top-to-bottom gradients over a rect.
  void hgradient(Rect rect, Color left, Color right) const;
  void vgradient(Rect rect, Color top, Color bottom) const;
  // Four vertices (in order around the quad) with a colour each; triangles
  // (0,1,2) and (0,2,3).
  void mesh(const std::array<Vec2, 4>& points, const std::array<Color, 4>& colors) const;
  void circle_filled(Vec2 center, float radius, Color color) const;
  void circle_stroke(Vec2 center, float radius, float width, Color color) const;
  void line(Vec2 a, Vec2 b, float width, Color color) const;
  // An open path through the points.
  void polyline(std::span<const Vec2> points, float width, Color color) const;
  // A texture over `rect`, showing `uv` (0..1) of it, multiplied by `tint`.
  void image(const Texture& texture, Rect rect, Rect uv = {{0, 0}, {1, 1}}, Color tint = WHITE) const;
  // The same with rounded corners; the rounded ones share the largest of
  // the radii (a card's top corners, a banner's left ones).
  void image_rounded(const Texture& texture, Rect rect, Corners radii, Rect uv = {{0, 0}, {1, 1}},
                     Color tint = WHITE) const;
  // A laid-out text with its top-left corner at `pos`, in its own colours or
  // all in `color`.
  void text(Vec2 pos, const TextLayout& layout, std::optional<Color> color = std::nullopt) const;

 private:
  struct Scope;
  Color faded(Color c) const { return opacity_ >= 1.0f ? c : c.scaled(opacity_); }

  Canvas* canvas_;
  Layer layer_;
  Rect clip_;
  float opacity_;
};

}  // namespace quell::gui::ui
