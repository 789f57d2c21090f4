// The world-status loop: one thread that asks every world of the held
// manifest for its status, pass after pass, and keeps the results in the
// shared state's world status map.
//
// Between passes it holds only a weak reference to the shared state, so it
// keeps nothing alive: it ends at the first pass after the shared state is
// gone, and drops a pass's results when that happened during the pass. It
// also ends soon after its stop signal is set (the window closing): its
// pause and a waiting exchange are cut short, and the pass's results
// dropped, so the process never ends while it still runs. The
// lock is taken only to copy the world list and to merge a pass's results,
// never during name resolution or network I/O.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "launcher/gui/work/repaint.hpp"
#include "launcher/gui/work/shared_state.hpp"
#include "launcher/gui/work/stop_signal.hpp"
#include "launcher/gui/work/world_ping.hpp"

namespace quell::gui {

struct WorldLoopOptions {
  PingTimeouts ping;
  // The pause after a pass that asked at least one world, and after one
  // that had no world to ask.
  std::chrono::milliseconds pass_pause{30'000};
  std::chrono::milliseconds idle_pause{2'000};
  // How the loop sleeps between passes (tests record the pauses instead);
  // by default on the stop signal, when there is one.
  std::function<void(std::chrono::milliseconds)> sleep;
  // Ends the loop: checked before each world and after each pass, and
  // handed to every exchange. None: the loop ends only with the state.
  std::shared_ptr<StopSignal> stop;
};

// Runs passes until the shared state is gone; blocks the calling thread.
void world_status_loop(std::weak_ptr<SharedCell> shared, std::shared_ptr<Repainter> repainter,
                       WorldLoopOptions options = {});

// The same loop on a background thread of its own (background_threads.hpp),
// ending at the latest soon after `stop` is set.
void start_world_status_loop(std::weak_ptr<SharedCell> shared, std::shared_ptr<Repainter> repainter,
                             std::shared_ptr<StopSignal> stop);

}  // namespace quell::gui
