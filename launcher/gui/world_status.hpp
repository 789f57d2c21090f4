// Stand-in for the world status record of the game protocol library, with
// the same three states, until that library's record is on main.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace quell::gui {

struct WorldStatus {
  enum class State { Checking, Offline, Online };
  State state = State::Checking;
  std::uint32_t players = 0, capacity = 0, ping_ms = 0;

  static WorldStatus checking() { return {}; }
  static WorldStatus offline() { return {State::Offline}; }
  static WorldStatus online(std::uint32_t players, std::uint32_t capacity, std::uint32_t ping_ms) {
    return {State::Online, players, capacity, ping_ms};
  }
};

using WorldStatusMap = std::unordered_map<std::uint16_t, WorldStatus>;

}  // namespace quell::gui
