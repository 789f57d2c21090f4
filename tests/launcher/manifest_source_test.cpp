/*
 * Runs the manifest source code from address to cache against real local servers, temporary files
 * and tables of expected text. The pure helpers come first: joining a reference to the manifest's
 * address, telling pipes from places, reading and ranking versions. The fetch tests then start a
 * server or write a file, call fetch_manifest once per source, and check either the parsed
 * manifest with its untouched text or the message for the user. Those messages are compared word
 * for word, except where part of the text varies or comes from the HTTP or TLS layer. The cache
 * tests save raw text and load it back through the parser, so a cached manifest obeys the same
 * rules as a fetched one.
 */
#include "launcher/manifest_source.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "tests/support/http_server.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/trusted_tls.hpp"

namespace quell {
namespace {

using test::closed_port;
using test::HttpServer;
using test::Reply;
using test::TempDir;
using namespace std::chrono_literals;

// Nothing in these tests downloads the package, so only the form of the digest counts:
// parse_manifest refuses one that isn't 64 hex characters.
const std::string kSha = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
// Built from kSha at start-up, so it has to stay below it: within one source file such constants
// are set in the order they are written. The doubled braces are fmt's escape for single ones. The
// text ends in a line break, which the comparisons of the fetched text therefore cover too.
const std::string kManifest = fmt::format(R"({{ "version": "2.1.0",
  "platforms": {{"macos-universal": {{"url": "pkg.zip", "sha256": "{}", "size": 10}}}} }}
)",
                                          kSha);

// ---- resolve_url ---------------------------------------------------------

struct ResolveCase {
  // Views are enough here because the table is filled from string literals, which outlive it.
  std::string_view base, reference, want;
};

