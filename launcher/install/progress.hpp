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

#include "launcher/http.hpp"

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

// A package download slower than 1 KiB/s over a whole minute counts as a
// dropped connection and is resumed by the retry rules. The slowest links
// still in use (GPRS, a crowded mobile cell) carry several KiB/s; below the
// floor for a minute a link is as good as stalled (a 100 MB package would
// take more than a day), and a trickling server can't hold the download.
inline constexpr http::SpeedFloor DOWNLOAD_SPEED_FLOOR{1024, std::chrono::seconds(60)};

struct InstallContext {
  CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
  // Called on the thread that runs the operation, one event at a time.
  ProgressCallback progress;
  // Extra download attempts after the first.
  std::uint32_t retries = 4;
  // The slowest package download that is not a dropped connection (tests
  // shorten the window).
  http::SpeedFloor speed_floor = DOWNLOAD_SPEED_FLOOR;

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
