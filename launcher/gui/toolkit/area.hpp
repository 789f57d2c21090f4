// An area: a region of the window that screens lay out and paint in. It has a rectangle, a layer, a clip rectangle, an
// opacity that everything inside it takes, an enabled flag, and a layout
// cursor: allocate() takes the next cell and leaves the item spacing after
// it; add_space() adds empty space.
#pragma once

#include <functional>

#include "launcher/gui/toolkit/context.hpp"

namespace quell::gui::ui {

enum class Direction : std::uint8_t { Vertical, Horizontal };

// The gap the layout leaves between two cells (the theme's 8 × 6).
inline constexpr Vec2 ITEM_SPACING{8, 6};

class Area {
 public:
  // The root area: the whole window on `layer`.
  Area(Ui& ui, Rect rect, Layer layer = Layer::Page);

  Ui& ui() const { return *ui_; }
  Rect rect() const { return rect_; }
  Rect clip() const { return clip_; }
  Layer layer() const { return layer_; }
  float opacity() const { return opacity_; }
  bool enabled() const { return enabled_; }
  Painter painter() const { return Painter(ui_->canvas(), layer_, clip_, opacity_); }

  // A child over `rect` (clipped to it and to this area), laid out from its
  // top-left corner.
  Area child(Rect rect, Direction direction = Direction::Vertical) const;
  // The same region with a different look or behaviour.
  Area with_opacity(float factor) const;
  Area on_layer(Layer layer) const;
  Area with_enabled(bool enabled) const;
  Area with_clip(Rect clip) const;

  // --- layout ------------------------------------------------------------
  Direction direction() const { return direction_; }
  Vec2 cursor() const { return cursor_; }
  // What is left from the cursor to the area's far edges.
  Rect available() const;
  // Takes a cell of exactly `size` at the cursor.
  Rect allocate(Vec2 size);
  void add_space(float amount);
  // Lays `content` out left to right in a row that starts at the cursor;
  // the row then counts as one cell as tall as its tallest cell.
  void horizontal(const std::function<void(Area&)>& content);
  // The rect covering every cell taken so far.
  Rect used() const { return used_; }

  // --- interaction ---------------------------------------------------------
  Response interact(Rect rect, Id id, Sense sense, bool enabled = true) const;
  // Keeps `part` of widget `id` over the widgets interacted after it on this
  // layer (Ui::keep_on_top).
  void keep_on_top(Rect part, Id id) const;

 private:
  Ui* ui_;
  Rect rect_;
  Rect clip_;
  Layer layer_;
  float opacity_ = 1;
  bool enabled_ = true;
  Direction direction_ = Direction::Vertical;
  Vec2 cursor_;
  Rect used_;
  bool any_ = false;
};

}  // namespace quell::gui::ui
