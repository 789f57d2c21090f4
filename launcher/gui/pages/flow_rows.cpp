/*
 * Fills rows in one pass, keeping item order: only the last row can still grow.
 */
#include "launcher/gui/pages/flow_rows.hpp"

namespace quell::gui {

std::vector<FlowRow> flow_rows(std::span<const float> widths, float gap, float max_width) {
  std::vector<FlowRow> rows;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // At gap 10 and maximum 120, widths 50, 60 and 40 give a row of exactly 120, then one of 40.
    if (!rows.empty() && rows.back().width + gap + widths[i] <= max_width) {
      rows.back().width += gap + widths[i];
      rows.back().end = i + 1;
    } else {
      rows.push_back({i, i + 1, widths[i]});
    }
  }
  return rows;
}

}  // namespace quell::gui
