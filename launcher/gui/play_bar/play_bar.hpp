// The play bar along the bottom of the window: the primary button, the
// settings gear, the account chip, the world chip and the status area.
#pragma once

#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/gui/play_bar/primary_action.hpp"
#include "launcher/gui/toolkit/area.hpp"

namespace quell::gui {

struct App;

// Draws the bar into `bar` and handles every control on it; the primary
// button's click goes through on_primary_action.
void play_bar(App& app, ui::Area& root, ui::Rect bar, const FrameSnapshot& snapshot);

// The primary button's tooltip, pointer shape and click. Does nothing for an
// action that is not clickable.
void on_primary_action(App& app, ui::Ui& ui, const ui::Response& response, bool clickable,
                       const PrimaryAction& action, const FrameSnapshot& snapshot);

}  // namespace quell::gui
