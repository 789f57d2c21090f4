/*
 * Two widgets, a checkbox and a wrapped label, that measure their text first, take a cell of the
 * resulting size from the area and then paint inside it.
 */
#include "launcher/gui/toolkit/widgets.hpp"

namespace quell::gui::ui {

namespace {
constexpr float BOX = 18;
constexpr float GAP = 6;
}  // namespace

Response checkbox(Area& area, Id id, bool& value, std::string_view label, const TextFormat& format) {
  const TextLayout text = layout_text(area.ui().fonts(), label, format);
  // The taller of box and text sets the height, and both are centred on it.
  const float h = std::max(BOX, text.size.y);
  const Rect cell = area.allocate({BOX + GAP + text.size.x, h});
  Response r = area.interact(cell, id, Sense::Click);
  // Flipped before painting, so the tick already matches the new value in this frame. The click
  // area is the whole cell, label included.
  if (r.clicked) value = !value;

  const Painter p = area.painter();
  const Rect box = Rect::from_size({cell.min.x, cell.center().y - BOX / 2}, {BOX, BOX});
  const bool hot = r.hovered && r.enabled;
  p.rect_filled(box, Corners::same(4), hot ? Color::rgb(44, 39, 34) : Color::rgb(31, 28, 25));
  p.rect_stroke(box, Corners::same(4), 1, hot ? Color::premultiplied(162, 69, 27, 179) : Color::rgb(66, 58, 50));
  if (value) {
    // The tick's corners; for a box at the origin they are (4.5, 9.5), (7.5, 13) and (14, 5).
    const Vec2 pts[3] = {{box.min.x + 4.5f, box.center().y + 0.5f},
                         {box.min.x + 7.5f, box.max.y - 5.0f},
                         {box.max.x - 4.0f, box.min.y + 5.0f}};
    p.polyline(pts, 2.0f, r.enabled ? Color::rgb(238, 230, 217) : Color::rgb(100, 93, 84));
  }
  p.text({box.max.x + GAP, cell.center().y - text.size.y / 2}, text);
  return r;
}

Rect wrapped_label(Area& area, std::string_view text, const TextFormat& format, std::uint32_t max_rows) {
  // Wraps at the width left from the cursor, yet the cell takes just the size the text came to.
  const TextLayout layout = layout_text(area.ui().fonts(), text, format, Wrap{area.available().width(), max_rows});
  const Rect cell = area.allocate(layout.size);
  area.painter().text(cell.min, layout);
  return cell;
}

}  // namespace quell::gui::ui
