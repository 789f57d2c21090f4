// The console form of the install engine's progress events, for the
// headless actions.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "launcher/install/progress.hpp"

namespace quell {

// Prints progress events as lines. Download and stage lines share one
// clock: together they come at most every 500 ms, except a change of stage
// name and a completed download, which always print. Messages always print.
class ConsoleProgress {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  explicit ConsoleProgress(std::ostream& out, Now now = Clock::now);

  // Prints at most one line for the event.
  void print_progress(const Progress& event);

 private:
  void print(const Progress::Message& message);
  void print(const Progress::Download& download);
  void print(const Progress::Stage& stage);
  bool due(Clock::time_point now) const;

  std::ostream& out_;
  Now now_;
  Clock::time_point last_line_;
  std::string last_stage_;
};

}  // namespace quell
