// The pieces the settings panel is built from: its title, the install-folder
// row (a text field with APPLY and OPEN) and a row of three maintenance
// buttons. A maintenance row only reports its click; the panel decides what
// it starts. The install-folder row carries out APPLY and OPEN itself.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/gui/panels/maintenance.hpp"
#include "launcher/gui/toolkit/area.hpp"
#include "launcher/gui/work/shared_state.hpp"
#include "launcher/paths.hpp"

namespace quell::gui {

// The rows' cells.
inline constexpr float MAINTENANCE_CELL_HEIGHT = 38;
inline constexpr ui::Vec2 INSTALL_FIELD_SIZE{360, 34};
inline constexpr ui::Vec2 INSTALL_BUTTON_SIZE{90, 34};

// One button of a maintenance row, built anew every frame.
struct MaintenanceButton {
  std::string_view label;
  char32_t icon = 0;
  bool enabled = false;
  MaintenanceAction action = MaintenanceAction::Verify;
};

// Where a maintenance row reports its click; cleared for each row.
struct MaintenanceClick {
  bool clicked = false;
  MaintenanceAction action = MaintenanceAction::Verify;
};

// "VERIFY FILES", "REPAIR", ... and the icon of each action.
std::string_view maintenance_label(MaintenanceAction action);
char32_t maintenance_icon(MaintenanceAction action);
// The action's button under the enable rules.
MaintenanceButton maintenance_button(MaintenanceAction action, const MaintenanceFacts& facts);

// The six actions in two rows of three, in the order of their numbers.
std::array<MaintenanceButton, 3> maintenance_row(int row, const MaintenanceFacts& facts);

// Three buttons in exact cells of `cell_width` × 38 taken from the row;
// a click sets the slot (at most one per frame).
void maintenance_buttons(ui::Area& row, const std::array<MaintenanceButton, 3>& buttons,
                         float cell_width, MaintenanceClick& slot);

// "SETTINGS" in the display face.
void settings_title(ui::Area& area);

// The install folder as the App holds it: the settings (whose install_dir
// APPLY changes), the install root in use and the text of the field.
struct InstallFolder {
  Settings& settings;
  std::filesystem::path& install_root;
  std::string& edit;
};

// Why `candidate` (an absolute or relative path as typed) can't become the
// install root while `current_root` is in use, or none when it can. A folder
// that doesn't exist yet, or holds nothing, is fine. Refused: a path that
// isn't absolute (it would name another folder whenever the launcher starts
// from another working folder), something other than a folder, a folder in
// the current installation's "game" folder (updating there would move the
// installation out from under itself), and a folder whose "game" entry is
// not an installation of ours (an install would move it aside as
// "game.prev" and a later update delete it).
std::optional<std::string> install_folder_refusal(const std::filesystem::path& candidate,
                                                  const std::filesystem::path& current_root);

// Whether two paths have the same components: a trailing or doubled "/"
// doesn't matter.
bool same_components(const std::filesystem::path& a, const std::filesystem::path& b);

// APPLY: the field's text (trimmed) becomes the settings' install folder
// (empty for the data folder itself), the settings are saved, the install
// root switches to it and the status says so, with the install record read
// from the new root. A refused folder leaves everything as it was and puts
// the reason on the status line as an error.
void apply_install_folder(SharedCell& shared, const InstallFolder& folder);

// The field, APPLY (only while `busy` is clear) and OPEN.
void install_folder_row(ui::Area& row, SharedCell& shared, const InstallFolder& folder,
                        bool busy);

}  // namespace quell::gui
