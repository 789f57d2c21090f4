#include "launcher/gui/toolkit/rows_in_view.hpp"

#include <algorithm>
#include <cmath>

namespace quell::gui::ui {

RowSpan rows_in_view(double top, double pitch, double height, std::size_t count, Rect clip,
                     float margin) {
  if (count == 0 || !(pitch > 0)) return {};
  const double from = static_cast<double>(clip.top()) - margin;
  const double to = static_cast<double>(clip.bottom()) + margin;
  const double n = static_cast<double>(count);
  // Row i is in view when top + i·pitch + height >= from and top + i·pitch <= to.
  const double first = std::clamp(std::ceil((from - top - height) / pitch), 0.0, n);
  const double end = std::clamp(std::floor((to - top) / pitch) + 1, 0.0, n);
  if (!(end > first)) return {};
  return {static_cast<std::size_t>(first), static_cast<std::size_t>(end)};
}

}  // namespace quell::gui::ui
