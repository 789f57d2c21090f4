/*
 * Chooses a world by trying a few rules in turn over the list, each taking the first match in list
 * order.
 */
#include "launcher/gui/work/world_choice.hpp"

#include <algorithm>
#include <variant>

#include "launcher/install/world_host.hpp"

namespace quell::gui {

using tarn_shared::protocol::WorldStatus;

std::optional<WorldEntry> choose_world(std::uint16_t wanted, const std::vector<WorldEntry>& worlds,
                                       const tarn_shared::protocol::WorldStatusMap& statuses) {
  // The game is given only the worlds whose host passes the check: the
  // others can't be played on.
  const auto offered = [](const WorldEntry& world) { return valid_world_host(world.host); };
  // The wanted world wins even when it is offline or for members; only its host can rule it out.
  const auto by_id = std::ranges::find_if(
      worlds, [&](const WorldEntry& world) { return world.id == wanted && offered(world); });
  if (by_id != worlds.end()) return *by_id;
  const auto first = std::ranges::find_if(worlds, offered);
  if (first == worlds.end()) return std::nullopt;
  if (statuses.empty()) return *first;
  const auto free_online = std::ranges::find_if(worlds, [&](const WorldEntry& world) {
    const auto status = statuses.find(world.id);
    return !world.members && status != statuses.end() &&
           std::holds_alternative<WorldStatus::Online>(status->second.state) && offered(world);
  });
  // With world 1 offline, world 2 online for members and world 3 online and free, an unlisted
  // wanted id gives world 3; were 3 offline too, it would give world 1.
  return free_online != worlds.end() ? *free_online : *first;
}

}  // namespace quell::gui
