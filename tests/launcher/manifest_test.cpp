/*
 * Feeds JSON text to parse_manifest and checks that it gives either a complete Manifest or one
 * exact message. Small helpers build the documents, and a table of named cases covers the refusals
 * and the forms that are just accepted. The order of checks is part of what is tested: values of
 * the wrong type come first, then the version, then the platforms by key, each with its digest
 * before its url. The tests after the table look at syntax errors, at control characters in
 * messages, and at the contents of the record itself.
 */
#include "launcher/manifest.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace quell {
namespace {

// The bad digests in the table are made from this one: substr(1) leaves 63 characters, a "g"
// before that gives 64 with one that isn't hex, and an added "0" makes 65.
const std::string kSha = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// A manifest with one good platform, and `extra` members spliced in.
std::string with(std::string_view extra) {
  // `extra` lands after the closing brace of "platforms", so it has to bring its own leading
  // comma. It goes in as an argument, which is why its braces are single while those of the format
  // are doubled.
  return fmt::format(
      R"({{"version":"1.4.0","platforms":{{"mac":{{"url":"p.zip","sha256":"{}","size":3}}}}{}}})",
      kSha, extra);
}

// Gives one member without braces around it, so callers can join several with commas. Nothing is
// escaped: a url written as " \\t" in C++ reaches the parser as a space and the JSON escape for a
// tab, which makes it blank.
std::string platform(std::string_view key, std::string_view url, std::string_view sha) {
  return fmt::format(R"("{}":{{"url":"{}","sha256":"{}","size":1}})", key, url, sha);
}

// One row of the table. The name becomes part of the test's name, so it has to be unique and free
// of spaces and punctuation.
struct Case {
  std::string name;
  std::string text;
  std::string error;  // empty: accepted
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of Case.
// Without it a case would be listed as a dump of its bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class ParseManifest : public ::testing::TestWithParam<Case> {};

TEST_P(ParseManifest, GivesItsMessageOrARecord) {
  const Case& c = GetParam();
  auto m = parse_manifest(c.text);
  if (c.error.empty()) {
    // The message is only streamed when the check fails, that is, when there is an error to read;
    // on success error() isn't called.
    EXPECT_TRUE(m.has_value()) << m.error();
  } else {
    ASSERT_FALSE(m.has_value());
    EXPECT_EQ(m.error(), c.error);
  }
}

// Starts the messages about values of the wrong type, range or length and about absent required
// fields. Broken JSON, a blank version and bad platforms have wordings of their own.
const std::string kBad = "manifest has a bad field: ";

// Wrong values are reported in the byte order of their keys, not in document order: in
// ByteOrderDecides "news" comes before "version" and "worlds", so the 5 is named and not the "x"
// or the 7. Of duplicate keys the last counts, which lets the 5 in DuplicateKeysCountOnce pass.
// Null is fine for optional fields such as "hero", but not for "notes", which may only be left
// out. An array stands for a record by position: in WorldArrayOfId the name falls back to its
// default, and the required host at index 2 gives "invalid length 2".
INSTANTIATE_TEST_SUITE_P(
    Table, ParseManifest,
    ::testing::Values(
        Case{"EmptyObject", "{}", "manifest has no version"},
        Case{"SpacesVersion", R"({"version":"   "})", "manifest has no version"},
        Case{"UnicodeSpaceVersion", "{\"version\":\"\\u00a0\\u2003\"}", "manifest has no version"},
        Case{"EmptyArrayForm", "[]", "manifest has no version"},
        Case{"ArrayForm", R"(["2.0", ["a note"]])", ""},
        Case{"NumberVersion", R"({"version":5})",
             kBad + "invalid type: integer `5`, expected a string"},
        Case{"NotARecord", "5", kBad + "invalid type: integer `5`, expected struct Manifest"},
        Case{"StringDocument", R"("1.0")",
             kBad + "invalid type: string \"1.0\", expected struct Manifest"},
        Case{"UpperCaseDigest",
             "{\"version\":\"1\",\"platforms\":{" +
                 platform("mac", "u",
                          "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08") +
                 "}}",
             ""},
        Case{"ShortDigest",
             "{\"version\":\"1\",\"platforms\":{" + platform("mac", "u", kSha.substr(1)) + "}}",
             "platform mac: sha256 must be 64 hex characters"},
        Case{"NonHexDigest",
             "{\"version\":\"1\",\"platforms\":{" + platform("mac", "u", "g" + kSha.substr(1)) +
                 "}}",
             "platform mac: sha256 must be 64 hex characters"},
        Case{"LongDigest",
             "{\"version\":\"1\",\"platforms\":{" + platform("mac", "u", kSha + "0") + "}}",
             "platform mac: sha256 must be 64 hex characters"},
        Case{"FirstFailingKeyDecides",
             "{\"version\":\"1\",\"platforms\":{" + platform("zeta", "u", "x") + "," +
                 platform("alpha", " \\t", kSha) + "}}",
             "platform alpha: empty url"},
        Case{"DigestCheckedBeforeUrl",
             "{\"version\":\"1\",\"platforms\":{" + platform("mac", "", "x") + "}}",
             "platform mac: sha256 must be 64 hex characters"},
        Case{"BlankUrl", "{\"version\":\"1\",\"platforms\":{" + platform("mac", "  ", kSha) + "}}",
             "platform mac: empty url"},
        Case{"VersionCheckedBeforePlatforms",
             "{\"version\":\"\",\"platforms\":{" + platform("mac", "", "x") + "}}",
             "manifest has no version"},
        Case{"PlatformWithoutSize",
             fmt::format(R"({{"version":"1","platforms":{{"mac":{{"url":"u","sha256":"{}"}}}}}})",
                         kSha),
             kBad + "missing field `size`"},
        Case{"WorldWithoutHost", with(R"(,"worlds":[{"id":1,"name":"One"}])"),
             kBad + "missing field `host`"},
        Case{"WorldWithoutName", with(R"(,"worlds":[{"id":1,"host":"h"}])"), ""},
        Case{"NullHero", with(R"(,"hero":null)"), ""},
        Case{"NullStoreUrl", with(R"(,"store_url":null)"), ""},
        Case{"NullNotes", with(R"(,"notes":null)"),
             kBad + "invalid type: null, expected a sequence"},
        Case{"NullWorldName", with(R"(,"worlds":[{"id":1,"host":"h","name":null}])"),
             kBad + "invalid type: null, expected a string"},
        Case{"NullFeatured", with(R"(,"news":[{"featured":null}])"),
             kBad + "invalid type: null, expected a boolean"},
        Case{"WorldIdTooLarge", with(R"(,"worlds":[{"id":65536,"host":"h"}])"),
             kBad + "invalid value: integer `65536`, expected u16"},
        Case{"WorldIdAsText", with(R"(,"worlds":[{"id":"1","host":"h"}])"),
             kBad + "invalid type: string \"1\", expected u16"},
        Case{"NegativeSize",
             fmt::format(
                 R"({{"version":"1","platforms":{{"m":{{"url":"u","sha256":"{}","size":-1}}}}}})",
                 kSha),
             kBad + "invalid value: integer `-1`, expected u64"},
        Case{"FractionalSize",
             fmt::format(
                 R"({{"version":"1","platforms":{{"m":{{"url":"u","sha256":"{}","size":1.5}}}}}})",
                 kSha),
             kBad + "invalid type: floating point `1.5`, expected u64"},
        Case{"UnknownKeyIgnored", with(R"(,"future":{"anything":[1,null,{}]})"), ""},
        Case{"NotesBeforeWorlds", R"({"worlds":5,"version":"1","notes":"x"})",
             kBad + "invalid type: string \"x\", expected a sequence"},
        Case{"ByteOrderDecides", R"({"worlds":[{"id":"x"}],"version":7,"news":5})",
             kBad + "invalid type: integer `5`, expected a sequence"},
        Case{"MissingKeyAfterValues", R"({"worlds":[{"name":5}]})",
             kBad + "invalid type: integer `5`, expected a string"},
        Case{"PlatformAsArray",
             fmt::format(R"({{"version":"1","platforms":{{"mac":["u","{}",9]}}}})", kSha), ""},
        Case{"PlatformArrayOfTwo",
             fmt::format(R"({{"version":"1","platforms":{{"mac":["u","{}"]}}}})", kSha),
             kBad + "invalid length 2, expected struct Platform with 3 elements"},
        Case{"PlatformArrayOfFour",
             fmt::format(R"({{"version":"1","platforms":{{"mac":["u","{}",9,1]}}}})", kSha),
             kBad + "invalid length 4, expected fewer elements in array"},
        Case{"WorldArrayOfId", with(R"(,"worlds":[[1]])"),
             kBad + "invalid length 2, expected struct WorldEntry with 6 elements"},
        Case{"PlatformsAsList", R"({"version":"1","platforms":[]})",
             kBad + "invalid type: sequence, expected a map"},
        Case{"HeroAsNumber", with(R"(,"hero":5)"),
             kBad + "invalid type: integer `5`, expected struct Hero"},
        Case{"SocialAsText", with(R"(,"socials":["x"])"),
             kBad + "invalid type: string \"x\", expected struct Social"},
        Case{"NewsAsMap", with(R"(,"news":[{"title":{}}])"),
             kBad + "invalid type: map, expected a string"},
        Case{"DuplicateKeysCountOnce", R"({"version":5,"version":"2"})", ""}),
    [](const auto& info) { return info.param.name; });

// The reason is the JSON parser's own wording, so only its frame is checked: the prefix, a mention
// of the line, and no line break. Empty text belongs here, as it is no JSON at all, while "{}" is
// valid and only lacks a version. Text after the document and a trailing comma are refused too.
TEST(ParseManifestSyntax, BrokenJsonNamesTheProblemAndWhere) {
  for (const char* text : {"", "{", "{\"version\":\"1\"} extra", "{\"version\":\"1\",}", "nope"}) {
    auto m = parse_manifest(text);
    ASSERT_FALSE(m.has_value()) << text;
    EXPECT_TRUE(m.error().starts_with("manifest is not valid JSON: ")) << m.error();
    EXPECT_NE(m.error().find("line"), std::string::npos) << m.error();
    EXPECT_EQ(m.error().find('\n'), std::string::npos) << m.error();
  }
}

// A platform key is the document's own text: a line break in it must not
// break the message (or the log line that carries it).
TEST(ParseManifestPlatform, KeyWithControlCharactersStaysOnOneLine) {
  auto m = parse_manifest(R"({"version":"1","platforms":{"mac\n[0] forged\u007f":)"
                          R"({"url":"u","sha256":"x","size":1}}})");
  ASSERT_FALSE(m.has_value());
  EXPECT_EQ(m.error(), "platform mac\\u{a}[0] forged\\u{7f}: sha256 must be 64 hex characters");
}

// One document mixes the forms that are allowed: objects and arrays for records, null and absent
// optionals, duplicate keys, and the largest numbers. It is compared with a record built by hand,
// so a field that is read into the wrong place shows up as well.
TEST(ParseManifestRecord, ReadsEveryFieldWithItsDefaults) {
  const std::string text = fmt::format(R"({{
    "version": "ignored", "version": " 1.4.0 ",
    "notes": ["Fixed bridges", "New quests"],
    "news": [
      {{"title": "Opening", "date": "2024-05-01", "body": "Hello\n\nWorld", "url": "https://q.example/n",
        "image": "news_opening", "category": "event", "teaser": "Come", "featured": true}},
      {{}},
      ["Array news", "2024-06-01"]
    ],
    "hero": {{"title": "Welcome", "button_label": "Play", "button_url": null}},
    "store_url": "https://q.example/store",
    "account_url": null,
    "support_url": "https://q.example/help",
    "auth_url": "https://auth.q.example/",
    "forgot_url": "https://q.example/forgot",
    "socials": [{{"name": "Forum", "url": "https://forum"}}, {{}}],
    "min_launcher": "0.2.0",
    "launcher_url": "https://q.example/launcher",
    "platforms": {{
      "win": {{"url": "w.zip", "sha256": "{0}", "size": 18446744073709551615}},
      "mac": ["m.zip", "{0}", 0],
      "mac": {{"url": "m2.zip", "sha256": "{0}", "size": 7}}
    }},
    "worlds": [
      {{"id": 1, "name": "Alder", "host": "w1.q.example:43594", "members": true,
        "location": "Frankfurt", "activity": "Trade"}},
      [65535, "Last", "w2.q.example"],
      {{"id": 1, "host": ""}}
    ]
  }})",
                                       kSha);
  auto m = parse_manifest(text);
  ASSERT_TRUE(m.has_value()) << m.error();

  Manifest want;
  // The second "version" replaces the first. Its spaces are kept: a version made of spaces alone
  // counts as none, but one with text in it isn't trimmed.
  want.version = " 1.4.0 ";
  want.notes = {"Fixed bridges", "New quests"};
  // The empty object gives an item of defaults, and the array fills title and date by position and
  // leaves the other six at theirs. A platform array of two is refused in the table because a
  // platform's size has no default.
  want.news = {NewsItem{"Opening", "2024-05-01", "Hello\n\nWorld", "https://q.example/n",
                        "news_opening", "event", "Come", true},
               NewsItem{}, NewsItem{"Array news", "2024-06-01", "", {}, {}, "", "", false}};
  // The button_url given as null and the first member, which the text doesn't mention, end up the
  // same: empty.
  want.hero = Hero{std::nullopt, "Welcome", "", "Play", std::nullopt};
  // The text also has "account_url" as null. It gets no line here, because null leaves an optional
  // as empty as it was.
  want.store_url = "https://q.example/store";
  want.support_url = "https://q.example/help";
  want.auth_url = "https://auth.q.example/";
  want.forgot_url = "https://q.example/forgot";
  want.socials = {Social{"Forum", "https://forum"}, Social{}};
  want.min_launcher = "0.2.0";
  want.launcher_url = "https://q.example/launcher";
  // The later "mac" replaces the earlier one whole, so nothing of "m.zip" or its size 0 is left.
  // The size of "win" is the largest 64-bit number, which a detour through a double would round up
  // by one.
  want.platforms = {{"mac", Platform{"m2.zip", kSha, 7}},
                    {"win", Platform{"w.zip", kSha, 18446744073709551615ull}}};
  // Worlds are a list and not a map, so the two with id 1 both stay, in document order. 65535 is
  // the largest id that fits; the table shows 65536 refused. An empty host is accepted, though
  // leaving the host out is an error.
  want.worlds = {WorldEntry{1, "Alder", "w1.q.example:43594", true, "Frankfurt", "Trade"},
                 WorldEntry{65535, "Last", "w2.q.example", false, "", ""},
                 WorldEntry{1, "", "", false, "", ""}};
  EXPECT_EQ(*m, want);
  EXPECT_EQ(m->platforms.begin()->first, "mac");  // ordered by key
}

// The version is the one key a manifest can't do without. The rest is compared with a fresh
// Manifest, so a new field for which the parser and the struct disagree on the default fails here.
TEST(ParseManifestRecord, AbsentKeysGiveDefaults) {
  auto m = parse_manifest(R"({"version":"3"})");
  ASSERT_TRUE(m.has_value()) << m.error();
  Manifest want;
  want.version = "3";
  EXPECT_EQ(*m, want);
}

}  // namespace
}  // namespace quell
