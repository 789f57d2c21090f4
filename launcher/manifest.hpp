// The release manifest: what to install and what to show.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quell {

struct Platform {
  std::string url;
  std::string sha256;
  std::uint64_t size = 0;
  bool operator==(const Platform&) const = default;
};

struct WorldEntry {
  std::uint16_t id = 0;
  std::string name;
  std::string host;
  bool members = false;
  std::string location;
  std::string activity;
  bool operator==(const WorldEntry&) const = default;
};

struct NewsItem {
  std::string title;
  std::string date;
  std::string body;
  std::optional<std::string> url;
  std::optional<std::string> image;
  std::string category;
  std::string teaser;
  bool featured = false;
  bool operator==(const NewsItem&) const = default;
};

struct Hero {
  std::optional<std::string> image;
  std::string title;
  std::string subtitle;
  std::string button_label;
  std::optional<std::string> button_url;
  bool operator==(const Hero&) const = default;
};

struct Social {
  std::string name;
  std::string url;
  bool operator==(const Social&) const = default;
};

struct Manifest {
  std::string version;
  std::vector<std::string> notes;
  std::vector<NewsItem> news;
  std::optional<Hero> hero;
  std::optional<std::string> store_url;
  std::optional<std::string> account_url;
  std::optional<std::string> support_url;
  std::optional<std::string> auth_url;
  std::optional<std::string> forgot_url;
  std::vector<Social> socials;
  std::optional<std::string> min_launcher;
  std::optional<std::string> launcher_url;
  std::map<std::string, Platform> platforms;  // ordered by key
  std::vector<WorldEntry> worlds;
  bool operator==(const Manifest&) const = default;
};

// A published manifest: one read-only value shared by every reader (the
// window's state, each frame, the jobs). Whoever has a newer manifest makes
// a new value; nobody changes one that is shared.
using SharedManifest = std::shared_ptr<const Manifest>;

inline SharedManifest share_manifest(Manifest manifest) {
  return std::make_shared<const Manifest>(std::move(manifest));
}

// Reads and validates a manifest's text; the error is a finished message.
std::expected<Manifest, std::string> parse_manifest(std::string_view text);

}  // namespace quell
