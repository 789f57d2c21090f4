#include "launcher/install/progress.hpp"

#include "launcher/paths.hpp"

namespace quell {

bool InstallContext::cancelled() const {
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

}  // namespace quell
