/*
 * Builds the rows of the settings panel and decides whether a typed folder may become the install
 * root. The maintenance buttons come from one table, sliced by row, and a click travels back to
 * the caller through a slot. APPLY runs a longer path: the typed text is trimmed, checked against
 * the root in use, saved to the settings and made the new root, and only then is the installed
 * version read and published. The path helpers carry that check, some looking at the disk and some
 * comparing text alone.
 */
#include "launcher/gui/panels/settings_rows.hpp"

#include <fmt/format.h>

#include <system_error>
#include <vector>

#include "launcher/gui/chrome/buttons.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/toolkit/widgets.hpp"
#include "launcher/install/install_record.hpp"
#include "launcher/install/swap.hpp"
#include "tarn_shared/text.hpp"

namespace quell::gui {

namespace fs = std::filesystem;

namespace {

// Maintenance rows.
constexpr float kMaintenanceText = 13.5f;

// Title.
constexpr float kTitleSize = 34;
constexpr float kTitleSpacing = 2;
constexpr Color kTitleColor = rgb(238, 230, 217);

// Install-folder row.
constexpr Vec2 kFieldMargin{10, 8};
constexpr float kFieldText = 14;
constexpr float kRowButtonText = 14;
constexpr char32_t kOpenIcon = Icons::folder;

// These are run-time format patterns: with_path puts the path in place of the braces, so each
// needs exactly one pair.
constexpr std::string_view kFolderSetText = "Install folder set to {}";
constexpr std::string_view kNotFullText = "Install folder not changed: {} is not a full path.";
constexpr std::string_view kNotFolderText = "Install folder not changed: {} is a file, not a folder.";
constexpr std::string_view kInsideGameText =
    "Install folder not changed: {} is inside the installed game.";
constexpr std::string_view kForeignGameText =
    "Install folder not changed: {} already holds something named \"game\" that isn't a "
    "Quellmoor installation.";

struct ActionInfo {
  MaintenanceAction action;
  std::string_view label;
  char32_t icon;
};

// The order matters: maintenance_row takes entries 0 to 2 for its first row and 3 to 5 for its
// second. Moving an entry moves its button on screen.
constexpr ActionInfo kActions[] = {
    {MaintenanceAction::Verify, "VERIFY FILES", Icons::shield_check},
    {MaintenanceAction::Repair, "REPAIR", Icons::refresh},
    {MaintenanceAction::RollBack, "ROLL BACK", Icons::chevron_left},
    {MaintenanceAction::CheckForUpdates, "CHECK FOR UPDATES", Icons::download},
    {MaintenanceAction::OpenLogs, "OPEN LOGS", Icons::file_search},
    {MaintenanceAction::ForceReinstall, "FORCE REINSTALL", Icons::download},
};

// An action that isn't in the table gets the first entry, so the returned reference is valid for
// any value.
const ActionInfo& info(MaintenanceAction action) {
  for (const ActionInfo& a : kActions)
    if (a.action == action) return a;
  return kActions[0];
}

// Iterating a path yields an empty last part after a trailing slash. Dropping empty parts makes
// "/a/b/" and "/a/b" both come out as "/", "a", "b".
std::vector<fs::path> components(const fs::path& p) {
  std::vector<fs::path> out;
  for (const fs::path& part : p)
    if (!part.empty()) out.push_back(part);
  return out;
}

// The path with links and "." / ".." resolved as far as it exists.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  // The error_code overload keeps a failed lookup from throwing. The fallback then tidies "." and
  // ".." by text alone, without following links.
  fs::path out = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : out;
}

// Whether `inner` is `outer` or lies somewhere inside it.
bool within(const fs::path& inner, const fs::path& outer) {
  // Both sides are resolved first, so a link or ".." can't hide that one lies in the other.
  // Comparing whole components instead of characters keeps "/q/game2" out of "/q/game", while
  // "/q/game/x" counts as inside.
  const auto in = components(resolved(inner));
  const auto out = components(resolved(outer));
  if (in.size() < out.size()) return false;
  for (std::size_t i = 0; i < out.size(); ++i)
    if (in[i] != out[i]) return false;
  return true;
}

bool entry_exists(const fs::path& p) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link with a missing target still counts as an
  // entry.
  return fs::exists(fs::symlink_status(p, ec));
}

std::string with_path(std::string_view text, const fs::path& path) {
  return fmt::format(fmt::runtime(text), path.string());
}

}  // namespace

std::string_view maintenance_label(MaintenanceAction action) {
  return info(action).label;
}

char32_t maintenance_icon(MaintenanceAction action) {
  return info(action).icon;
}

MaintenanceButton maintenance_button(MaintenanceAction action, const MaintenanceFacts& facts) {
  return {maintenance_label(action), maintenance_icon(action), maintenance_enabled(action, facts),
          action};
}

