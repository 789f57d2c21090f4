// The world-status loop: one thread that asks every world of the held
// manifest for its status, pass after pass, and keeps the results in the
// shared state's world status map.
//
// Between passes it holds only a weak reference to the shared state, so it
// keeps nothing alive: it ends at the first pass after the shared state is
// gone, and drops a pass's results when that happened during the pass. The
// lock is taken only to copy the world list and to merge a pass's results,
// never during name resolution or network I/O.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "launcher/gui/work/repaint.hpp"
#include "launcher/gui/work/shared_state.hpp"
#include "launcher/gui/work/world_ping.hpp"

namespace quell::gui {

struct WorldLoopOptions {
  PingTimeouts ping;
  // The pause after a pass that asked at least one world, and after one
  // that had no world to ask.
  std::chrono::milliseconds pass_pause{30'000};
  std::chrono::milliseconds idle_pause{2'000};
  // How the loop sleeps between passes (tests record the pauses instead).
  std::function<void(std::chrono::milliseconds)> sleep;
};

// Runs passes until the shared state is gone; blocks the calling thread.
void world_status_loop(std::weak_ptr<SharedCell> shared, std::shared_ptr<Repainter> repainter,
                       WorldLoopOptions options = {});

// The same loop on a detached thread of its own.
void start_world_status_loop(std::weak_ptr<SharedCell> shared,
                             std::shared_ptr<Repainter> repainter);

}  // namespace quell::gui
