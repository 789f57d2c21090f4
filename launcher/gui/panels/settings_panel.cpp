/*
 * Builds the settings window for one frame and starts what its controls ask for. settings_panel
 * opens the modal and has panel_content fill it from top to bottom: title, install folder, launch
 * option, maintenance buttons and version note. Along the way the rectangles of the controls are
 * recorded in a SettingsPanelLayout, which is returned to the caller. Maintenance clicks go to
 * run_maintenance, and which buttons are enabled rests on maintenance_facts.
 */
#include "launcher/gui/panels/settings_panel.hpp"

#include <fmt/format.h>

#include <system_error>

#include "launcher/gui/app.hpp"
#include "launcher/gui/chrome/buttons.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/panels/settings_rows.hpp"
#include "launcher/gui/toolkit/modal.hpp"
#include "launcher/gui/toolkit/widgets.hpp"
#include "launcher/paths.hpp"
#include "launcher/version.hpp"

namespace quell::gui {

namespace fs = std::filesystem;

namespace {

constexpr float kContentWidth = 560;
// 526 + 34 = 560, so the close button ends flush with the content's right edge.
constexpr float kCloseLeft = 526;  // from the content's left edge
constexpr float kCloseSize = 34;
constexpr float kCloseIconSize = 18;
constexpr char32_t kCloseIcon = Icons::close;
constexpr Color kCloseHover = rgb(52, 46, 40);

constexpr float kGapBeforeFolder = 10;
constexpr float kGapBeforeLaunch = 14;
constexpr float kGapBeforeMaintenance = 14;
constexpr float kGapBetweenRows = 4;
constexpr float kGapBeforeVersion = 16;

constexpr float kCheckboxText = 14.5f;
constexpr float kNoteText = 12.5f;
// Three cells and two 8-point gaps fill the content width.
constexpr float kMaintenanceCell = (kContentWidth - 2 * ui::ITEM_SPACING.x) / 3;

constexpr std::string_view kCloseOnPlayText = "Close the launcher when the game starts";
// Formatted through fmt::runtime, so the placeholders are not checked at compile time: this text
// needs one argument and kVersionText four. A placeholder without an argument throws when the
// panel is drawn.
constexpr std::string_view kSignInsText =
    "Saved sign-ins are kept in the {}. Sign out or remove a character from the character list.";
constexpr std::string_view kVersionText = "Launcher {}  \u00b7  {}\nUpdate source: {}\nLogs: {}";

// Looks at the entry itself without following a symbolic link, so a link whose target is gone
// still counts. A failed query yields false instead of throwing.
bool entry_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// A null store means that sign-ins are held in memory only, and the note in the panel then says
// so.
std::string_view store_name(const App& app) {
  return app.accounts.store ? app.accounts.store->name() : std::string_view("memory (not saved)");
}

// A row of three maintenance buttons; the rects of its cells.
std::array<Rect, 3> maintenance_row_cells(ui::Area& area, int row, const MaintenanceFacts& facts,
                                          MaintenanceClick& click) {
  // Read before the row is laid out, since laying it out moves the cursor on.
  const Vec2 start = area.cursor();
  area.horizontal([&](ui::Area& cells) {
    maintenance_buttons(cells, maintenance_row(row, facts), kMaintenanceCell, click);
  });
  std::array<Rect, 3> out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // With 8-point gaps a cell is (560 - 16) / 3, about 181.3 wide, so the second one starts about
    // 189.3 from the left. This must match how the row places its buttons, because the rectangles
    // are computed here and not taken from them.
    const float left = start.x + static_cast<float>(i) * (kMaintenanceCell + ui::ITEM_SPACING.x);
    out[i] = Rect::from_size({left, start.y}, {kMaintenanceCell, MAINTENANCE_CELL_HEIGHT});
  }
  return out;
}

void panel_content(App& app, ui::Area& area, const FrameSnapshot& snapshot,
                   SettingsPanelLayout& layout) {
  const Rect content = area.rect();

  const float title_top = area.cursor().y;
  area.horizontal([](ui::Area& row) { settings_title(row); });
  // Placed by hand at the title's height, as the title row has already moved the cursor below
  // itself.
  layout.close = Rect::from_size({content.left() + kCloseLeft, title_top}, {kCloseSize, kCloseSize});
  if (icon_button(area, layout.close, ui::make_id("settings-close"), kCloseIcon, kCloseHover,
                  kCloseIconSize, true)
          .clicked)
    app.settings_open = false;

  area.add_space(kGapBeforeFolder);
  section_label(area, "INSTALL FOLDER");
  const float folder_top = area.cursor().y;
  area.horizontal([&](ui::Area& row) {
    install_folder_row(row, *app.shared, {app.settings, app.install_root, app.install_dir_edit},
                       snapshot.busy);
  });
  // From one button's left edge to the next: its width plus the gap.
  const float step = INSTALL_BUTTON_SIZE.x + ui::ITEM_SPACING.x;
  layout.folder_field = Rect::from_size({content.left(), folder_top}, INSTALL_FIELD_SIZE);
  layout.apply = Rect::from_size(
      {layout.folder_field.right() + ui::ITEM_SPACING.x, folder_top}, INSTALL_BUTTON_SIZE);
  layout.open = Rect::from_size({layout.apply.left() + step, folder_top}, INSTALL_BUTTON_SIZE);

  area.add_space(kGapBeforeLaunch);
  section_label(area, "LAUNCH");
  const ui::Response close_on_play =
      ui::checkbox(area, ui::make_id("settings-close-on-play"), app.settings.close_on_play,
                   kCloseOnPlayText, text_format(body(kCheckboxText), Palette::muted));
  layout.close_on_play = close_on_play.rect;
  // Written only on the click that changes the box, not on every frame.
  if (close_on_play.clicked) save_settings(app.settings);
  ui::wrapped_label(area, fmt::format(fmt::runtime(kSignInsText), store_name(app)),
                    text_format(body(kNoteText), Palette::dim));

  area.add_space(kGapBeforeMaintenance);
  section_label(area, "MAINTENANCE");
  // Gathered once, so both rows of buttons are judged by the same facts.
  const MaintenanceFacts facts = maintenance_facts(snapshot, app.install_root);
  // One record per row, so drawing the second row cannot overwrite a click in the first.
  MaintenanceClick first, second;
  const auto top = maintenance_row_cells(area, 0, facts, first);
  area.add_space(kGapBetweenRows);
  const auto bottom = maintenance_row_cells(area, 1, facts, second);
  // Indexes 0 to 2 are the upper row, 3 to 5 the lower.
  for (std::size_t i = 0; i < 3; ++i) {
    layout.maintenance[i] = top[i];
    layout.maintenance[i + 3] = bottom[i];
  }
  // At most one action starts in a frame, and the upper row goes first.
  if (first.clicked)
    run_maintenance(app, first.action);
  else if (second.clicked)
    run_maintenance(app, second.action);

  area.add_space(kGapBeforeVersion);
  ui::wrapped_label(area,
                    fmt::format(fmt::runtime(kVersionText), LAUNCHER_VERSION, app.platform,
                                app.manifest_source, log_dir().string()),
                    text_format(body(kNoteText), Palette::dim));
}

}  // namespace

