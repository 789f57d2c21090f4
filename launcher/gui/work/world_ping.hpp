// Asking one game world for its status: one Ping, one Pong, over a TCP
// connection of its own, in the game's framed protocol.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/gui/work/stop_signal.hpp"
#include "launcher/install/world_host.hpp"
#include "launcher/manifest.hpp"
#include "tarn_shared/protocol/world_status.hpp"

namespace quell::gui {

using tarn_shared::protocol::WorldStatus;
using tarn_shared::protocol::WorldStatusMap;

// The largest stored ping_ms.
inline constexpr std::uint32_t PING_CAP_MS = 9'999;

// How long an exchange may wait: for the connection, and for each blocked
// write or read. Tests shorten them.
struct PingTimeouts {
  std::chrono::milliseconds connect{2'000};
  std::chrono::milliseconds io{2'000};

  // The bound of the whole exchange (connect, send, read; 6 s by default):
  // a world that drips its answer a byte at a time, each within the read
  // time-out, costs a pass no more than this.
  std::chrono::milliseconds whole() const { return connect + io + io; }
};

// How soon an exchange that waits on its connection notices a stop request.
inline constexpr std::chrono::milliseconds PING_STOP_CHECK{100};

// Online with the Pong's players and capacity and the time the exchange
// took; Offline for every failure (a host that fails valid_world_host,
// which is not asked at all, since the game would not be given it;
// resolution, connection, time-outs, the
// whole exchange outlasting `timeouts.whole()`, a closed connection, an
// oversized or malformed frame, any other message), and for an exchange
// cut short by `stop`: a set stop request ends its waits within
// PING_STOP_CHECK, and an answer that arrives after it is not decoded.
// Blocks for the exchange; no lock is held and nothing is logged.
WorldStatus ping_world(const WorldEntry& world, const PingTimeouts& timeouts = {},
                       const StopSignal* stop = nullptr);

// The stored latency of an exchange that took `elapsed`: whole
// milliseconds (truncated), at most PING_CAP_MS.
std::uint32_t ping_ms(std::chrono::steady_clock::duration elapsed);

}  // namespace quell::gui
