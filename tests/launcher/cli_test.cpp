/*
 * Checks how the launcher reads its command line, first in process and then by running the
 * program. The in-process tests call the parser, the window-size reader and the install-root
 * choice directly, and compare both the values and the error texts. The process tests give each
 * run a temporary HOME, then look at exit status, both output streams and the log files below that
 * HOME. They share that folder within a test, so the order of runs matters: each start may move
 * the previous log aside.
 */
#include "launcher/cli.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "launcher/help.hpp"
#include "launcher/paths.hpp"
#include "launcher/version.hpp"
#include "tests/support/run_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell {
namespace {

using test::run_launcher;
using test::TempDir;

TEST(CommandLine, DefaultsAndValues) {
  auto o = parse_command_line({});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->manifest, DEFAULT_MANIFEST_URL);
  EXPECT_EQ(o->platform, "macos-universal");
  EXPECT_EQ(o->retries, 4u);
  EXPECT_FALSE(o->action || o->install_dir || o->force);

  // An option that needs a value takes the next argument whatever it looks like, so "--verify"
  // becomes the manifest here and no action is set. A repeated option keeps its last value, and "
  // d " keeps its spaces.
  o = parse_command_line({"--manifest", "--verify", "--install-dir", " d ", "--platform", "p",
                          "--no-retry", "--force", "--auth-url", "a", "--auth-url", "b", "--page",
                          "news", "--shot-state", "play", "--screenshot", "s.png"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->manifest, "--verify");
  EXPECT_FALSE(o->action);
  EXPECT_EQ(o->install_dir, " d ");
  EXPECT_EQ(o->platform, "p");
  EXPECT_EQ(o->retries, 0u);
  EXPECT_TRUE(o->force);
  EXPECT_EQ(o->auth_url, "b");
  EXPECT_EQ(o->page, "news");
  EXPECT_EQ(o->shot_state, "play");
  EXPECT_EQ(o->screenshot, "s.png");
}

TEST(CommandLine, LastActionWinsAndMacArgumentsAreSkipped) {
  EXPECT_EQ(parse_command_line({"--verify", "--repair"})->action, "--repair");
  EXPECT_EQ(parse_command_line({"--repair", "--verify"})->action, "--verify");
  EXPECT_EQ(parse_command_line({"--version", "--help"})->action, "--help");
  // The screenshot option is not an action, so it neither counts as one nor displaces the one that
  // follows.
  EXPECT_EQ(parse_command_line({"--screenshot", "o.png", "--verify"})->action, "--verify");
  EXPECT_TRUE(parse_command_line({"-psn_0_12345"}));
}

// Only a run of the window starts the launcher a second time (to ask for
// huge pages): a headless action or a bad line never does.
TEST(CommandLine, OnlyAValidLineWithoutActionOpensTheWindow) {
  EXPECT_TRUE(opens_window({}));
  EXPECT_TRUE(opens_window({"--screenshot", "o.png", "--page", "news"}));
  EXPECT_FALSE(opens_window({"--screenshot", "o.png", "--verify"}));
  EXPECT_FALSE(opens_window({"--version"}));
  EXPECT_FALSE(opens_window({"--window-size", "wide"}));
}

struct BadLine {
  std::vector<std::string> args;
  std::string error;
};

// A size without an "x" gets the text that explains the format, while one that has the "x" but an
// unreadable half is quoted back. A bare "-psn" is unknown, unlike the longer "-psn_0_12345" that
// is skipped. An empty install folder is refused even though a value was given.
TEST(CommandLine, BadLinesGiveTheirText) {
  const BadLine cases[] = {
      {{"--manifest"}, "--manifest needs a value"},
      {{"--verify", "--window-size"}, "--window-size needs a value"},
      {{"-psn"}, "unknown option -psn (try --help)"},
      {{"game"}, "unknown option game (try --help)"},
      {{"--manifest=x"}, "unknown option --manifest=x (try --help)"},
      {{"--window-size", "1024"}, "--window-size wants WxH, e.g. 1280x760"},
      {{"--window-size", "1024x"}, "bad --window-size 1024x"},
      {{"--window-size", "10a24x600"}, "bad --window-size 10a24x600"},
      {{"--window-size", "x600"}, "bad --window-size x600"},
      {{"--install-dir", "", "--headless-update"}, "--install-dir can't be empty"},
  };
  for (const auto& c : cases) {
    auto o = parse_command_line(c.args);
    ASSERT_FALSE(o) << c.args[0];
    EXPECT_EQ(o.error(), c.error);
  }
}

// Each side of the "x" is read as a float of its own, so "0x0" is two zeros and not a hexadecimal
// number. Either case of the letter, spaces around it, signs and exponents are accepted. No range
// is enforced: -2 passes, and 1e40, too large for a float, becomes infinity.
TEST(CommandLine, WindowSizes) {
  const std::pair<const char*, std::pair<float, float>> ok[] = {
      {"1280x760", {1280, 760}}, {"1024X600", {1024, 600}}, {"1024 x 600", {1024, 600}},
      {"+1.5e3x-2", {1500, -2}}, {"0x0", {0, 0}},           {"1e40x.5", {INFINITY, 0.5f}}};
  for (auto [text, size] : ok) {
    auto s = parse_window_size(text);
    ASSERT_TRUE(s) << text;
    EXPECT_EQ(s->first, size.first) << text;
    EXPECT_EQ(s->second, size.second) << text;
  }
  auto nan = parse_window_size("nanxinfinity");
  ASSERT_TRUE(nan);
  // NaN compares unequal even to itself, so the table's equality check could not cover this input.
  EXPECT_TRUE(std::isnan(nan->first));
  EXPECT_TRUE(std::isinf(nan->second));
}

// The option is used exactly as given, spaces included, whereas the setting is trimmed first. A
// setting of blanks alone therefore counts as none, and the folder below HOME is chosen.
TEST(InstallRoot, OptionThenSettingThenDataFolder) {
  test::ScopedEnv home("HOME", "/h");
  EXPECT_EQ(choose_install_root(std::string(" rel "), Settings{"/s", false, 0}), " rel ");
  EXPECT_EQ(choose_install_root(std::nullopt, Settings{"  /s \t", false, 0}), "/s");
  EXPECT_EQ(choose_install_root(std::nullopt, Settings{"   ", false, 0}),
            "/h/Library/Application Support/QuellMoor");
}

// The launcher as a process: exit statuses, exact outputs and its log.
class LauncherProcess : public ::testing::Test {
 protected:
  // HOME points into the fixture's folder so that the log lands there, and the two display
  // variables carry no value, which the window failure test relies on.
  test::ProcessResult run(const std::vector<std::string>& args) {
    test::ProcessOptions options;
    options.env["HOME"] = home_.path().string();
    options.env["DISPLAY"] = std::nullopt;
    options.env["WAYLAND_DISPLAY"] = std::nullopt;
    return run_launcher(args, options);
  }
  std::filesystem::path logs() const { return home_ / "Library/Logs/QuellMoor"; }
  TempDir home_;
};

TEST_F(LauncherProcess, VersionAndHelp) {
  auto v = run({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "quellmoor-launcher 0.3.0\n");
  EXPECT_EQ(v.err, "");

  auto h = run({"--help"});
  auto short_h = run({"-h"});
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out, HELP);
  EXPECT_EQ(short_h.out, HELP);
  EXPECT_EQ(std::count(h.out.begin(), h.out.end(), '\n'), 31);
  EXPECT_EQ(h.out.find("--help"), std::string::npos);
  std::vector<std::string> lines;
  // Collects the text before each newline; anything after the last newline would be dropped. The
  // size is asserted next because the fixed indices below reach up to 30, so adding or removing a
  // help line means adjusting them.
  for (std::size_t at = 0, end; (end = h.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(h.out.substr(at, end - at));
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0], "Quellmoor launcher");
  EXPECT_EQ(lines[2], "USAGE: quellmoor-launcher [OPTIONS]");
  EXPECT_EQ(lines[8],
            "  --install-dir <dir>    Install root; the game goes in <dir>/game (default: per-user "
            "app data)");
  EXPECT_EQ(lines[17], std::string(25, ' ') + "world-menu, signin or characters");
  EXPECT_EQ(lines[30], "  --version              Print the launcher version");
  for (std::size_t i : {1, 3, 5, 13, 22}) EXPECT_EQ(lines[i], "") << i;
  EXPECT_EQ(run({"--version", "--help"}).out, HELP);
}

TEST_F(LauncherProcess, BadCommandLinesExitTwoAndTouchNothing) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--bogus"}, "unknown option --bogus (try --help)\n"},
      {{"--manifest"}, "--manifest needs a value\n"},
      {{"--window-size", "12"}, "--window-size wants WxH, e.g. 1280x760\n"},
      {{"--window-size", "1024x"}, "bad --window-size 1024x\n"},
      {{"--install-dir", "", "--headless-update"}, "--install-dir can't be empty\n"},
  };
  for (const auto& [args, err] : cases) {
    auto r = run(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.out, "");
  }
  // All the bad lines ran with the same HOME, so one look at the end covers them. A log would have
  // created Library, which means the line is refused before the log is opened.
  EXPECT_FALSE(std::filesystem::exists(home_ / "Library"));
}

