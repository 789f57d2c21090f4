// Stands in for the play bar until it lands: the status line (in the error
// colour for an error) and the progress of a running job, in the play
// bar's rectangle, so that screenshots show the state.
#pragma once

#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/gui/toolkit/area.hpp"

namespace quell::gui {

void status_line_stand_in(ui::Area& root, ui::Rect bar, const FrameSnapshot& snapshot);

}  // namespace quell::gui