MaintenanceFacts maintenance_facts(const FrameSnapshot& snapshot, const fs::path& install_root) {
  MaintenanceFacts f;
  f.busy = snapshot.busy;
  f.installed = snapshot.install != nullptr;
  f.has_manifest = (snapshot.manifest != nullptr);
  f.platform_build = snapshot.platform_build;
  // The disk is not asked while a job runs, so false can also mean busy. RollBack is disabled then
  // in either case.
  f.previous_kept = !snapshot.busy && entry_exists(install_root / "game.prev");
  return f;
}

// Does not test the enable rules itself; a caller should go by maintenance_enabled first. Each job
// gets inputs gathered from the app at the moment it starts.
void run_maintenance(App& app, MaintenanceAction action) {
  switch (action) {
    case MaintenanceAction::Verify:
      return start_verify_job(job_inputs(app));
    case MaintenanceAction::Repair:
      return start_repair_job(job_inputs(app));
    case MaintenanceAction::RollBack:
      return start_rollback_job(job_inputs(app));
    case MaintenanceAction::CheckForUpdates:
      return start_check_job(job_inputs(app));
    case MaintenanceAction::OpenLogs:
      return open_folder(log_dir());
    case MaintenanceAction::ForceReinstall:
      return start_install_job(job_inputs(app), true);
  }
}

// The content callback captures `layout` by reference and fills in the controls' rectangles; the
// frame is known only once the modal has returned.
SettingsPanelLayout settings_panel(App& app, ui::Area& root, const FrameSnapshot& snapshot) {
  SettingsPanelLayout layout;
  ui::ModalStyle style;
  style.content_width = kContentWidth;
  const ui::ModalResponse modal =
      ui::modal(root.ui(), ui::make_id("settings-panel"), style,
                [&](ui::Area& area) { panel_content(app, area, snapshot, layout); });
  layout.frame = modal.frame;
  // A click on the backdrop or Escape closes the panel just as the close button does. This frame's
  // contents have already been drawn by then, so the layout returned is still filled in.
  if (modal.backdrop_clicked || modal.escape) app.settings_open = false;
  return layout;
}

}  // namespace quell::gui
