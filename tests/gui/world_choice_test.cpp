/*
 * Pins down the order in which choose_world settles on a world: the one with the wanted id
 * whatever its status, else the first that is online and not for members, else the first in the
 * list, else none. Worlds whose host the game's list would refuse are passed over at every step.
 * Statuses are looked up by id, and an id without one counts as not online. The table feeds its
 * cases through the same checks, and a last call tells two worlds with one id apart.
 */
#include "launcher/gui/work/world_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quell::gui {
namespace {

using tarn_shared::protocol::WorldStatus;
using tarn_shared::protocol::WorldStatusMap;

const WorldStatus kOnline{WorldStatus::Online{10, 100, 30}};
const WorldStatus kOffline{WorldStatus::Offline{}};
const WorldStatus kChecking{WorldStatus::Checking{}};

WorldEntry world(std::uint16_t id, bool members, std::string host = "127.0.0.1") {
  return WorldEntry{id, "World " + std::to_string(id), std::move(host), members, "", ""};
}

// A world the game's list leaves out: its host is no host.
WorldEntry unlisted(std::uint16_t id) {
  return world(id, false, "a,5=evil");
}

TEST(ChooseWorld, Table) {
  struct Case {
    std::string what;
    std::uint16_t wanted;
    std::vector<WorldEntry> worlds;
    WorldStatusMap statuses;
    std::optional<std::uint16_t> chosen;
  };
  // In the second case world 9 is not listed, 1 is online but for members and 2 is free but
  // offline, so 3 is chosen.
  const std::vector<Case> cases = {
      {"the wanted world whatever its state",
       7,
       {world(1, true), world(2, false), world(7, true)},
       {{1, kOnline}, {2, kOffline}, {7, kOffline}},
       7},
      {"first free online world",
       9,
       {world(1, true), world(2, false), world(3, false)},
       {{1, kOnline}, {2, kOffline}, {3, kOnline}},
       3},
      {"no free world online: the first",
       9,
       {world(1, true), world(2, false), world(3, false)},
       {{1, kOnline}, {2, kOffline}, {3, kOffline}},
       1},
      {"no statuses yet: the first", 9, {world(4, true), world(5, false)}, {}, 4},
      {"a world without an entry is not online",
       9,
       {world(1, false), world(2, false)},
       {{2, kOnline}},
       2},
      {"checking is not online", 9, {world(1, false), world(2, false)}, {{1, kChecking}}, 1},
      {"the first of two worlds with the wanted id",
       2,
       {world(1, false), world(2, true), world(2, false)},
       {},
       2},
      {"an empty list", 1, {}, {{1, kOnline}}, std::nullopt},
      {"a wanted world the game is not given: the first free online one",
       3,
       {world(1, true), world(2, false), unlisted(3)},
       {{1, kOnline}, {2, kOnline}, {3, kOffline}},
       2},
      {"the later of two with the wanted id when only it is given",
       3,
       {unlisted(3), world(3, true, " 127.0.0.1:+80 ")},
       {},
       3},
      {"the first world the game is given", 9, {unlisted(1), world(2, true)}, {}, 2},
      {"no world the game is given", 1, {unlisted(1), unlisted(2)}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto chosen = choose_world(c.wanted, c.worlds, c.statuses);
    // Presence is compared first, so that `*c.chosen` is read only when it holds a value.
    ASSERT_EQ(chosen.has_value(), c.chosen.has_value()) << c.what;
    if (chosen) {
      EXPECT_EQ(chosen->id, *c.chosen) << c.what;
    }
  }
  // Of two worlds with the wanted id, the first in list order.
  const auto first = choose_world(2, {world(1, false), world(2, true), world(2, false)}, {});
  // Both candidates have id 2, so the id can't show which was taken; only the first is for
  // members.
  EXPECT_TRUE(first->members);
}

}  // namespace
}  // namespace quell::gui
