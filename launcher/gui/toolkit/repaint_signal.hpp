// Repaint requests from any thread: the earliest wanted time of the next
// frame, and a wake-up of the window's event loop. Once the window is gone
// the requests are ignored.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include "launcher/gui/work/repaint.hpp"

namespace quell::gui::ui {

class RepaintSignal : public Repainter {
 public:
  using Clock = std::chrono::steady_clock;

  // `wake` interrupts the loop's wait (glfwPostEmptyEvent); it runs under
  // the signal's lock, so it never races with shutdown().
  explicit RepaintSignal(std::function<void()> wake) : wake_(std::move(wake)) {}

  void request_repaint() override { request_at(Clock::now()); }
  void request_repaint_after(std::chrono::milliseconds delay) override {
    request_at(Clock::now() + std::max(delay, std::chrono::milliseconds(0)));
  }

  // The earliest wanted frame time, if any.
  std::optional<Clock::time_point> due() const {
    std::lock_guard lock(mutex_);
    return due_;
  }
  // Called when a frame starts: requests up to now are served.
  void served(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (due_ && *due_ <= now) due_.reset();
  }
  // After this, requests do nothing.
  void shutdown() {
    std::lock_guard lock(mutex_);
    wake_ = nullptr;
  }

 private:
  void request_at(Clock::time_point when) {
    std::lock_guard lock(mutex_);
    if (!wake_) return;
    if (due_ && *due_ <= when) return;
    due_ = when;
    wake_();
  }

  mutable std::mutex mutex_;
  std::function<void()> wake_;
  std::optional<Clock::time_point> due_;
};

}  // namespace quell::gui::ui