TEST(ResolveUrl, FirstMatchingRuleWins) {
  const ResolveCase cases[] = {
      // A reference with a scheme, or absolute, stands as it is.
      {"https://h.example/a/m.json", "https://cdn.example/p.zip", "https://cdn.example/p.zip"},
      {"", "https://cdn.example/p.zip", "https://cdn.example/p.zip"},
      {"/srv/m.json", "file:///p.zip", "file:///p.zip"},
      {"https://h.example/a/m.json", "/p.zip", "/p.zip"},
      {"https://h.example/a/m.json", "//cdn.example/p.zip", "//cdn.example/p.zip"},
      // Empty sides.
      {"", "", ""},
      {"", "pkg.zip", "pkg.zip"},
      {"", "file:/p.zip", "file:/p.zip"},
      // "file:" without slashes loses its prefix once the base is known.
      {"https://h.example/a/m.json", "file:/p.zip", "/p.zip"},
      {"m.json", "file:p.zip", "p.zip"},
      // URL bases: the folder of the path, query and fragment cut first.
      {"https://h.example/a/b/manifest.json?x=1&y=/z#frag/x", "pkg.zip",
       "https://h.example/a/b/pkg.zip"},
      {"https://h.example/a/b/manifest.json#f/g", "pkg.zip", "https://h.example/a/b/pkg.zip"},
      {"https://h.example", "pkg.zip", "https://h.example/pkg.zip"},
      {"https://h.example?q=/x/y", "pkg.zip", "https://h.example/pkg.zip"},
      {"https://h.example/", "pkg.zip", "https://h.example/pkg.zip"},
      {"https://h.example/a/m.json", "../b/./p.zip", "https://h.example/a/../b/./p.zip"},
      {"https://h.example/a/m.json", "", "https://h.example/a/"},
      {"file:///srv/m/manifest.json", "pkg.zip", "file:///srv/m/pkg.zip"},
      // Local bases: the parent folder joined with "/".
      {"/srv/m/manifest.json", "pkg.zip", "/srv/m/pkg.zip"},
      {"manifest.json", "pkg.zip", "pkg.zip"},
      {"rel/dir/manifest.json", "img/a.png", "rel/dir/img/a.png"},
      {"/manifest.json", "pkg.zip", "/pkg.zip"},
      {"/", "pkg.zip", "pkg.zip"},
      {"/srv/m/manifest.json", "", "/srv/m/"},
      {"HTTPS://h.example/a/m.json", "p.zip", "HTTPS://h.example/a/p.zip"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolve_url(c.base, c.reference), c.want) << c.base << " + " << c.reference;
}

// A manifest read from a pipe has no folder: its relative references are
// known as such, whatever way the pipe was named, while a manifest at a
// place keeps resolving beside it.
TEST(RelativeToPipe, OnlyRelativeReferencesFromAPipe) {
  TempDir dir;
  // Named like an ordinary manifest, so that only the kind of file can give it away. Nothing
  // writes to it: code that opened it for a plain read to find out would wait for a writer and
  // hang the test.
  const std::string fifo = (dir / "manifest.json").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  test::write_file(dir / "file.json", kManifest);
  struct Case {
    std::string source;
    bool pipe;
  };
  // The descriptor paths are known by their form, so "/proc/4242/fd/5" counts although no such
  // process need exist, and "/dev/./stdin" shows that a dot segment doesn't hide it. The same
  // words inside an http address, or "fdinfo" in place of "fd", don't count. A path where nothing
  // exists is taken for a place, not a pipe.
  const Case sources[] = {
      {"/dev/stdin", true},
      {"file:///dev/stdin", true},
      {"/dev/./stdin", true},
      {"/dev/fd/63", true},
      {"/proc/self/fd/0", true},
      {"/proc/4242/fd/5", true},
      {fifo, true},
      {"file://" + fifo, true},
      {"/dev/null", true},  // a device is no folder's file either
      {(dir / "file.json").string(), false},
      {"file://" + (dir / "file.json").string(), false},
      {dir.path().string(), false},
      {"/srv/missing/manifest.json", false},
      {"manifest.json", false},
      {"http://127.0.0.1/dev/stdin", false},
      {"https://h.example/dev/fd/3", false},
      {"/proc/self/fdinfo/0", false},
      {"", false},
  };
  for (const Case& c : sources) {
    EXPECT_EQ(source_is_pipe(c.source), c.pipe) << c.source;
    // For a relative reference the answer is that of source_is_pipe, with or without a folder in
    // the reference. The absolute ones below give false even for a pipe.
    EXPECT_EQ(relative_to_pipe(c.source, "pkg.zip"), c.pipe) << c.source;
    EXPECT_EQ(relative_to_pipe(c.source, "pics/a.png"), c.pipe) << c.source;
    // Absolute references stand as they are and never touch the base.
    for (std::string_view reference : {"https://cdn.example/pkg.zip", "http://cdn.example/pkg.zip",
                                       "/srv/pkg.zip", "file:///srv/pkg.zip", "file:/srv/pkg.zip"})
      EXPECT_FALSE(relative_to_pipe(c.source, reference)) << c.source << " + " << reference;
  }
}

// ---- versions ------------------------------------------------------------

TEST(ParseVersion, ReadsNumbersAndSuffix) {
  // The wanted Version is its list of numbers followed by the suffix, which is nullopt when the
  // text has none.
  struct Case {
    std::string_view text;
    Version want;
  };
  // Spaces and leading v's go first, then the text is split at the first "-" or "+", and the part
  // before it at the dots. "1..x. 4 .+5" has the suffix "5" and the pieces "1", "", "x", " 4 " and
  // "", so its numbers are 1, 0, 0, 4, 0: a piece that is no number counts as 0 and keeps its
  // place. A later "+" stays in the suffix, as in "rc.1+b". One more than the largest 64-bit
  // number reads as 0.
  const Case cases[] = {
      {"1.2.3", {{1, 2, 3}, std::nullopt}},
      {"  vV1.2-rc.1+b ", {{1, 2}, "rc.1+b"}},
      {"2+build.5", {{2}, "build.5"}},
      {"", {{0}, std::nullopt}},
      {"abc", {{0}, std::nullopt}},
      {"1..x. 4 .+5", {{1, 0, 0, 4, 0}, "5"}},
      {"1.+7", {{1, 0}, "7"}},
      {"18446744073709551615.18446744073709551616", {{18446744073709551615ull, 0}, std::nullopt}},
      {"-rc", {{0}, "rc"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.want) << c.text;
}

// Numbers decide first, with the shorter list filled up with zeros: "1.0.1-rc1" is above "1.0.0"
// whatever its suffix. On equal numbers a version with a suffix ranks below one without, so
// "1.0.0-rc1" is below "1.0", and two suffixes compare byte by byte. The separator isn't kept by
// parse_version, which makes "1.0+build" equal to "1.0-build".
TEST(CompareVersions, OrdersByNumbersThenSuffix) {
  struct Case {
    std::string_view a, b;
    std::strong_ordering want;
  };
  using std::strong_ordering;
  const Case cases[] = {
      {"1.2.3", "1.2.3", strong_ordering::equal},
      {"1.2", "1.2.0.0", strong_ordering::equal},
      {"1.2.3", "1.2.4", strong_ordering::less},
      {"1.10", "1.9", strong_ordering::greater},
      {"2", "1.99.99", strong_ordering::greater},
      {"v1.0", "1", strong_ordering::equal},
      {"1.0.0-rc1", "1.0.0", strong_ordering::less},
      {"1.0.0-rc1", "1.0", strong_ordering::less},
      {"1.0.1-rc1", "1.0.0", strong_ordering::greater},
      {"1.0-alpha", "1.0-beta", strong_ordering::less},
      {"1.0-a", "1.0-ab", strong_ordering::less},
      {"1.0-RC1", "1.0-rc1", strong_ordering::less},
      {"1.0-\xC3\xA9", "1.0-z", strong_ordering::greater},  // bytes compare unsigned
      {"1.0+build", "1.0-build", strong_ordering::equal},
      {"1.x.3", "1.0.3", strong_ordering::equal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_versions(parse_version(c.a), parse_version(c.b)), c.want)
        << c.a << " vs " << c.b;
    // Comparing 0 with an ordering turns it round, less into greater, so each row also checks the
    // opposite direction and equal stays equal.
    EXPECT_EQ(compare_versions(parse_version(c.b), parse_version(c.a)), 0 <=> c.want)
        << c.b << " vs " << c.a;
  }
}

// The rows lie close around 0.3.0, the version this launcher sends in its user agent, and have to
// move with it. "0.4.0-rc1" is still too new because its numbers decide, while "0.3.0-rc1" and
// "0.3.0+zz" rank below the plain 0.3.0. Text without a number reads as version 0, so a garbled or
// empty minimum doesn't lock the user out, and neither does an absent one.
TEST(LauncherTooOld, OnlyWhenMinLauncherRanksAboveThisLauncher) {
  struct Case {
    std::optional<std::string> min_launcher;
    bool too_old;
  };
  const Case cases[] = {
      {"0.3.1", true},       {"1", true},        {"0.3.0.1", true}, {"0.4.0-rc1", true},
      {"0.3", false},        {"0.3.0.0", false}, {"v0.3.0", false}, {"0.3.0-rc1", false},
      {"0.3.0+zz", false},   {"0.2.99", false},  {"abc", false},    {"", false},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    Manifest m;
    m.min_launcher = c.min_launcher;
    EXPECT_EQ(launcher_too_old(m), c.too_old) << c.min_launcher.value_or("(absent)");
  }
}

// ---- fetch over HTTP -----------------------------------------------------

TEST(FetchManifest, ReadsAManifestOverHttpAndKeepsItsText) {
  HttpServer server;
  server.reply("/launcher/manifest.json", Reply::json(200, kManifest));
  auto fetched = fetch_manifest(server.url("/launcher/manifest.json"));
  ASSERT_TRUE(fetched.has_value()) << fetched.error();
  // The text has to come back byte for byte, since raw text is what save_manifest_cache takes and
  // writes to disk.
  EXPECT_EQ(fetched->text, kManifest);
  EXPECT_EQ(fetched->manifest.version, "2.1.0");
  EXPECT_EQ(fetched->manifest.platforms.at("macos-universal").size, 10u);

  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].header("user-agent"), "QuellMoorLauncher/0.3.0");
  // Without a range header the server is asked for the whole document, which fits a fetch that
  // takes 200 and refuses 206.
  EXPECT_EQ(seen[0].header("range"), std::nullopt);
}

TEST(FetchManifest, FollowsRedirects) {
  HttpServer server;
  server.reply("/old.json", Reply::redirect("/new.json", 301));
  server.reply("/new.json", Reply::json(200, kManifest));
  auto fetched = fetch_manifest(server.url("/old.json"));
  ASSERT_TRUE(fetched.has_value()) << fetched.error();
  EXPECT_EQ(fetched->manifest.version, "2.1.0");
}

// The beginning of the message tells how far the fetch came. "Couldn't reach" means no usable
// answer, "answered" a status other than the accepted one, and "download failed" a body that
// couldn't be read whole as text. A body that arrives but breaks the manifest's own rules gives
// parse_manifest's message with nothing put before it.
TEST(FetchManifest, EveryHttpFailureHasItsMessage) {
  HttpServer server;
  server.reply("/204", Reply::text(204, ""));
  // The body is a valid manifest, so this passes only if the status is judged before the body is
  // used.
  server.reply("/404", Reply::text(404, kManifest));
  server.reply("/206", Reply::json(206, kManifest));
  server.reply("/503", Reply::text(503, "busy"));
  server.reply("/loop", Reply::redirect("/loop"));
  // One byte over the limit of 4194304, which is 4 * 1024 * 1024. A body of exactly the limit has
  // its own test below.
  server.reply("/huge", Reply::json(200, std::string(kManifestBodyLimit + 1, ' ')));
  // The lone byte E9 is "é" in Latin-1, but in UTF-8 it starts a sequence of three bytes that
  // doesn't follow here.
  server.reply("/latin1", Reply::json(200, "{\"version\":\"caf\xE9\"}"));
  Reply cut = Reply::json(200, kManifest);
  // Far short of the whole manifest. A broken transfer has to be reported as a failed download and
  // not reach the parser, which would blame the JSON instead.
  cut.cut_after = 20;
  server.reply("/cut", cut);
  server.reply("/bad", Reply::json(200, R"({"version":" "})"));

  struct Case {
    std::string source;
    std::string want;  // the whole message, or its beginning when it ends in "..."
  };
  const Case cases[] = {
      {server.url("/204"), "Update server answered 204 No Content for the manifest."},
      {server.url("/404"), "Update server answered 404 Not Found for the manifest."},
      {server.url("/206"), "Update server answered 206 Partial Content for the manifest."},
      {server.url("/503"), "Update server answered 503 Service Unavailable for the manifest."},
      {server.url("/nowhere"), "Update server answered 404 Not Found for the manifest."},
      {server.url("/loop"), "Couldn't reach the update server: Maximum (10) redirects followed"},
      {server.url("/huge"), "Manifest download failed: response body is larger than 4194304 bytes"},
      {server.url("/latin1"), "Manifest download failed: response body is not valid UTF-8"},
      {server.url("/cut"), "Manifest download failed: ..."},
      {server.url("/bad"), "manifest has no version"},
      {fmt::format("http://127.0.0.1:{}/m.json", closed_port()),
       "Couldn't reach the update server: Failed to connect to 127.0.0.1 port ..."},
      {"http://bad host/m.json", "Couldn't reach the update server: ..."},
  };
  for (const auto& c : cases) {
    auto fetched = fetch_manifest(c.source);
    ASSERT_FALSE(fetched.has_value()) << c.source;
    if (c.want.ends_with("...")) {
      // Takes off the three dots: "Manifest download failed: ..." leaves a head of 26 characters.
      // The size check below then asks for more than 26, so a message that ends at the colon
      // without a reason fails.
      const std::string head = c.want.substr(0, c.want.size() - 3);
      EXPECT_TRUE(fetched.error().starts_with(head)) << fetched.error();
      EXPECT_GT(fetched.error().size(), head.size()) << fetched.error();
    } else {
      EXPECT_EQ(fetched.error(), c.want) << c.source;
    }
  }
}

TEST(FetchManifest, ABodyOfExactlyTheLimitIsRead) {
  HttpServer server;
  std::string padded = kManifest;
  // Spaces after the closing brace are legal JSON, so the manifest can be padded to the limit and
  // still parse. With the "/huge" case this fixes the limit as the largest size allowed, not the
  // first one refused.
  padded.resize(kManifestBodyLimit, ' ');
  server.reply("/m.json", Reply::json(200, padded));
  auto fetched = fetch_manifest(server.url("/m.json"));
  ASSERT_TRUE(fetched.has_value()) << fetched.error();
  EXPECT_EQ(fetched->text.size(), kManifestBodyLimit);
}

TEST(FetchManifest, ASelfSignedHttpsServerIsRefused) {
  auto server = HttpServer::tls();
  server->reply("/m.json", Reply::json(200, kManifest));
  auto fetched = fetch_manifest(server->url("/m.json"));
  ASSERT_FALSE(fetched.has_value());
  EXPECT_TRUE(fetched.error().starts_with("Couldn't reach the update server: ")) << fetched.error();
  // The rest of the message is the TLS library's wording, so one word is looked for. It shows that
  // the fetch failed over the certificate and not, say, over a refused connection.
  EXPECT_NE(fetched.error().find("certificate"), std::string::npos) << fetched.error();
}

struct SlowManifestCase {
  // Becomes the end of the test's name, so it has to be unique in the table and made of letters,
  // digits and underscores.
  const char* name;
  std::chrono::milliseconds head_delay;
  std::size_t piece;  // body bytes at a time, each after `pause`
  std::chrono::milliseconds pause;
  const char* want;  // the message's beginning; empty: the manifest is read
};

class SlowManifest : public ::testing::TestWithParam<SlowManifestCase> {};

// The whole fetch has a time limit (the launcher's: two minutes; here 0.8 s):
// a server that sends a byte now and then, each within the per-read
// time-out, can't keep the check for updates waiting.
TEST_P(SlowManifest, TheWholeFetchHasATimeLimit) {
  const SlowManifestCase& c = GetParam();
  HttpServer server;
  Reply reply = Reply::json(200, kManifest);
  reply.head_delay = c.head_delay;
  reply.chunk_size = c.piece;
  reply.chunk_delay = c.pause;
  server.reply("/m.json", reply);
  const auto started = std::chrono::steady_clock::now();
  auto fetched = fetch_manifest(server.url("/m.json"), nullptr, std::chrono::milliseconds(800));
  // Well above the limit of 0.8 s, to leave room for a busy machine, yet far below the 17 s and 20
  // s that the two slow servers would need if the limit didn't work.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  if (std::string_view(c.want).empty()) {
    ASSERT_TRUE(fetched.has_value()) << fetched.error();
    EXPECT_EQ(fetched->text, kManifest);
  } else {
    ASSERT_FALSE(fetched.has_value());
    EXPECT_TRUE(fetched.error().starts_with(c.want)) << fetched.error();
    EXPECT_NE(fetched.error().find("timed out"), std::string::npos) << fetched.error();
  }
}

