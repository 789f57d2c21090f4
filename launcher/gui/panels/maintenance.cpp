/*
 * Decides from one frame's facts which maintenance actions can start; all but OpenLogs wait until
 * no install-side job runs.
 */
#include "launcher/gui/panels/maintenance.hpp"

namespace quell::gui {

bool maintenance_enabled(MaintenanceAction action, const MaintenanceFacts& f) {
  switch (action) {
    case MaintenanceAction::Verify:
      return !f.busy && f.installed;
    case MaintenanceAction::Repair:
      return !f.busy && (f.installed || f.has_manifest);
    case MaintenanceAction::RollBack:
      return !f.busy && f.previous_kept;
    case MaintenanceAction::CheckForUpdates:
      return !f.busy;
    case MaintenanceAction::OpenLogs:
      return true;
    case MaintenanceAction::ForceReinstall:
      return !f.busy && f.has_manifest && f.platform_build;
  }
  // Reached only by a value outside the enumerators, which is refused.
  return false;
}

}  // namespace quell::gui
