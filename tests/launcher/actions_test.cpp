// The headless actions, run as the real launcher binary against the local
// demo release.
#include <fmt/format.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <thread>

#include "tests/support/demo_release.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/run_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The two extra files are among the 4 that the success lines below count, and they give the verify
// and repair tests something to delete or change without touching the game's program.
test::DemoReleaseOptions with_resources() {
  test::DemoReleaseOptions options;
  options.extra_files = {{"Quellmoor.app/Contents/Resources/a.txt", "alpha"},
                         {"Quellmoor.app/Contents/Resources/b.txt", "bravo"}};
  return options;
}

// googletest builds a new fixture for each test, so every test starts with an empty home, no
// install root and its own release server. Member order matters: `root` is computed from `dir`, so
// `dir` has to be declared first.
class Actions : public ::testing::Test {
 protected:
  test::TempDir home;
  test::TempDir dir;
  fs::path root = dir / "root";
  test::DemoRelease release{with_resources()};
  // Stands in for an update server that is down: the release's own server keeps running on another
  // port, so a test can switch between the two by choosing the manifest address.
  std::string unreachable = fmt::format("http://127.0.0.1:{}/manifest.json", test::closed_port());

  // Runs the launcher as a separate process, with `more` placed after the common arguments. HOME
  // points into the temporary folder, which is why the tests look for the launcher's and the
  // game's logs under `home`.
  test::ProcessResult run(const std::string& action, const std::string& manifest,
                          std::vector<std::string> more = {}) {
    std::vector<std::string> args{action, "--manifest", manifest, "--install-dir", root.string()};
    args.insert(args.end(), more.begin(), more.end());
    test::ProcessOptions options;
    options.env["HOME"] = home.path().string();
    return test::run_launcher(args, options);
  }
  test::ProcessResult run(const std::string& action) { return run(action, release.manifest_url()); }
  // The ASSERT here returns from install() alone: if the install fails, the test is marked as
  // failed but the body of the calling test still runs on.
  void install() {
    auto installed = run("--headless-update");
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  }
  // The empty path is a case of its own because joining "" to a path adds a trailing slash, and
  // the result is compared with text the launcher prints: "root/game" must not become
  // "root/game/".
  fs::path game(std::string_view path = {}) const {
    return path.empty() ? root / "game" : root / "game" / path;
  }
};

TEST_F(Actions, HeadlessUpdateInstallsAndThenFindsItUpToDate) {
  auto first = run("--headless-update");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  // The expected start breaks off after the percentage because the rest of that progress line is
  // left open. The middle and the end of the output are matched separately below.
  const std::string head = fmt::format(
      "Install root: {}\nFetching manifest {}\nLatest version 1.0.0 (installed: none)\n"
      "Downloading Quellmoor 1.0.0...\ndownload 100.0% ",
      root.string(), release.manifest_url());
  EXPECT_TRUE(first.out.starts_with(head)) << first.out;
  EXPECT_NE(first.out.find("\nVerifying download...\nVerifying 100%\nUnpacking...\n"),
            std::string::npos)
      << first.out;
  const std::string tail = fmt::format(
      "Quellmoor 1.0.0 installed.\nOK: version 1.0.0 installed in {} (4 files)\n", game().string());
  EXPECT_TRUE(first.out.ends_with(tail)) << first.out;
  EXPECT_TRUE(fs::exists(root / "manifest.cache.json"));

  // With nothing new to fetch, the whole output is compared, so a stray download, verify or unpack
  // line in the second run would fail the test.
  auto again = run("--headless-update");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out,
            fmt::format("Install root: {}\nFetching manifest {}\n"
                        "Latest version 1.0.0 (installed: 1.0.0)\nQuellmoor 1.0.0 is up to date.\n"
                        "OK: version 1.0.0 installed in {} (4 files)\n",
                        root.string(), release.manifest_url(), game().string()));
}

