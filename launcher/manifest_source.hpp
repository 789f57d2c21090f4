// Where the release manifest comes from, its cache in the install root, and
// the questions it poses: where a reference points, and whether this
// launcher is too old for the release.
#pragma once

#include <atomic>
#include <chrono>
#include <compare>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/manifest.hpp"

namespace quell {

// The largest manifest body read over HTTP, from a file or from a pipe.
inline constexpr std::uint64_t kManifestBodyLimit = 4 * 1024 * 1024;
// The longest a manifest fetch over HTTP may take, connection, redirects
// and body included. A manifest is a few kilobytes to a few hundred; even
// the largest accepted one (4 MiB) arrives in this time at 35 KB/s, while a
// server that sends a byte now and then can't keep the check waiting.
inline constexpr std::chrono::milliseconds kManifestTimeLimit{120'000};

struct FetchedManifest {
  Manifest manifest;
  std::string text;  // exactly as fetched, for the cache
};

// Reads the manifest from an "http://" or "https://" address, a "file://"
// address or a plain path (prefixes matched case-sensitively) and parses it.
// A path names a regular file or a pipe (read_named_file), of at most
// kManifestBodyLimit bytes either way. Blocking; a set `cancel` flag ends a
// download or the wait for a pipe early (with an error), as does
// `time_limit`. The error is a finished message.
std::expected<FetchedManifest, std::string> fetch_manifest(
    std::string_view source, const std::atomic<bool>* cancel = nullptr,
    std::chrono::milliseconds time_limit = kManifestTimeLimit);

// Writes "manifest.cache.json" in the install root (created if missing).
// Failures are ignored; a failed write leaves the old cache in place.
void save_manifest_cache(const std::filesystem::path& install_root, std::string_view text);
// Reads and parses the cache; any failure gives nothing.
std::optional<Manifest> load_manifest_cache(const std::filesystem::path& install_root);

// Resolves a package or picture reference against the manifest source.
std::string resolve_url(std::string_view base, std::string_view reference);
// An "http://" or "https://" address (prefixes matched case-sensitively).
bool is_web_address(std::string_view text);
// A manifest from the web names only things on the web: a resolved reference
// that is a local path or "file://" would let the server make the launcher
// read any file here.
bool names_local_from_web(std::string_view manifest_source, std::string_view resolved);
// The manifest source (a plain path or a "file://" address) names a pipe,
// not a place: "/dev/stdin", a descriptor ("/dev/fd/N", "/proc/self/fd/N",
// "/proc/<pid>/fd/N"), or anything that is neither a regular file nor a
// folder (a FIFO, a terminal). Nothing lies beside a pipe.
bool source_is_pipe(std::string_view manifest_source);
// A relative reference in a manifest that came through a pipe: it has
// nowhere to resolve, and resolving it against the pipe's own path would
// read under "/dev" or "/proc".
bool relative_to_pipe(std::string_view manifest_source, std::string_view reference);

struct Version {
  std::vector<std::uint64_t> numbers;  // never empty
  std::optional<std::string> suffix;   // after the first "-" or "+"

  bool operator==(const Version&) const = default;
};

// "v1.2.3-rc1" -> {1, 2, 3} and "rc1". Pieces that are not numbers read as 0.
Version parse_version(std::string_view text);
// Numbers first (the shorter list padded with zeros), then: a suffix ranks
// below none, two suffixes compare bytewise.
std::strong_ordering compare_versions(const Version& a, const Version& b);

// True when the manifest names a "min_launcher" above this launcher.
bool launcher_too_old(const Manifest& manifest);

}  // namespace quell
