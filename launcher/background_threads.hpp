// The process's background threads: the window's jobs, picture fetches and
// world-status loop run on detached threads, and the process must not tear
// down what they use (static objects, libraries' state) while one of them
// still runs.
//
// Each such thread is started here and counted while it runs; when the
// window has closed, start-up gives them a short while to end before the
// process ends (end_background_threads).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace quell {

// Runs `body` on a new detached thread named after its job (`name`),
// counted as running until `body` returns. Throws std::system_error, as
// std::thread does, when the system can't make a thread; nothing is
// counted then.
void start_background_thread(std::string name, std::function<void()> body);

// How many background threads run now.
std::size_t background_threads_running();

// Waits until no background thread runs, but no later than `deadline`;
// true when none runs.
bool wait_for_background_threads(std::chrono::steady_clock::time_point deadline);

// Before the process ends: waits up to `wait` for the background threads.
// One still at work after that (blocked on a slow server) would run into
// the exit-time tear-down of static objects and the libraries' state, so
// the process then ends here at once, with status 0: after the log line
// "ending with {} background task(s) still running" and flushing standard
// output and error, without that tear-down.
void end_background_threads(std::chrono::milliseconds wait);

}  // namespace quell
