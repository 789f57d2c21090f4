// What every long operation of the install engine is given besides its
// data, and the progress events it sends back.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace quell {

// One progress event: a status line, download progress, or a named stage
// ("Verifying", "Unpacking", "Checking files", "Verifying files") with its
// completed fraction.
struct Progress {
  struct Message {
    std::string text;
    bool operator==(const Message&) const = default;
  };
  struct Download {
    std::uint64_t done = 0;   // bytes on disk, counting an earlier run's part
    std::uint64_t total = 0;  // expected size; 0 when unknown
    double speed = 0;         // smoothed bytes per second
    bool operator==(const Download&) const = default;
  };
  struct Stage {
    std::string name;
    float fraction = 0;
    bool operator==(const Stage&) const = default;
  };

  std::variant<Message, Download, Stage> event;
  bool operator==(const Progress&) const = default;
};

using ProgressCallback = std::function<void(const Progress&)>;
// Set by another thread (the window's pause control), only read here.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

struct InstallContext {
  CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
  // Called on the thread that runs the operation, one event at a time.
  ProgressCallback progress;
  // Extra download attempts after the first.
  std::uint32_t retries = 4;

  bool cancelled() const;
  void send(Progress event) const;
  // Writes the text to the launcher log, then sends it as a Message.
  void say(std::string_view text) const;
  void stage(std::string_view name, float fraction) const;
};

// done / total, both as 32-bit floats; not clamped.
float fraction(std::uint64_t done, std::uint64_t total);

// A count from a double, fractions dropped: negative or not a number gives
// 0, beyond the unsigned 64-bit range its largest value.
std::uint64_t saturating_count(double value);

}  // namespace quell