// Scripts pipe the manifest in: it is read to the end of the pipe, up to
// the 4 MiB a manifest may hold, and refused past that.
TEST_F(Actions, AManifestPipedInIsReadUpToItsLimit) {
  release.edit_manifest([&](nlohmann::json& m) {
    m["platforms"]["macos-universal"]["url"] = release.package_url();  // not beside the pipe
  });
  // Read after the edit above, so the text that goes through the pipe carries the full package
  // address.
  const std::string text = release.manifest_text();
  test::ProcessOptions options;
  options.env["HOME"] = home.path().string();
  // `options` is captured by reference: a call replaces the input and keeps HOME, so both runs
  // share one home and one install root.
  const auto piped = [&](std::string input) {
    options.input = std::move(input);
    return test::run_launcher(
        {"--headless-update", "--manifest", "/dev/stdin", "--install-dir", root.string()}, options);
  };

  // Padded with white space to the last byte allowed.
  const auto installed = piped(text + std::string(4 * 1024 * 1024 - text.size(), ' '));
  EXPECT_EQ(installed.status, 0) << installed.err;
  EXPECT_NE(installed.out.find("Fetching manifest /dev/stdin\nLatest version 1.0.0"),
            std::string::npos)
      << installed.out;
  EXPECT_TRUE(installed.out.ends_with(
      fmt::format("OK: version 1.0.0 installed in {} (4 files)\n", game().string())))
      << installed.out;

  // One byte more than before, 4,194,305 instead of 4,194,304. The extra byte is white space and
  // the JSON is still valid, so size is the sole reason for the refusal.
  const auto refused = piped(text + std::string(4 * 1024 * 1024 + 1 - text.size(), ' '));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "error: Couldn't read manifest /dev/stdin: the pipe holds more than 4 MiB\n");
}

// A named FIFO that hands `text` to the first reader that opens it.
class FedFifo {
 public:
  // Ignoring SIGPIPE applies to the whole test process and isn't undone by the destructor.
  FedFifo(fs::path path, std::string text) : path_(std::move(path)) {
    ::signal(SIGPIPE, SIG_IGN);  // a reader that stops early fails the write, no more
    // mkfifo fails when the path already exists, so two of these can't share a path at the same
    // time; the destructor removes the name for the next one.
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    // Opening a FIFO for writing blocks until someone opens it for reading. On the test's own
    // thread that would be a deadlock, as the launcher that reads it is started later from there.
    writer_ = std::thread([this, text = std::move(text)] {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the reader
      if (fd < 0) return;
      for (std::string_view left = text; !left.empty();) {
        // A write may take fewer bytes than it was given, so what was written is dropped from the
        // front and the rest is tried again.
        const ssize_t n = ::write(fd, left.data(), left.size());
        if (n <= 0) break;
        left.remove_prefix(static_cast<std::size_t>(n));
      }
      ::close(fd);
    });
  }
  ~FedFifo() {
    // A reader that never came: this one lets the writer's open return.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The read end stays open until the join is done: a writer that gets to its open late still
    // finds a reader and returns, where closing first could leave it waiting for good.
    writer_.join();
    if (fd >= 0) ::close(fd);
    ::unlink(path_.c_str());
  }
  // The writer thread holds `this`, so the object has to stay where it was built. Deleting the
  // copies also keeps the compiler from generating moves.
  FedFifo(const FedFifo&) = delete;
  FedFifo& operator=(const FedFifo&) = delete;

 private:
  fs::path path_;
  std::thread writer_;
};