TEST_F(LauncherProcess, SecondStartRotatesTheLog) {
  run({"--version"});
  const std::string first = test::read_file(logs() / "launcher.log");
  EXPECT_NE(first.find("] Quellmoor launcher 0.3.0 (macos-universal)\n"), std::string::npos);
  // The banner keeps naming macos-universal although the option asks for another platform, so the
  // option has no effect on that line.
  run({"--version", "--platform", "windows-x64"});
  EXPECT_EQ(test::read_file(logs() / "launcher.old.log"), first);
  EXPECT_NE(test::read_file(logs() / "launcher.log").find("(macos-universal)"), std::string::npos);
}

// A launcher still running holds its log: one started meanwhile (a
// headless action beside the window) adds its lines to that log instead
// of moving it aside under the running one. Once no launcher holds it,
// the next start moves it aside as usual.
TEST_F(LauncherProcess, ALogHeldByARunningLauncherIsNotMovedAside) {
  // The log functions called in this process must resolve to the same folder as the child's, so
  // HOME is set here as well as in run().
  test::ScopedEnv env("HOME", home_.path().c_str());
  open_log();  // this process stands for the window
  log_line("the window's first line");
  run({"--version"});
  log_line("the window's second line");
  close_log();
  EXPECT_FALSE(std::filesystem::exists(logs() / "launcher.old.log"));
  const std::string both = test::read_file(logs() / "launcher.log");
  const auto first = both.find("] the window's first line\n");
  const auto action = both.find("] Quellmoor launcher 0.3.0 (macos-universal)\n");
  const auto second = both.find("] the window's second line\n");
  // A missing text gives npos, the largest value, so the two comparisons already fail when the
  // first or the middle line is absent. Only the last one needs its own check, as npos would pass
  // as being after the others.
  EXPECT_TRUE(first < action && action < second && second != std::string::npos) << both;

  run({"--version"});
  EXPECT_EQ(test::read_file(logs() / "launcher.old.log"), both);
}

// With a plain file where the log folder belongs, no log can be written there, yet the output and
// status stay those of a normal run.
TEST_F(LauncherProcess, BlockedLogFolderStopsNothing) {
  test::write_file(home_ / "Library" / "Logs", "a file in the way");
  auto r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "quellmoor-launcher 0.3.0\n");
}

TEST_F(LauncherProcess, WindowFailureIsReportedAndExitsZero) {
  auto r = run({});
  EXPECT_EQ(r.status, 0);
  // Asserted because the substr below cuts off this prefix by length. What remains, any line end
  // included, must stand in the log after "window failed: ".
  ASSERT_TRUE(r.err.starts_with("Couldn't open the launcher window: ")) << r.err;
  const std::string reason =
      r.err.substr(std::string("Couldn't open the launcher window: ").size());
  EXPECT_NE(test::read_file(logs() / "launcher.log").find("window failed: " + reason),
            std::string::npos);
}

}  // namespace
}  // namespace quell
