// Rows of one height down an area, of which only those near the view are
// drawn: the rows above and below it take their room as one block each, so
// a list of millions costs what the rows in view cost, and the rows that are
// drawn sit at small coordinates however far down the list the view is.
#pragma once

#include <cstddef>
#include <functional>

#include "launcher/gui/toolkit/area.hpp"

namespace quell::gui::ui {

// Rows first..end-1 of a list.
struct RowRange {
  std::size_t first = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - first; }
  bool operator==(const RowRange&) const = default;
};

// Which of `count` rows, `height` tall and `pitch` apart from `top` down,
// reach within `margin` of the span from `view_top` to `view_bottom`; {0, 0}
// when none does.
RowRange rows_in_view(double top, float height, float pitch, std::size_t count, float view_top,
                      float view_bottom, float margin);

// Lays out `count` rows of `size` from the cursor of a vertical area, the
// area's item spacing between them, as allocating each would; calls
// `draw(i, rect)` for the rows within `margin` of the area's clip only.
// Returns the rows drawn.
RowRange equal_rows(Area& area, Vec2 size, std::size_t count, float margin,
                    const std::function<void(std::size_t, Rect)>& draw);

}  // namespace quell::gui::ui
