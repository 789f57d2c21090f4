// The demo release tool that the README's main job starts: it prints where
// its manifest is and serves it, with the pictures it names, until it is
// stopped.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>

#include "launcher/accounts/auth_client.hpp"
#include "launcher/file_io.hpp"
#include "launcher/http.hpp"
#include "launcher/manifest_source.hpp"
#include "launcher/process.hpp"
#include "tests/support/pictures.hpp"
#include "tests/support/run_process.hpp"

namespace quell {
namespace {

#ifdef QUELL_DEMO_RELEASE_BIN

// Reads the child's output until a whole line starting with `prefix`;
// the rest of that line, or "" when the output ends first.
std::string read_until(int fd, std::string_view prefix) {
  std::string text;
  char buffer[256];
  for (;;) {
    const auto at = text.find(prefix);
    if (at != std::string::npos && (at == 0 || text[at - 1] == '\n')) {
      const auto end = text.find('\n', at);
      if (end != std::string::npos)
        return text.substr(at + prefix.size(), end - at - prefix.size());
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return {};
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// The tool, started with `args`, until the test ends.
class DemoReleaseTool : public ::testing::Test {
 protected:
  // The manifest's address that the tool printed, or "".
  std::string start(std::vector<std::string> args) {
    int out[2];
    if (!test::cloexec_pipe(out)) return {};
    reader_ = UniqueFd(out[0]);
    auto child = spawn(Command{QUELL_DEMO_RELEASE_BIN, std::move(args), {}, {}},
                       Streams{NULL_DEVICE, out[1], INHERIT});
    ::close(out[1]);
    if (!child) {
      ADD_FAILURE() << child.error();
      return {};
    }
    child_.emplace(std::move(*child));
    return read_until(reader_.get(), "manifest: ");
  }
  // Stops the tool as the main job does; its exit status.
  int stop() {
    ::kill(child_->id(), SIGTERM);
    return child_->wait();
  }
  ~DemoReleaseTool() override {
    if (child_ && !child_->try_wait()) stop();
  }

  UniqueFd reader_;  // the tool's output, open while it runs
  std::optional<ChildProcess> child_;
};

TEST_F(DemoReleaseTool, PrintsItsManifestAndServesUntilStopped) {
  const std::string url = start({"--version", "7.1.0"});
  ASSERT_TRUE(url.starts_with("http://127.0.0.1:")) << url;
  auto fetched = fetch_manifest(url);
  ASSERT_TRUE(fetched) << fetched.error();
  EXPECT_EQ(fetched->manifest.version, "7.1.0");
  EXPECT_GT(fetched->manifest.platforms.at("macos-universal").size, 0u);
  EXPECT_EQ(stop(), 0);
}

// The banner and the news pictures are landscapes like the built-in ones
// (no flat single colour), each its own; the one entry that names a missing
// picture and the one that names a built-in keep doing so.
TEST_F(DemoReleaseTool, ServesThePicturesItsManifestNames) {
  const std::string url = start({});
  auto fetched = fetch_manifest(url);
  ASSERT_TRUE(fetched) << fetched.error();
  const Manifest& m = fetched->manifest;
  ASSERT_TRUE(m.hero && m.hero->image);
  std::vector<std::string> references = {*m.hero->image};
  for (const NewsItem& item : m.news)
    if (item.image) references.push_back(*item.image);

  http::Client client(http::standard_config());
  std::set<std::string> bodies;
  int missing = 0, builtin = 0;
  for (const std::string& reference : references) {
    SCOPED_TRACE(reference);
    if (reference.starts_with("bundled:")) {
      ++builtin;
      continue;
    }
    auto got = client.get(resolve_url(url, reference), 12u << 20);
    ASSERT_TRUE(got) << got.error().text;
    if (got->status == 404) {
      ++missing;
      continue;
    }
    ASSERT_EQ(got->status, 200);
    EXPECT_EQ(got->header("content-type"), "image/jpeg");
    const auto picture = test::decode_picture_file(got->body);
    ASSERT_TRUE(picture);
    EXPECT_GE(picture->width, 800);
    EXPECT_LE(picture->width, 1920);
    std::vector<bool> seen(1 << 24);
    std::size_t colours = 0;
    for (std::size_t i = 0; i < picture->rgb.size(); i += 3) {
      const auto colour = picture->rgb[i] << 16 | picture->rgb[i + 1] << 8 | picture->rgb[i + 2];
      if (!seen[colour]) seen[colour] = true, ++colours;
    }
    EXPECT_GT(colours, 1000u) << "a landscape, not a flat colour";
    EXPECT_TRUE(bodies.insert(got->body).second) << "each picture its own";
  }
  EXPECT_EQ(bodies.size(), 5u) << "the banner and four news tags";
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(builtin, 1);
}

// --help is an answer, not a mistake; a bad command line is.
TEST(DemoReleaseUsage, HelpExitsZeroAndABadCommandLineTwo) {
  struct Case {
    std::vector<std::string> args;
    int status;
    bool usage_on_stdout;
  };
  const Case cases[] = {
      {{"--help"}, 0, true},
      {{"--version", "2.0.0", "--help"}, 0, true},
      {{"--bogus", "x"}, 2, false},
      {{"--version"}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " (" + std::to_string(c.args.size()) + " arguments)");
    std::vector<std::string> argv = {QUELL_DEMO_RELEASE_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    test::ProcessOptions options;
    options.timeout_seconds = 20;
    const auto run = test::run_process(argv, options);
    EXPECT_EQ(run.status, c.status);
    const std::string& usage = c.usage_on_stdout ? run.out : run.err;
    const std::string& other = c.usage_on_stdout ? run.err : run.out;
    EXPECT_TRUE(usage.starts_with("usage: demo-release ")) << usage;
    EXPECT_EQ(other, "");
  }
}

// The create-account form takes passwords of at least 6 characters (not
// bytes), and so does the demo's account service.
TEST_F(DemoReleaseTool, NewAccountsFollowTheFormsPasswordRule) {
  const std::string url = start({});
  auto fetched = fetch_manifest(url);
  ASSERT_TRUE(fetched) << fetched.error();
  ASSERT_TRUE(fetched->manifest.auth_url);
  AuthClient client(*fetched->manifest.auth_url);
  struct Case {
    const char* password;
    bool accepted;
  };
  const Case cases[] = {
      {"12345", false},
      {"123456", true},
      {"1234567", true},
      {"\u00e9\u00e9\u00e9\u00e9\u00e9", false},  // 5 characters in 10 bytes
      {"\u00fcn\u00efc\u00f6d", true},           // 6 characters in 9 bytes
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    const nlohmann::json body = {{"device", "test"},
                                 {"email", "new" + std::to_string(n++) + "@example.org"},
                                 {"name", "Newcomer"},
                                 {"password", c.password}};
    auto answer = client.post_json("create", body);
    if (c.accepted) {
      ASSERT_TRUE(answer) << answer.error().message;
      EXPECT_TRUE(parse_session(*answer));
    } else {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error().message, "Choose a password of at least 6 characters.");
      EXPECT_EQ(answer.error().status, 400);
    }
  }
  EXPECT_EQ(stop(), 0);
}

#endif

}  // namespace
}  // namespace quell
