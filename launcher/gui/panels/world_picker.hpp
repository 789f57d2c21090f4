// The world picker: a panel above the play bar's world chip listing the
// manifest's first eight worlds with their status and load; a click picks
// the world the game opens on. "ALL WORLDS" shows the Worlds page.
#pragma once

#include <cstdint>
#include <utility>

#include "launcher/gui/chrome/palette.hpp"
#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/gui/toolkit/area.hpp"

namespace quell::gui {

struct App;

// The load bar of an online world: players / max(capacity, 1), kept within
// 0.02..1, and its colour (good below 0.6, warn below 0.9, else bad).
std::pair<float, Color> world_load(std::uint32_t players, std::uint32_t capacity);

// Draws the picker for one frame while `world_menu_open` is set, on the
// overlay layer of `root` (the whole window), and handles its clicks and a
// press outside it and the world chip.
void world_picker(App& app, ui::Area& root, const FrameSnapshot& snapshot);

}  // namespace quell::gui
