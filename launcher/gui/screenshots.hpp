// Hidden-window screenshots: the capture bookkeeping of a "--screenshot"
// run, the rule for when the window has settled, and the writing of the
// captured frame as a PNG file.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "launcher/gui/work/repaint.hpp"
#include "launcher/gui/toolkit/capture.hpp"

namespace quell::gui {

using ShotClock = std::chrono::steady_clock;

// The capture of a screenshot run: waiting, then requested, then saved.
struct ShotCapture {
  std::string path;
  ShotClock::time_point created = ShotClock::now();
  // Set by the writer once the picture is saved (or failed to save).
  std::shared_ptr<std::atomic<bool>> saved = std::make_shared<std::atomic<bool>>(false);
  std::uint32_t frames = 0;
  bool requested = false;
};

// Whether the window has settled enough to be captured: the first check has
// finished, no picture is loading, at least 13 frames were drawn and more
// than 1.5 s have passed; or, whatever the rest, more than 12 s have passed.
bool capture_due(bool check_done, bool pictures_loading, std::uint32_t frames,
                 ShotClock::duration since_creation);

// Premultiplied RGBA to straight RGBA, in place: each colour channel of a
// pixel whose alpha is neither 0 nor 255 becomes c × 255 / a, rounded,
// at most 255.
void unpremultiply(std::span<std::uint8_t> rgba);

// Writes straight RGBA as a PNG file at `path`, whose extension must name
// PNG (in any case). The file is replaced whole or not at all.
std::expected<void, std::string> write_png_file(const std::string& path,
                                                std::span<const std::uint8_t> rgba, int width,
                                                int height);

// The writer handed to the window shell with the capture request: writes
// the frame, reports "screenshot: {path} ({w}x{h})" on standard output or
// "screenshot failed: {message}" on standard error, then sets `saved` and
// requests a repaint so that the next update closes the window.
void save_screenshot(const std::string& path, const std::shared_ptr<std::atomic<bool>>& saved,
                     const std::shared_ptr<Repainter>& repainter, const ui::CapturedFrame& frame);

}  // namespace quell::gui
