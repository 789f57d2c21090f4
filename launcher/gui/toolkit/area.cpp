/*
 * Hands out cells along a cursor and passes clip, opacity, layer and enabled state down to derived
 * areas. Each derived area is a copy, so laying out in it does not move its parent's cursor;
 * horizontal() is the exception, as it books the finished row in the parent as one cell.
 */
#include "launcher/gui/toolkit/area.hpp"

#include <algorithm>

namespace quell::gui::ui {

Area::Area(Ui& ui, Rect rect, Layer layer)
    : ui_(&ui), rect_(rect), clip_(rect), layer_(layer), cursor_(rect.min), used_{rect.min, rect.min} {}

Area Area::child(Rect rect, Direction direction) const {
  Area a = *this;
  a.rect_ = rect;
  a.clip_ = clip_.intersect(rect);
  a.direction_ = direction;
  a.cursor_ = rect.min;
  a.used_ = {rect.min, rect.min};
  a.any_ = false;
  return a;
}

Area Area::with_opacity(float factor) const {
  Area a = *this;
  a.opacity_ = std::clamp(opacity_ * factor, 0.0f, 1.0f);
  return a;
}

Area Area::on_layer(Layer layer) const {
  Area a = *this;
  a.layer_ = layer;
  return a;
}

Area Area::with_enabled(bool enabled) const {
  Area a = *this;
  a.enabled_ = enabled_ && enabled;
  return a;
}

Area Area::with_clip(Rect clip) const {
  Area a = *this;
  a.clip_ = clip_.intersect(clip);
  return a;
}

Rect Area::available() const { return {cursor_, rect_.max}; }

Rect Area::allocate(Vec2 size) {
  size = {std::max(size.x, 0.0f), std::max(size.y, 0.0f)};
  const Rect cell = Rect::from_size(cursor_, size);
  // The first cell replaces the starting point instead of joining it; otherwise an add_space()
  // before it would stretch the used rect back to the corner.
  used_ = any_ ? Rect{{std::min(used_.min.x, cell.min.x), std::min(used_.min.y, cell.min.y)},
                      {std::max(used_.max.x, cell.max.x), std::max(used_.max.y, cell.max.y)}}
               : cell;
  any_ = true;
  // A cell 20 high at y = 100 leaves the cursor at 126.
  if (direction_ == Direction::Vertical) cursor_.y = cell.max.y + ITEM_SPACING.y;
  else cursor_.x = cell.max.x + ITEM_SPACING.x;
  return cell;
}

void Area::add_space(float amount) {
  if (direction_ == Direction::Vertical) cursor_.y += amount;
  else cursor_.x += amount;
}

void Area::horizontal(const std::function<void(Area&)>& content) {
  // The max keeps the row from having a negative height once the cursor is below the area's end.
  Area row = child({cursor_, {rect_.max.x, std::max(rect_.max.y, cursor_.y)}}, Direction::Horizontal);
  // child() narrowed the clip to the row; the parent's clip is put back so that tall cells are not
  // cut off there.
  row.clip_ = clip_;
  content(row);
  // Measured from the cells, not the row's cursor, so no trailing gap counts: two cells 30 wide
  // make 68. An empty row still costs one item spacing.
  const Rect used = row.any_ ? row.used_ : Rect{cursor_, cursor_};
  allocate({used.max.x - cursor_.x, used.max.y - cursor_.y});
}

Response Area::interact(Rect rect, Id id, Sense sense, bool enabled) const {
  return ui_->interact(rect, id, sense, layer_, clip_, enabled && enabled_);
}

void Area::keep_on_top(Rect part, Id id) const { ui_->keep_on_top(part, id, layer_, clip_); }

}  // namespace quell::gui::ui
