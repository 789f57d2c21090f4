/*
 * Maps the manifest's JSON onto its structs, then checks what the mapping cannot express. Each
 * table pairs keys with struct members, and the reader finds the nested tables through the types
 * of those members, so reading a Manifest brings in the others. The tables must be declared before
 * parse_manifest, which sets that reading off. It checks the version and then each platform, and
 * returns the first problem it meets.
 */
#include "launcher/manifest.hpp"

#include <algorithm>

#include "launcher/json_record.hpp"
#include "tarn_shared/text.hpp"

namespace quell::json {

// Field tables in declaration order: the order of the array form.

template <>
struct RecordTraits<Platform> {
  static constexpr std::string_view name = "Platform";
  static std::vector<Field<Platform>> fields() {
    return {required("url", &Platform::url), required("sha256", &Platform::sha256),
            required("size", &Platform::size)};
  }
};

// Optional fields keep the struct's defaults when absent. In array form [7, "A", "h"] is enough,
// since only optional fields follow host; [7, "A"] fails with "invalid length 2, expected struct
// WorldEntry with 6 elements".
template <>
struct RecordTraits<WorldEntry> {
  static constexpr std::string_view name = "WorldEntry";
  static std::vector<Field<WorldEntry>> fields() {
    return {required("id", &WorldEntry::id),          field("name", &WorldEntry::name),
            required("host", &WorldEntry::host),      field("members", &WorldEntry::members),
            field("location", &WorldEntry::location), field("activity", &WorldEntry::activity)};
  }
};

// No field is required, so {} is a valid item. A null is accepted for url and image, which are
// std::optional, but is an invalid type for the others.
template <>
struct RecordTraits<NewsItem> {
  static constexpr std::string_view name = "NewsItem";
  static std::vector<Field<NewsItem>> fields() {
    return {field("title", &NewsItem::title),   field("date", &NewsItem::date),
            field("body", &NewsItem::body),     field("url", &NewsItem::url),
            field("image", &NewsItem::image),   field("category", &NewsItem::category),
            field("teaser", &NewsItem::teaser), field("featured", &NewsItem::featured)};
  }
};

template <>
struct RecordTraits<Hero> {
  static constexpr std::string_view name = "Hero";
  static std::vector<Field<Hero>> fields() {
    return {field("image", &Hero::image), field("title", &Hero::title),
            field("subtitle", &Hero::subtitle), field("button_label", &Hero::button_label),
            field("button_url", &Hero::button_url)};
  }
};

template <>
struct RecordTraits<Social> {
  static constexpr std::string_view name = "Social";
  static std::vector<Field<Social>> fields() {
    return {field("name", &Social::name), field("url", &Social::url)};
  }
};

template <>
struct RecordTraits<Manifest> {
  static constexpr std::string_view name = "Manifest";
  // Keys that are not listed here are ignored. version is not marked required: when absent it
  // stays empty, and parse_manifest refuses it with the same message as a blank one.
  static std::vector<Field<Manifest>> fields() {
    return {field("version", &Manifest::version),
            field("notes", &Manifest::notes),
            field("news", &Manifest::news),
            field("hero", &Manifest::hero),
            field("store_url", &Manifest::store_url),
            field("account_url", &Manifest::account_url),
            field("support_url", &Manifest::support_url),
            field("auth_url", &Manifest::auth_url),
            field("forgot_url", &Manifest::forgot_url),
            field("socials", &Manifest::socials),
            field("min_launcher", &Manifest::min_launcher),
            field("launcher_url", &Manifest::launcher_url),
            field("platforms", &Manifest::platforms),
            field("worlds", &Manifest::worlds)};
  }
};

}  // namespace quell::json

namespace quell {

namespace {

// Both letter cases pass, so code that compares digests must allow for either.
bool is_sha256_text(std::string_view s) {
  return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

bool blank(std::string_view s) {
  return tarn_shared::trim_white_space(s).empty();
}

}  // namespace

std::expected<Manifest, std::string> parse_manifest(std::string_view text) {
  // With LastWins a repeated key is no error: "version" given as "1" and then "2" reads as "2".
  // Fields are read in ascending key order, which decides the one reported when several are bad.
  auto manifest =
      json::read_document<Manifest>(text, json::Duplicates::LastWins,
                                    "manifest is not valid JSON: ", "manifest has a bad field: ");
  if (!manifest) return manifest;
  if (blank(manifest->version)) return std::unexpected(std::string("manifest has no version"));
  for (const auto& [key, platform] : manifest->platforms) {  // ascending key order
    // The key comes from the document: a line break in it must not break
    // the message (or the log line it goes into).
    const std::string name = json::printable_text(key);
    // The digest is checked before the url, so a platform with both wrong reports only the digest.
    if (!is_sha256_text(platform.sha256))
      return std::unexpected("platform " + name + ": sha256 must be 64 hex characters");
    if (blank(platform.url)) return std::unexpected("platform " + name + ": empty url");
  }
  return manifest;
}

}  // namespace quell