// A manifest that came through a pipe has no folder: a relative package
// address is refused before anything is downloaded, however the pipe is
// named, while a full path or a web address still installs.
TEST_F(Actions, APipedManifestNeedsAnAbsolutePackageAddress) {
  // Taken before the edit below, which replaces the relative package address; swapping the two
  // steps would leave no relative manifest to test with.
  const std::string relative = release.manifest_text();  // "packages/quellmoor-1.0.0.zip"
  release.edit_manifest([&](nlohmann::json& m) {
    m["platforms"]["macos-universal"]["url"] = release.package_path().string();
  });
  const std::string full_path = release.manifest_text();
  const fs::path fifo = dir / "manifest.json";
  const auto refusal = [](const std::string& source) {
    return fmt::format(
        "error: The manifest came through a pipe ({}), so its package address must be absolute "
        "(http://, https:// or a full path): packages/quellmoor-1.0.0.zip\n",
        source);
  };
  struct Case {
    std::string source;
    bool fifo;  // else standard input
    std::string manifest;
    std::string err;  // empty: installed
  };
  // The case that installs comes last: all passes share one install root, and the refused ones
  // check that no game folder exists.
  const Case cases[] = {
      {"/dev/stdin", false, relative, refusal("/dev/stdin")},
      {fifo.string(), true, relative, refusal(fifo.string())},
      {"file://" + fifo.string(), true, relative, refusal("file://" + fifo.string())},
      {fifo.string(), true, full_path, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Declared inside the loop so that its destructor runs at the end of a pass, ending the writer
    // and removing the FIFO before the next pass creates it again under the same path.
    std::optional<FedFifo> fed;
    test::ProcessOptions options;
    options.env["HOME"] = home.path().string();
    if (c.fifo)
      fed.emplace(fifo, c.manifest);
    else
      options.input = c.manifest;
    const auto result = test::run_launcher(
        {"--headless-update", "--manifest", c.source, "--install-dir", root.string()}, options);
    EXPECT_EQ(result.err, c.err);
    if (c.err.empty()) {
      EXPECT_EQ(result.status, 0);
      EXPECT_TRUE(result.out.ends_with(
          fmt::format("OK: version 1.0.0 installed in {} (4 files)\n", game().string())))
          << result.out;
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out.find("Downloading"), std::string::npos) << result.out;
      EXPECT_FALSE(fs::exists(game()));
    }
  }
}

TEST_F(Actions, ATooOldLauncherInstallsNothingAndWritesNoCache) {
  // 9.0 is above the launcher's own 0.3.0, so the release is refused after the manifest was read
  // but before anything is written to the install root.
  release.edit_manifest([](nlohmann::json& m) { m["min_launcher"] = "9.0"; });
  auto bare = run("--headless-update");
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.err,
            "error: This launcher (0.3.0) is too old for release 1.0.0; get the new launcher\n");
  EXPECT_FALSE(fs::exists(root / "manifest.cache.json"));
  EXPECT_FALSE(fs::exists(game()));

  // `min_launcher` is still 9.0 from the first edit; the added address extends the same message
  // with where to get the new launcher.
  release.edit_manifest([](nlohmann::json& m) { m["launcher_url"] = "https://example.test/get"; });
  EXPECT_EQ(run("--headless-update").err,
            "error: This launcher (0.3.0) is too old for release 1.0.0; get the new launcher at "
            "https://example.test/get\n");
}

