// The process's background threads: the window's jobs, picture fetches and
// world-status loop run on detached threads, and the process must not tear
// down what they use (static objects, libraries' state) while one of them
// still runs.
//
// Each such thread is started here and counted while it runs; when the
// window has closed, start-up waits a short while for the count to reach
// zero before the process ends (startup.cpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace quell {

// Runs `body` on a new detached thread, counted as running until `body`
// returns. Throws std::system_error, as std::thread does, when the system
// can't make a thread; nothing is counted then.
void start_background_thread(std::function<void()> body);

// How many background threads run now.
std::size_t background_threads_running();

// Waits until no background thread runs, but no later than `deadline`;
// true when none runs.
bool wait_for_background_threads(std::chrono::steady_clock::time_point deadline);

}  // namespace quell
