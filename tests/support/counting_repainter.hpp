// A Repainter for tests: counts the requests and lets a test wait for them.
// Header only: the interface comes from the launcher's GUI library.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "launcher/gui/work/repaint.hpp"

namespace quell::test {

class CountingRepainter : public gui::Repainter {
 public:
  void request_repaint() override { add(); }
  void request_repaint_after(std::chrono::milliseconds) override { add(); }

  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return count_;
  }

  // Waits until at least `n` requests have come; false after `limit`.
  bool wait_for(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return count_ >= n; });
  }

 private:
  void add() {
    {
      std::lock_guard lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t count_ = 0;
};

}  // namespace quell::test
