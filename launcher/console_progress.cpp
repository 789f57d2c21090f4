/*
 * Writes install progress as console lines, choosing the form by the event's kind. Downloads and
 * stages share last_line_, so a line of one also delays the other, while messages neither check
 * nor move it. The clock comes in through the constructor.
 */
#include "launcher/console_progress.hpp"

#include <fmt/format.h>

#include "launcher/install/download.hpp"
#include "launcher/json_record.hpp"
#include "launcher/paths.hpp"

namespace quell {

using namespace std::chrono_literals;

namespace {

constexpr auto LINE_EVERY = 500ms;

std::string percent_text(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return "  ?  ";
  return fmt::format("{:5.1f}%", static_cast<double>(done) * 100.0 / static_cast<double>(total));
}

}  // namespace

// Set a second back, beyond the 500 ms step, so the first event prints at once; now_ must stay
// declared before last_line_, which calls it.
ConsoleProgress::ConsoleProgress(std::ostream& out, Now now)
    : out_(out), now_(std::move(now)), last_line_(now_() - 1s) {}

void ConsoleProgress::print_progress(const Progress& event) {
  std::visit([this](const auto& kind) { print(kind); }, event.event);
}

bool ConsoleProgress::due(Clock::time_point now) const {
  return now - last_line_ >= LINE_EVERY;
}

void ConsoleProgress::print(const Progress::Message& message) {
  out_ << json::printable_text(message.text) << '\n' << std::flush;
}

void ConsoleProgress::print(const Progress::Download& d) {
  const auto now = now_();
  // With an unknown total of 0 a download never counts as complete, so its lines keep to the time
  // step.
  const bool complete = d.total > 0 && d.done >= d.total;
  if (!complete && !due(now)) return;
  last_line_ = now;
  const auto eta = time_left(d.done, d.total, d.speed);
  out_ << fmt::format("download {} {} / {} {}/s{}\n", percent_text(d.done, d.total),
                      human_size(d.done), human_size(d.total),
                      human_size(saturating_count(d.speed)),
                      eta ? fmt::format(" ETA {}", *eta) : std::string())
       << std::flush;
}

void ConsoleProgress::print(const Progress::Stage& stage) {
  const auto now = now_();
  if (stage.name != last_stage_ || due(now)) {
    out_ << fmt::format("{} {:3.0f}%\n", stage.name, stage.fraction * 100.0f) << std::flush;
    last_line_ = now;
  }
  last_stage_ = stage.name;
}

}  // namespace quell
