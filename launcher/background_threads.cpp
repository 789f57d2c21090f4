/*
 * Keeps one process-wide count of detached threads under a mutex, so that the end of the process
 * can wait for them. The count rises before a thread is made and falls in CountOut's destructor,
 * either on the thread itself or in the catch branch when none could start. Reaching zero wakes
 * the waiters.
 */
#include "launcher/background_threads.hpp"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "launcher/paths.hpp"
#include "launcher/platform/threads.hpp"

namespace quell {

namespace {

struct Registry {
  std::mutex lock;
  std::condition_variable idle;
  std::size_t running = 0;
};

// Never destroyed: a thread that outlives the wait still counts itself out
// while the process ends.
Registry& registry() {
  static auto* r = new Registry;
  return *r;
}

// Counts the thread out when its body is done.
struct CountOut {
  CountOut() = default;
  CountOut(const CountOut&) = delete;
  CountOut& operator=(const CountOut&) = delete;
  ~CountOut() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (--r.running == 0) r.idle.notify_all();
  }
};

}  // namespace

void start_background_thread(std::string name, std::function<void()> body) {
  Registry& r = registry();
  {
    std::lock_guard guard(r.lock);
    // Counted before the thread exists; counted from inside it, a wait just after this call could
    // see zero and return too early.
    ++r.running;
  }
  try {
    std::thread([name = std::move(name), body = std::move(body)] {
      const CountOut done;
      platform::name_this_thread(name);
      body();
    }).detach();
  } catch (...) {
    const CountOut never_started;
    throw;
  }
}

std::size_t background_threads_running() {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  return r.running;
}

bool wait_for_background_threads(std::chrono::steady_clock::time_point deadline) {
  Registry& r = registry();
  std::unique_lock guard(r.lock);
  return r.idle.wait_until(guard, deadline, [&] { return r.running == 0; });
}

void end_background_threads(std::chrono::milliseconds wait) {
  if (wait_for_background_threads(std::chrono::steady_clock::now() + wait)) return;
  log_line(
      fmt::format("ending with {} background task(s) still running", background_threads_running()));
  std::cout << std::flush;
  std::cerr << std::flush;
  std::fflush(nullptr);
  // _Exit runs no exit handlers or static destructors and needn't flush streams, hence the
  // explicit flushes before it.
  std::_Exit(0);
}

}  // namespace quell