// Texts from the update server (here the release's version) reach the
// console and the log escaped, so none of them can start a line of its own
// on standard error, standard output or in the log.
TEST_F(Actions, ServerTextsCantForgeLines) {
  // The high `min_launcher` makes the launcher quote the version in an error as well as in its
  // "Latest version" line, so one run covers standard output, standard error and the log.
  release.edit_manifest([](nlohmann::json& m) {
    m["version"] = "2.0\n[1700000000] OK: version 9 installed\r\u0085\u2028\u001b[2K";
    m["min_launcher"] = "9.0";
  });
  const std::string shown =
      "2.0\\u{a}[1700000000] OK: version 9 installed\\u{d}\\u{85}\\u{2028}\\u{1b}[2K";
  auto result = run("--headless-update");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "error: This launcher (0.3.0) is too old for release " + shown +
                            "; get the new launcher\n");
  EXPECT_NE(result.out.find("\nLatest version " + shown + " (installed: none)\n"),
            std::string::npos)
      << result.out;
  const std::string log = test::read_file(home / "Library" / "Logs" / "QuellMoor" / "launcher.log");
  EXPECT_NE(log.find("] error: This launcher (0.3.0) is too old for release " + shown + ";"),
            std::string::npos)
      << log;
  // `as_const` gives the three pointers one type, without which the braced list wouldn't compile,
  // since `log` is const and `result` is not. The byte strings are the UTF-8 forms of two of the
  // characters: C2 85 is U+0085 and E2 80 A8 is U+2028.
  for (const std::string* text : {&std::as_const(result.out), &std::as_const(result.err), &log})
    for (const char* forged : {"\n[1700000000]", "\r", "\xC2\x85", "\xE2\x80\xA8", "\x1b"})
      EXPECT_EQ(text->find(forged), std::string::npos) << *text;
}

TEST_F(Actions, UpdateFailuresEndWithTheirMessage) {
  // The manifest is still served, so the run gets as far as the package download and fails there.
  // `--no-retry` lets the first 503 end it.
  release.server().route("GET", "/packages/quellmoor-1.0.0.zip", [](const test::RecordedRequest&) {
    return test::Reply::text(503, "busy");
  });
  auto dropped = run("--headless-update", release.manifest_url(), {"--no-retry"});
  EXPECT_EQ(dropped.status, 1);
  EXPECT_EQ(dropped.err,
            "error: Download interrupted: server error 503. Press the button again to resume.\n");

  auto offline = run("--headless-update", unreachable);
  EXPECT_EQ(offline.status, 1);
  EXPECT_TRUE(offline.err.starts_with("error: ")) << offline.err;
  EXPECT_FALSE(fs::exists(game()));
}

TEST_F(Actions, VerifyReportsEachDamagedFileAndFails) {
  install();
  // The second round shows that verifying leaves the installed files and their record as they
  // were.
  for (int round = 0; round < 2; ++round) {
    auto intact = run("--verify");
    EXPECT_EQ(intact.status, 0);
    EXPECT_TRUE(intact.out.ends_with("\nOK: all files intact\n")) << intact.out;
  }
  fs::remove(game("Quellmoor.app/Contents/Resources/a.txt"));
  // "bravO" is as long as "bravo", so comparing sizes wouldn't find the damage; the content has to
  // be checked. The file removed above is reported as damaged too, which makes the count 2.
  test::write_file(game("Quellmoor.app/Contents/Resources/b.txt"), "bravO");
  auto damaged = run("--verify");
  EXPECT_EQ(damaged.status, 1);
  EXPECT_TRUE(
      damaged.out.ends_with("damaged: Quellmoor.app/Contents/Resources/a.txt\n"
                            "damaged: Quellmoor.app/Contents/Resources/b.txt\n"))
      << damaged.out;
  EXPECT_EQ(damaged.err, "error: 2 damaged file(s)\n");

  // Without the game folder the answer is that nothing is installed, not a list of 4 damaged
  // files.
  fs::remove_all(game());
  EXPECT_EQ(run("--verify").err, "error: The game isn't installed (no install record).\n");
}

