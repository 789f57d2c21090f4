// What the window derives from the manifest's world list and the world
// status map: how many listed worlds are online with how many players, and
// the world the game would open on. A manifest may list hundreds of
// thousands of worlds, so this is worked out once for each list and again
// for each new status map, never on every frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "launcher/gui/work/world_statuses.hpp"
#include "launcher/manifest.hpp"

namespace quell::gui {

// Of one world list, whatever the statuses.
struct ListedWorlds {
  std::size_t count = 0;
  // The first world whose host the game would be given (valid_world_host).
  std::optional<std::size_t> first_offered;
  // The first such world of each id.
  std::unordered_map<std::uint16_t, std::size_t> offered_by_id;
  // Each id once, in the order of its first listing.
  struct Id {
    std::uint16_t id = 0;
    std::size_t listed = 0;                         // how many worlds have it
    std::optional<std::size_t> first_free_offered;  // the first free offered world with it
  };
  std::vector<Id> ids;
  // For each world, how many worlds before it have its id: what salts the
  // id of a row whose world id repeats.
  std::vector<std::uint32_t> occurrence;
};
ListedWorlds list_worlds(const std::vector<WorldEntry>& worlds);

// Of that list with a status map.
struct WorldTally {
  std::size_t online = 0;       // listed worlds whose status is Online, each listing counted
  std::uint64_t players = 0;    // the players of those worlds
  bool statuses_known = false;  // the map is not empty
  // The first free offered world that is Online.
  std::optional<std::size_t> first_free_online;
};
WorldTally tally_worlds(const ListedWorlds& listed,
                        const tarn_shared::protocol::WorldStatusMap& statuses);

// The index of the world choose_world picks for `wanted`, by the same rule.
std::optional<std::size_t> chosen_world(const ListedWorlds& listed, const WorldTally& tally,
                                        std::uint16_t wanted);

// The facts of the latest list and map asked about, kept with the shared
// values they came from.
struct WorldFactsCache {
  SharedManifest of;
  WorldStatuses statuses;
  ListedWorlds listed;
  WorldTally tally;
};

// The facts of the manifest's worlds (none without a manifest) with
// `statuses`: the list's worked out again only for another manifest, the
// tally only for another manifest or map.
const WorldFactsCache& world_facts_for(WorldFactsCache& cache, const SharedManifest& manifest,
                                       const WorldStatuses& statuses);

// The world choose_world picks for the settings' `wanted` world from the
// cached facts: none without a manifest or an offered world.
const WorldEntry* chosen_world(const WorldFactsCache& facts, std::uint16_t wanted);

}  // namespace quell::gui
