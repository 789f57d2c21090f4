/*
 * Delivers progress events to an optional callback, reads the cancel flag, and converts counts to
 * and from floating point.
 */
#include "launcher/install/progress.hpp"

#include <limits>

#include "launcher/paths.hpp"

namespace quell {

bool InstallContext::cancelled() const {
  // Without a flag the operation is never cancelled; relaxed order is enough to read the flag's
  // own value.
  return cancel && cancel->load(std::memory_order_relaxed);
}

void InstallContext::send(Progress event) const {
  if (progress) progress(event);
}

void InstallContext::say(std::string_view text) const {
  log_line(text);
  send({Progress::Message{std::string(text)}});
}

void InstallContext::stage(std::string_view name, float value) const {
  send({Progress::Stage{std::string(name), value}});
}

float fraction(std::uint64_t done, std::uint64_t total) {
  return static_cast<float>(done) / static_cast<float>(total);
}

std::uint64_t saturating_count(double value) {
  if (!(value > 0)) return 0;  // also not a number
  // 2^64 is already one past the largest value, and casting a double that large is undefined.
  if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

}  // namespace quell
