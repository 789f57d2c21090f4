// Which rows of a long list lie in view: a list of equal rows costs what the
// rows in view cost, whatever its length. Row positions are worked out in
// double precision, so rows far down a list of millions still land on their
// points.
#pragma once

#include <cstddef>

#include "launcher/gui/toolkit/geometry.hpp"

namespace quell::gui::ui {

// Rows `first` up to (not including) `end`.
struct RowSpan {
  std::size_t first = 0;
  std::size_t end = 0;
  std::size_t count() const { return end - first; }
  bool operator==(const RowSpan&) const = default;
};

// Of `count` rows `height` tall, the first with its top at `top` and one
// every `pitch` points, those that reach into `clip` grown by `margin`
// above and below.
RowSpan rows_in_view(double top, double pitch, double height, std::size_t count, Rect clip,
                     float margin);

}  // namespace quell::gui::ui
