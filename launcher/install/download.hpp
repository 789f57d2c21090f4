// Bringing the release's package onto the disk: the resumable download with
// retries (or the copy of a local package), its SHA-256 check, and pruning
// the folder "downloads". The update as a whole is in update.hpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/install/progress.hpp"
#include "launcher/install/unpack.hpp"
#include "launcher/install/update.hpp"
#include "launcher/manifest.hpp"

namespace quell {

// Brings the platform's package into `package` (a path in "downloads"):
// the one already there when its digest is the release's, else downloaded
// from `url` with resume and retries (or copied from a local path). A
// package of unknown size (0) is held to the disk's free space and to
// MAX_PACKAGE_SIZE instead, checked against the server's Content-Length
// or, without one, as the bytes arrive. The digest is taken as the bytes
// are written, so the check that ends the download reads from the disk
// only what it lacks. The error is a finished message.
std::expected<void, std::string> fetch_package(const std::filesystem::path& package,
                                               const std::string& url, const Platform& platform,
                                               const InstallContext& context,
                                               const WaitStep& wait_step);

// The most a package of unknown size (a manifest size of 0) may bring: no
// package holds more than any release of the game unpacks to.
inline constexpr std::uint64_t MAX_PACKAGE_SIZE = MAX_UNPACKED_SIZE;

// Deletes the launcher's own older packages and partial files from
// "downloads", keeping `keep`; nothing else there is touched.
void prune_downloads(const std::filesystem::path& downloads, const std::filesystem::path& keep);

// "quellmoor-{}.zip" with the first 16 characters of the digest, letters
// lower-cased.
std::string package_file_name(std::string_view sha256);

// The remaining time as "m:ss" or "h:mm:ss"; none once done reaches the
// total or below 1 byte per second.
std::optional<std::string> time_left(std::uint64_t done, std::uint64_t total, double speed);

using SteadyTime = std::chrono::steady_clock::time_point;

// The progress of one download attempt (or one local copy).
struct DownloadState {
  std::uint64_t start_done = 0;  // bytes of the partial file when it began
  std::uint64_t done = 0;        // bytes on disk now
  double speed = 0;              // smoothed bytes per second; 0 until measured
  SteadyTime started;
  SteadyTime last_report;
  std::uint64_t done_at_last_report = 0;

  DownloadState(std::uint64_t partial, SteadyTime now);
  // Counts `bytes` more on disk. When at least 0.1 s have passed since the
  // last report it smooths the speed (0.8 old, 0.2 new) and returns true:
  // time for a Download event.
  bool add(std::uint64_t bytes, SteadyTime now);
};

// The speed reported when a download ends: the smoothed one, or the
// average since the start when nothing was measured yet.
double download_rate(const DownloadState& state, std::uint64_t done,
                     SteadyTime now = std::chrono::steady_clock::now());

}  // namespace quell
