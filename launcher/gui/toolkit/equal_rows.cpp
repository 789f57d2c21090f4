#include "launcher/gui/toolkit/equal_rows.hpp"

#include <algorithm>
#include <cmath>

namespace quell::gui::ui {
namespace {

// The rows count as whole numbers of pitches below the first row's top: the
// first at `offset` or below it, and the last at `offset` or above it, each
// kept in 0..count.
std::size_t first_at_or_below(double offset, double pitch, std::size_t count) {
  if (!(offset > 0)) return 0;
  const double row = std::ceil(offset / pitch);
  return row >= static_cast<double>(count) ? count : static_cast<std::size_t>(row);
}
std::size_t end_at_or_above(double offset, double pitch, std::size_t count) {
  if (!(offset >= 0)) return 0;
  const double row = std::floor(offset / pitch) + 1;
  return row >= static_cast<double>(count) ? count : static_cast<std::size_t>(row);
}

// One cell standing for `rows` rows not drawn: as tall as they and the
// gaps between them, so that the cursor ends where theirs would.
void skip_rows(Area& area, float width, std::size_t rows, double pitch) {
  if (rows == 0) return;
  area.allocate({width, static_cast<float>(static_cast<double>(rows) * pitch - ITEM_SPACING.y)});
}

}  // namespace

RowRange rows_in_view(double top, float height, float pitch, std::size_t count, float view_top,
                      float view_bottom, float margin) {
  // Row i runs from top + i * pitch, `height` down; it is in view when its
  // bottom is not above the view's top and its top not below the view's
  // bottom, the margin given to both.
  const double first_reach = static_cast<double>(view_top) - margin - top - height;
  const double last_reach = static_cast<double>(view_bottom) + margin - top;
  const std::size_t first = first_at_or_below(first_reach, pitch, count);
  const std::size_t end = end_at_or_above(last_reach, pitch, count);
  if (first >= end) return {};  // none in view
  return {first, end};
}

RowRange equal_rows(Area& area, Vec2 size, std::size_t count, float margin,
                    const std::function<void(std::size_t, Rect)>& draw) {
  const double pitch = static_cast<double>(size.y) + ITEM_SPACING.y;
  const RowRange shown = rows_in_view(area.cursor().y, size.y, static_cast<float>(pitch), count,
                                      area.clip().top(), area.clip().bottom(), margin);
  skip_rows(area, size.x, shown.first, pitch);
  for (std::size_t i = shown.first; i < shown.end; ++i) draw(i, area.allocate(size));
  skip_rows(area, size.x, count - shown.end, pitch);
  return shown;
}

}  // namespace quell::gui::ui
