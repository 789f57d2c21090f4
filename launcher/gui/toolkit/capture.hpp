// Capture of a painted frame: the frame is painted into an offscreen
// framebuffer, so it can be read back while the window is hidden.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace quell::gui::ui {

struct CapturedFrame {
  int width = 0;   // pixels
  int height = 0;  // pixels
  // 8-bit RGBA, premultiplied alpha, rows top first.
  std::vector<std::uint8_t> rgba;

  // The pixel at (x, y), as {r, g, b, a}.
  std::uint32_t at(int x, int y) const;
};

// Runs once, on the UI thread, with the next painted frame.
using CaptureWriter = std::function<void(const CapturedFrame&)>;

// The framebuffer every frame is painted into (RGBA8, premultiplied alpha).
class OffscreenTarget {
 public:
  OffscreenTarget() = default;
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  // (Re)creates the framebuffer at this size and binds it for drawing.
  bool bind(int width, int height);
  // Copies it to the window's framebuffer.
  void present(int width, int height) const;
  // Reads it back.
  CapturedFrame read() const;
  void release() { destroy(); }

 private:
  void destroy();
  std::uint32_t fbo_ = 0;
  std::uint32_t color_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace quell::gui::ui
