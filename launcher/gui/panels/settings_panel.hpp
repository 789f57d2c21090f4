// The settings panel: a modal over the whole window, open while the App's
// settings_open is set. It holds the install folder and close-on-play, says
// where sign-ins are kept, runs the six maintenance actions and shows the
// launcher's version, update source and log folder. It closes on its close
// button, a click on the backdrop, or Escape.
#pragma once

#include <array>
#include <filesystem>

#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/gui/panels/maintenance.hpp"
#include "launcher/gui/toolkit/area.hpp"

namespace quell::gui {

struct App;

// The enable facts of this frame. "game.prev" in the install root (any
// kind of entry; an error counts as none) is looked up only while no job
// runs.
MaintenanceFacts maintenance_facts(const FrameSnapshot& snapshot,
                                   const std::filesystem::path& install_root);

// Starts what a maintenance button stands for: a job (each starter does
// nothing while another job runs) or the log folder in the file browser.
void run_maintenance(App& app, MaintenanceAction action);

// Where this frame put the panel and its controls.
struct SettingsPanelLayout {
  ui::Rect frame;
  ui::Rect close;
  ui::Rect folder_field;
  ui::Rect apply;
  ui::Rect open;
  ui::Rect close_on_play;
  std::array<ui::Rect, 6> maintenance;  // in the order of the action numbers
};

// Draws the panel for one frame and carries out its clicks.
SettingsPanelLayout settings_panel(App& app, ui::Area& root, const FrameSnapshot& snapshot);

}  // namespace quell::gui