// Row 1 starts at entry 1 * 3 = 3 and so holds CHECK FOR UPDATES, OPEN LOGS and FORCE REINSTALL.
// `row` must be 0 or 1, as a larger one would index past the table.
std::array<MaintenanceButton, 3> maintenance_row(int row, const MaintenanceFacts& facts) {
  std::array<MaintenanceButton, 3> out;
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = maintenance_button(kActions[static_cast<std::size_t>(row) * 3 + i].action, facts);
  return out;
}

void maintenance_buttons(ui::Area& row, const std::array<MaintenanceButton, 3>& buttons,
                         float cell_width, MaintenanceClick& slot) {
  for (const MaintenanceButton& b : buttons) {
    const Rect cell = row.allocate({cell_width, MAINTENANCE_CELL_HEIGHT});
    const ui::Id id = ui::make_id("maint", static_cast<std::uint64_t>(b.action));
    if (action_button(row, cell, id, b.label, kMaintenanceText, b.icon, ButtonStyle::Quiet,
                      b.enabled)
            .clicked) {
      // The slot is only ever set here, so the caller has to clear it before the row is drawn.
      slot.clicked = true;
      slot.action = b.action;
    }
  }
}

void settings_title(ui::Area& area) {
  const ui::TextLayout title =
      layout_run(area, "SETTINGS", display(kTitleSize), kTitleColor, kTitleSpacing, kNoWrap, 1);
  const Rect cell = area.allocate(title.size);
  area.painter().text(cell.min, title);
}

// This compares text only: links and ".." are not resolved. A caller that wants the same folder on
// disk passes resolved paths.
bool same_components(const fs::path& a, const fs::path& b) {
  return components(a) == components(b);
}

std::optional<std::string> install_folder_refusal(const fs::path& candidate,
                                                  const fs::path& current_root) {
  if (!candidate.is_absolute()) return with_path(kNotFullText, candidate);
  std::error_code ec;
  const fs::file_status status = fs::status(candidate, ec);
  // A path that doesn't exist passes this test, and a link to a folder passes too because status
  // follows links.
  if (fs::exists(status) && !fs::is_directory(status)) return with_path(kNotFolderText, candidate);
  if (within(candidate, current_root / "game")) return with_path(kInsideGameText, candidate);
  // The folder in use already is ours, whatever its "game" holds.
  if (same_components(resolved(candidate), resolved(current_root))) return std::nullopt;
  const fs::path game = candidate / "game";
  if (entry_exists(game) && !load_install_record(game)) return with_path(kForeignGameText, candidate);
  return std::nullopt;
}

void apply_install_folder(SharedCell& shared, const InstallFolder& folder) {
  const std::string trimmed(tarn_shared::trim_white_space(folder.edit));
  // The data folder is stored as an empty string and skips the refusal checks. Clearing the field
  // is thus the way back to the default.
  const bool default_folder = trimmed.empty() || same_components(trimmed, data_dir());
  if (!default_folder) {
    if (auto refused = install_folder_refusal(trimmed, folder.install_root)) {
      auto state = shared.lock();
      replace_status(*state, std::move(*refused));
      state->error = true;
      return;
    }
  }
  folder.settings.install_dir = default_folder ? std::string() : trimmed;
  save_settings(folder.settings);
  // The root must switch before the version is read below, or the old folder's version would be
  // published. The field is then rewritten from the root, which shows the default folder's path
  // after an empty entry.
  folder.install_root = default_folder ? data_dir() : fs::path(trimmed);
  folder.edit = folder.install_root.string();

  publish_install(shared, installed_version(folder.install_root));
  replace_status(*shared.lock(), with_path(kFolderSetText, folder.install_root));
}

void install_folder_row(ui::Area& row, SharedCell& shared, const InstallFolder& folder,
                        bool busy) {
  ui::TextEditOptions field;
  field.font = body(kFieldText);
  field.margin = kFieldMargin;
  field.frame = true;
  const Rect field_rect = row.allocate(INSTALL_FIELD_SIZE);
  ui::text_edit(row, field_rect, ui::make_id("settings-install-dir"), folder.edit, field);

  const Rect apply = row.allocate(INSTALL_BUTTON_SIZE);
  if (action_button(row, apply, ui::make_id("settings-apply"), "APPLY", kRowButtonText,
                    std::nullopt, ButtonStyle::Quiet, !busy)
          .clicked)
    apply_install_folder(shared, folder);

  // OPEN stays enabled during a job and opens the root in use, not a path typed but not yet
  // applied.
  const Rect open = row.allocate(INSTALL_BUTTON_SIZE);
  if (action_button(row, open, ui::make_id("settings-open"), "OPEN", kRowButtonText, kOpenIcon,
                    ButtonStyle::Quiet, true)
          .clicked)
    open_folder(folder.install_root);
}

}  // namespace quell::gui
