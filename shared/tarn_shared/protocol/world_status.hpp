// What the launcher knows of each game world's availability.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <variant>

namespace tarn_shared::protocol {

// A world's last known state.
struct WorldStatus {
  struct Checking {  // no answer known yet
    bool operator==(const Checking&) const = default;
  };
  struct Offline {  // the last exchange failed, or its answer was not a Pong
    bool operator==(const Offline&) const = default;
  };
  struct Online {  // the last exchange got a Pong
    std::uint32_t players = 0;
    std::uint32_t capacity = 0;
    std::uint32_t ping_ms = 0;  // how long the exchange took, at most 9,999
    bool operator==(const Online&) const = default;
  };

  std::variant<Checking, Offline, Online> state;

  bool operator==(const WorldStatus&) const = default;
};

// World id (a manifest world's id) → its status. Entries are added or
// replaced, never removed.
using WorldStatusMap = std::unordered_map<std::uint16_t, WorldStatus>;

// The status of world `id`: Checking when the map has no entry for it.
inline WorldStatus world_status(const WorldStatusMap& map, std::uint16_t id) {
  const auto it = map.find(id);
  return it == map.end() ? WorldStatus{WorldStatus::Checking{}} : it->second;
}

}  // namespace tarn_shared::protocol
