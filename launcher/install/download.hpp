// Bringing the release's package onto the disk and installing it: the
// resumable download with retries (or the copy of a local package), its
// SHA-256 check, the install, and pruning the folder "downloads".
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/install/install_lock.hpp"
#include "launcher/install/install_record.hpp"
#include "launcher/install/progress.hpp"
#include "launcher/manifest.hpp"

namespace quell {

// One step of the back-off between download attempts. The default sleeps;
// tests pass one that returns at once (and may set the cancel flag).
using WaitStep = std::function<void(std::chrono::milliseconds)>;

// Brings the platform's package of the release into "downloads" of the
// install root (downloaded, copied from a local path, or the one already
// there), checks it and installs it. `location` is where the manifest was
// read from; relative package URLs are resolved against it. Unless `force`
// is set an installation that is already current is left alone and its
// record returned. The error is a finished message; nothing is half
// installed.
std::expected<InstallRecord, std::string> update_game(const std::filesystem::path& install_root,
                                                      const Manifest& manifest,
                                                      std::string_view location,
                                                      std::string_view platform_key, bool force,
                                                      const InstallContext& context,
                                                      const WaitStep& wait_step = {});

// The same, for a caller that already holds the install root's lock
// (`update_game` above takes it for the whole call).
std::expected<InstallRecord, std::string> update_game(const InstallLock& held,
                                                      const std::filesystem::path& install_root,
                                                      const Manifest& manifest,
                                                      std::string_view location,
                                                      std::string_view platform_key, bool force,
                                                      const InstallContext& context,
                                                      const WaitStep& wait_step = {});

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
