// Stands in for the whole-window frame until it lands: the window's ground,
// the top bar with the icon and the logo, and a bottom bar with the status
// line and the progress, so that screenshots show the state.
#pragma once

#include "launcher/gui/app.hpp"
#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/gui/toolkit/context.hpp"

namespace quell::gui {

void draw_frame_stand_in(App& app, ui::Ui& ui, const FrameSnapshot& snapshot);

}  // namespace quell::gui