// The manifest is 169 bytes long. One byte each 100 ms would take about 17 s, so the limit strikes
// in the body and the message is that of a failed download. A head held back for 20 s means that
// no answer has begun, hence "Couldn't reach". Pieces of 40 bytes make five pauses of 30 ms, about
// 150 ms, which is inside the limit: being slow alone is no failure.
const SlowManifestCase SLOW_MANIFEST_CASES[] = {
    {"trickled_body", 0ms, 1, 100ms, "Manifest download failed: "},
    {"late_head", 20s, 0, 0ms, "Couldn't reach the update server: "},
    {"slow_but_in_time", 0ms, 40, 30ms, ""},
};

INSTANTIATE_TEST_SUITE_P(Servers, SlowManifest, ::testing::ValuesIn(SLOW_MANIFEST_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The tests above pass their own short limit, so nothing else here would notice a changed
// constant.
TEST(FetchManifest, TheTimeLimitIsTwoMinutes) {
  EXPECT_EQ(kManifestTimeLimit, std::chrono::minutes(2));
}

TEST(FetchManifest, AManifestFromHttpsIsNeverRedirectedToPlainHttp) {
  // The certificate has to be accepted here, or the fetch would end in the handshake and never
  // come to a redirect.
  test::TrustedTls tls;
  HttpServer plain;
  plain.reply("/m.json", Reply::json(200, kManifest));
  tls->reply("/moved.json", Reply::redirect(tls->url("/m.json"), 301));
  // The second hop leaves https. The first one, from "/moved.json" to "/m.json", stays on it and
  // has to be followed, so the rule is shown to hold along the chain and not just for the first
  // address.
  tls->reply("/m.json", Reply::redirect(plain.url("/m.json"), 302));

  auto fetched = fetch_manifest(tls->url("/moved.json"));
  ASSERT_FALSE(fetched.has_value());
  EXPECT_EQ(fetched.error(),
            fmt::format("Couldn't reach the update server: refused to follow a redirect to {} "
                        "(only https addresses are followed here)",
                        plain.url("/m.json")));
  // The refusal comes before the plain server is contacted, and the count of 1 below proves that
  // the first redirect was followed.
  EXPECT_EQ(plain.count("/m.json"), 0u);
  EXPECT_EQ(tls->count("/m.json"), 1u);
}

// ---- fetch from files ----------------------------------------------------

TEST(FetchManifest, ReadsPlainPathsAndFileUrls) {
  TempDir dir;
  const auto file = dir / "manifest.json";
  test::write_file(file, kManifest);
  for (const std::string& source : {file.string(), "file://" + file.string()}) {
    auto fetched = fetch_manifest(source);
    ASSERT_TRUE(fetched.has_value()) << source << ": " << fetched.error();
    EXPECT_EQ(fetched->text, kManifest);
  }
}

TEST(FetchManifest, LocalFailuresNameTheSourceAsGiven) {
  TempDir dir;
  test::write_file(dir / "latin1.json", "{\"version\":\"caf\xE9\"}");
  test::write_file(dir / "bad.json", R"({"version":1})");
  const std::string missing = (dir / "missing.json").string();
  // The length of 12 keeps the zero byte and the ".x" after it; without it the string would end at
  // "/bad.json". Code that passed the path on as a C string would open that existing file and
  // report its bad field instead of "Invalid argument".
  const std::string with_nul = dir.path().string() + std::string("/bad.json\0.x", 12);
  struct Case {
    std::string source;
    std::string want;
  };
  const Case cases[] = {
      {missing, "Couldn't read manifest " + missing + ": No such file or directory"},
      {"file://" + missing,
       "Couldn't read manifest file://" + missing + ": No such file or directory"},
      {"file://", "Couldn't read manifest file://: No such file or directory"},
      {"", "Couldn't read manifest : No such file or directory"},
      {"HTTP://127.0.0.1/m.json",
       "Couldn't read manifest HTTP://127.0.0.1/m.json: No such file or directory"},
      {"file://" + dir.path().string(),
       "Couldn't read manifest file://" + dir.path().string() + ": Is a directory"},
      {(dir / "latin1.json").string(), "Couldn't read manifest " + (dir / "latin1.json").string() +
                                           ": the file is not valid UTF-8 text"},
      {with_nul, "Couldn't read manifest " + with_nul + ": Invalid argument"},
      {(dir / "bad.json").string(),
       "manifest has a bad field: invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) {
    auto fetched = fetch_manifest(c.source);
    ASSERT_FALSE(fetched.has_value()) << c.source;
    EXPECT_EQ(fetched.error(), c.want);
  }
}

// ---- cache ---------------------------------------------------------------

TEST(ManifestCache, KeepsTheRawTextInTheInstallRoot) {
  TempDir dir;
  const auto root = dir / "deep" / "install root";
  EXPECT_FALSE(load_manifest_cache(root));

  // Neither "deep" nor "install root" exists yet, so saving has to create the folders on the way.
  // Loading before that gave nothing and no error.
  save_manifest_cache(root, kManifest);
  EXPECT_EQ(test::read_file(root / "manifest.cache.json"), kManifest);
  auto loaded = load_manifest_cache(root);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, parse_manifest(kManifest).value());

  const std::string newer = R"({"version":"3"})";
  // The newer text is shorter than the old one, so leftovers of the first save would show in the
  // comparison below.
  save_manifest_cache(root, newer);
  EXPECT_EQ(test::read_file(root / "manifest.cache.json"), newer);
  EXPECT_EQ(load_manifest_cache(root)->version, "3");
  // Nothing but the cache is left in the root.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(ManifestCache, BadCachesGiveNothingAndFailedWritesAreIgnored) {
  TempDir dir;
  // Four ways to be unusable: empty, not JSON, JSON with a blank version, and not UTF-8. The
  // caller sees the same as with no cache at all.
  for (std::string_view text : {"", "not json", R"({"version":""})", "\xFF"}) {
    test::write_file(dir / "manifest.cache.json", text);
    EXPECT_FALSE(load_manifest_cache(dir.path())) << text;
  }

  // An install root that is a file: nothing can be written, nothing breaks.
  test::write_file(dir / "file-root", "x");
  // Saving reports nothing to its caller, so the test can only look at what is on the disk
  // afterwards.
  save_manifest_cache(dir / "file-root", kManifest);
  EXPECT_EQ(test::read_file(dir / "file-root"), "x");

  // A write that fails keeps the old cache: here the temporary file the new
  // text goes to first cannot be created.
  const auto root = dir / "root";
  save_manifest_cache(root, kManifest);
  // A folder under the temporary file's exact name, process id included, stops that file from
  // being created. If the naming in save_manifest_cache changes, this has to change with it:
  // otherwise the save goes through and version 9 is found below.
  std::filesystem::create_directory(root / fmt::format(".manifest.cache.json.{}.tmp", ::getpid()));
  save_manifest_cache(root, R"({"version":"9"})");
  EXPECT_EQ(load_manifest_cache(root)->version, "2.1.0");
}

}  // namespace
}  // namespace quell
