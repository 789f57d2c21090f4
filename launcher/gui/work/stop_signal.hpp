// A request to stop that a background thread checks between steps and
// sleeps on: a sleep ends as soon as the stop is requested.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quell::gui {

class StopSignal {
 public:
  void request() {
    {
      std::lock_guard guard(lock_);
      requested_.store(true);
    }
    wake_.notify_all();
  }

  bool requested() const { return requested_.load(); }

  // Sleeps for `pause`, or less when the stop is requested meanwhile; true
  // when it has been.
  bool sleep_for(std::chrono::milliseconds pause) {
    std::unique_lock guard(lock_);
    return wake_.wait_for(guard, pause, [this] { return requested_.load(); });
  }

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  std::atomic<bool> requested_{false};
};

}  // namespace quell::gui
