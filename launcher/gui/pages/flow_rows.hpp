// Controls of measured widths set left to right in rows that wrap: the tag
// chips of the News page and the community links of the Account page. The
// rows are worked out before anything is drawn, so a caller can draw only
// the rows in view.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace quell::gui {

struct FlowRow {
  std::size_t first = 0;  // index of the row's first item
  std::size_t end = 0;    // one past its last
  float width = 0;        // from the first item's left to the last one's right
};

// Items of `widths`, `gap` apart, in rows no wider than `max_width`; an
// item wider than that has a row of its own. No item, no row.
std::vector<FlowRow> flow_rows(std::span<const float> widths, float gap, float max_width);

}  // namespace quell::gui
