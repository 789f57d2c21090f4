#include "launcher/gui/work/world_choice.hpp"

#include <algorithm>
#include <variant>

namespace quell::gui {

using tarn_shared::protocol::WorldStatus;

std::optional<WorldEntry> choose_world(std::uint16_t wanted, const std::vector<WorldEntry>& worlds,
                                       const tarn_shared::protocol::WorldStatusMap& statuses) {
  const auto by_id = std::ranges::find(worlds, wanted, &WorldEntry::id);
  if (by_id != worlds.end()) return *by_id;
  if (worlds.empty()) return std::nullopt;
  if (statuses.empty()) return worlds.front();
  const auto free_online = std::ranges::find_if(worlds, [&](const WorldEntry& world) {
    const auto status = statuses.find(world.id);
    return !world.members && status != statuses.end() &&
           std::holds_alternative<WorldStatus::Online>(status->second.state);
  });
  return free_online != worlds.end() ? *free_online : worlds.front();
}

}  // namespace quell::gui
