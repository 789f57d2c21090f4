/*
 * Splits the choice of a world into parts that can be kept between calls. list_worlds derives what
 * depends on the list alone, tally_worlds adds what depends on the statuses, and chosen_world then
 * answers from both without walking the list, by the same rules as choose_world. world_facts_for
 * recomputes only the part whose input changed. Worlds are referred to by their index in the
 * manifest's list, so the facts only hold for the list they were made from.
 */
#include "launcher/gui/work/world_facts.hpp"

#include <variant>

#include "launcher/install/world_host.hpp"

namespace quell::gui {

using tarn_shared::protocol::WorldStatus;

ListedWorlds list_worlds(const std::vector<WorldEntry>& worlds) {
  ListedWorlds out;
  out.count = worlds.size();
  out.occurrence.reserve(worlds.size());
  std::unordered_map<std::uint16_t, std::size_t> slot_of;  // id -> index into out.ids
  for (std::size_t i = 0; i < worlds.size(); ++i) {
    const WorldEntry& world = worlds[i];
    // Entries with the same id share one slot: ids 5, 7, 5 use slots 0, 1, 0 and get the
    // occurrences 0, 0, 1.
    const auto [slot, added] = slot_of.try_emplace(world.id, out.ids.size());
    if (added) out.ids.push_back({world.id, 0, std::nullopt});
    ListedWorlds::Id& id = out.ids[slot->second];
    out.occurrence.push_back(static_cast<std::uint32_t>(id.listed));
    ++id.listed;
    // Worlds that fail the host check still count as listed, but can't be chosen.
    if (!valid_world_host(world.host)) continue;
    if (!out.first_offered) out.first_offered = i;
    // try_emplace keeps the earliest index when an id is listed twice.
    out.offered_by_id.try_emplace(world.id, i);
    if (!world.members && !id.first_free_offered) id.first_free_offered = i;
  }
  return out;
}

WorldTally tally_worlds(const ListedWorlds& listed,
                        const tarn_shared::protocol::WorldStatusMap& statuses) {
  WorldTally tally;
  tally.statuses_known = !statuses.empty();
  for (const ListedWorlds::Id& id : listed.ids) {
    const auto status = statuses.find(id.id);
    if (status == statuses.end()) continue;
    const auto* online = std::get_if<WorldStatus::Online>(&status->second.state);
    if (online == nullptr) continue;
    tally.online += id.listed;
    // Each listing counts: an id listed twice with 30 players online adds 2 worlds and 60 players.
    // The sum is taken in 64 bits.
    tally.players += id.listed * std::uint64_t{online->players};
    // Ids come in order of first listing, which needn't be the order of their first free offered
    // entry, so the lowest index is sought.
    if (id.first_free_offered &&
        (!tally.first_free_online || *id.first_free_offered < *tally.first_free_online))
      tally.first_free_online = id.first_free_offered;
  }
  return tally;
}

std::optional<std::size_t> chosen_world(const ListedWorlds& listed, const WorldTally& tally,
                                        std::uint16_t wanted) {
  if (const auto by_id = listed.offered_by_id.find(wanted); by_id != listed.offered_by_id.end())
    return by_id->second;
  if (!listed.first_offered || !tally.statuses_known) return listed.first_offered;
  return tally.first_free_online ? tally.first_free_online : listed.first_offered;
}

const WorldFactsCache& world_facts_for(WorldFactsCache& cache, const SharedManifest& manifest,
                                       const WorldStatuses& statuses) {
  const bool new_list = cache.of != manifest;
  if (new_list) {
    cache.listed = manifest ? list_worlds(manifest->worlds) : ListedWorlds{};
    cache.of = manifest;
  }
  // The tally rests on the list as well, so a new list needs a new one even under unchanged
  // statuses.
  if (new_list || !cache.statuses.same(statuses)) {
    cache.tally = tally_worlds(cache.listed, statuses);
    cache.statuses = statuses;
  }
  return cache;
}

// The result points into the manifest that `facts.of` refers to, so it must not be used once that
// manifest is gone.
const WorldEntry* chosen_world(const WorldFactsCache& facts, std::uint16_t wanted) {
  if (!facts.of) return nullptr;
  const auto index = chosen_world(facts.listed, facts.tally, wanted);
  return index ? &facts.of->worlds[*index] : nullptr;
}

}  // namespace quell::gui
