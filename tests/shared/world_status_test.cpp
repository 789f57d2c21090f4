/*
 * Checks the lookup of a world's status: worlds 1 and 2 come back as stored, while world 3, which
 * has no entry, reads as Checking and not as Offline.
 */
#include "tarn_shared/protocol/world_status.hpp"

#include <gtest/gtest.h>

namespace tarn_shared::protocol {
namespace {

TEST(WorldStatusMap, AWorldWithoutEntryIsChecking) {
  WorldStatusMap map;
  map[1] = WorldStatus{WorldStatus::Online{12, 2'000, 41}};
  map[2] = WorldStatus{WorldStatus::Offline{}};
  EXPECT_EQ(world_status(map, 1), (WorldStatus{WorldStatus::Online{12, 2'000, 41}}));
  EXPECT_EQ(world_status(map, 2), WorldStatus{WorldStatus::Offline{}});
  EXPECT_EQ(world_status(map, 3), WorldStatus{WorldStatus::Checking{}});
}

}  // namespace
}  // namespace tarn_shared::protocol
