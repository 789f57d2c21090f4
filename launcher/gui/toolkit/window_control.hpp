// Viewport commands: what the screens ask of the native window. They are
// requests carried out between frames; nothing waits for their effect.
#pragma once

#include "launcher/gui/toolkit/capture.hpp"
#include "launcher/gui/toolkit/geometry.hpp"

namespace quell::gui::ui {

class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual void close() = 0;
  virtual void minimise() = 0;
  virtual void set_maximised(bool on) = 0;
  // Moves the window with the pointer while the primary button stays down.
  virtual void start_drag() = 0;
  // The inner size in points (raised to the window's minimum).
  virtual void set_inner_size(Vec2 size) = 0;
  virtual bool maximised() const = 0;
  virtual Vec2 inner_size() const = 0;
  // Keeps painting while the window is hidden (the shell always does; kept
  // for callers that say so).
  virtual void keep_painting_hidden() = 0;
  // Runs `writer` once with the next painted frame.
  virtual void capture_next_frame(CaptureWriter writer) = 0;
};

}  // namespace quell::gui::ui
