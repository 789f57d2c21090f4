// Asking the window to draw again, from any thread.
//
// Background work (install jobs, account jobs, picture fetches, the world
// status loop) never touches the window: it records its result, then asks
// for a repaint through this interface. The window implements it; tests
// implement it with a counter.
#pragma once

#include <chrono>

namespace quell::gui {

class Repainter {
 public:
  virtual ~Repainter() = default;
  // Draw a new frame as soon as possible.
  virtual void request_repaint() = 0;
  // Draw a new frame after `delay` at the latest.
  virtual void request_repaint_after(std::chrono::milliseconds delay) = 0;
};

}  // namespace quell::gui
