// Short ways to write world statuses in tests.
#pragma once

#include <cstdint>

#include "tarn_shared/protocol/world_status.hpp"

namespace quell::gui::test {

using tarn_shared::protocol::WorldStatus;

inline WorldStatus checking() {
  return {WorldStatus::Checking{}};
}
inline WorldStatus offline() {
  return {WorldStatus::Offline{}};
}
inline WorldStatus online(std::uint32_t players, std::uint32_t capacity, std::uint32_t ping_ms) {
  return {WorldStatus::Online{players, capacity, ping_ms}};
}

}  // namespace quell::gui::test
