// Where everything of the play bar goes, from the bar's rectangle alone.
// The world picker and the character list use the chips' rectangles too.
#pragma once

#include "launcher/gui/toolkit/geometry.hpp"

namespace quell::gui {

struct PlayBarLayout {
  ui::Rect button;        // the primary button, at the right
  ui::Rect gear;          // the settings gear, left of the button
  ui::Rect account_chip;  // from the bar's left + 20
  ui::Rect world_chip;    // 12 right of the account chip
  ui::Rect status;        // between the world chip and the gear
  bool status_shown = false;  // the status area is at least 80 wide
};

PlayBarLayout play_bar_layout(ui::Rect bar);

}  // namespace quell::gui