TEST_F(Actions, RepairUsesTheKeptPackageWhenTheServerIsUnreachable) {
  install();
  test::write_file(game("Quellmoor.app/Contents/Resources/b.txt"), "damaged");
  // The manifest can't be fetched here, so the repair has to work from the package that the
  // install left in the root's "downloads" folder.
  auto repaired = run("--repair", unreachable);
  EXPECT_EQ(repaired.status, 0) << repaired.err;
  EXPECT_TRUE(repaired.out.starts_with("Verifying files...\n")) << repaired.out;
  EXPECT_NE(repaired.out.find("\n1 damaged file(s); reinstalling...\n"), std::string::npos);
  EXPECT_TRUE(repaired.out.ends_with("\nOK: Repaired 1 file(s).\n")) << repaired.out;
  EXPECT_EQ(test::read_file(game("Quellmoor.app/Contents/Resources/b.txt")), "bravo");

  auto intact = run("--repair", unreachable);
  EXPECT_TRUE(intact.out.ends_with("\nOK: All 4 files are intact.\n")) << intact.out;

  // With both the kept package and the game gone, an offline repair has nothing to work from. The
  // same call with the server reachable then reports a reinstall instead of a number of repaired
  // files.
  fs::remove_all(root / "downloads");
  fs::remove_all(game());
  auto stuck = run("--repair", unreachable);
  EXPECT_EQ(stuck.status, 1);
  EXPECT_EQ(stuck.err,
            "error: Can't repair: the update server is unreachable and no package is cached.\n");
  auto reinstalled = run("--repair");
  EXPECT_EQ(reinstalled.status, 0) << reinstalled.err;
  EXPECT_TRUE(reinstalled.out.ends_with("\nOK: Reinstalled the game.\n")) << reinstalled.out;
}

TEST_F(Actions, PrintLaunchFallsBackToTheCachedManifest) {
  auto missing = run("--print-launch");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "error: The game isn't installed.\n");

  install();
  const fs::path macos = game("Quellmoor.app/Contents/MacOS");
  const std::string expected =
      fmt::format("exe: {}\ncwd: {}\nTARN_WORLDS=1=127.0.0.1,2=127.0.0.1:m\n",
                  (macos / "Quellmoor").string(), macos.string());
  EXPECT_EQ(run("--print-launch").out, expected);
  // The install saved manifest.cache.json, so the launch details, worlds included, are the same
  // with the server out of reach.
  EXPECT_EQ(run("--print-launch", unreachable).out, expected);

  // Without server and cache the worlds are unknown. Their line is printed with an empty value and
  // the action still succeeds.
  fs::remove(root / "manifest.cache.json");
  auto bare = run("--print-launch", unreachable);
  EXPECT_EQ(bare.status, 0);
  EXPECT_TRUE(bare.out.ends_with("\nTARN_WORLDS=\n")) << bare.out;
}

TEST_F(Actions, LaunchStartsTheGameWithItsLog) {
  install();
  auto started = run("--launch");
  EXPECT_EQ(started.status, 0) << started.err;
  EXPECT_EQ(started.out, "OK: game started\n");
  const fs::path log = home / "Library/Logs/QuellMoor/game.log";
  std::string text;
  // The launcher exits once the game is started, so the log may still be growing. Waiting up to 5
  // seconds (500 times 10 ms) for the game's last line means the lines checked below are already
  // in the text.
  for (int i = 0; i < 500 && text.find("Quellmoor demo game ends") == std::string::npos; ++i) {
    std::this_thread::sleep_for(10ms);
    text = test::read_file(log);
  }
  EXPECT_NE(text.find("Quellmoor demo game 1.0.0 started in "), std::string::npos) << text;
  EXPECT_NE(text.find("\nTARN_WORLDS=1=127.0.0.1,2=127.0.0.1:m\n"), std::string::npos) << text;
}

TEST_F(Actions, RollbackSwapsThePreviousVersionBack) {
  // Rolling back needs an earlier install to return to, and here there is none yet.
  EXPECT_EQ(run("--rollback").err, "error: There is no previous version to roll back to.\n");
  install();
  test::DemoReleaseOptions newer;
  newer.version = "2.0.0";
  // A second release with a manifest address of its own. Installing it over 1.0.0 in the same root
  // is what leaves 1.0.0 as the previous version.
  test::DemoRelease next(newer);
  ASSERT_EQ(run("--headless-update", next.manifest_url()).status, 0);
  auto back = run("--rollback");
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, "OK: rolled back to 1.0.0\n");
}

}  // namespace
}  // namespace quell
