/*
 * Checks the folder, settings, log and text helpers through real files and environment variables.
 * Tests that touch the disk point HOME at a fresh temporary folder first, so settings and logs
 * land below it and one test never sees another's files. Settings are checked as parsed text, as
 * the exact bytes saved and as what survives a failed save. The log must be opened before it takes
 * lines, and the tests close it before reading it back. The text helpers are plain functions with
 * tables of inputs and results.
 */
#include "launcher/paths.hpp"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

namespace quell {
namespace {

using test::ScopedEnv;
using test::TempDir;

// Each block sets its own environment and lets it go at the closing brace, so a HOME from one
// block can't decide the result of the next.
TEST(Folders, FollowHomeThenUserProfileThenCurrentFolder) {
  {
    ScopedEnv home("HOME", "/Users/a");
    EXPECT_EQ(data_dir(), "/Users/a/Library/Application Support/QuellMoor");
    EXPECT_EQ(log_dir(), "/Users/a/Library/Logs/QuellMoor");
  }
  {
    ScopedEnv home("HOME", nullptr);
    ScopedEnv profile("USERPROFILE", "/profiles/b");
    EXPECT_EQ(data_dir(), "/profiles/b/Library/Application Support/QuellMoor");
  }
  {
    ScopedEnv home("HOME", nullptr);
    ScopedEnv profile("USERPROFILE", nullptr);
    EXPECT_EQ(data_dir(), "./Library/Application Support/QuellMoor");
  }
}

// An expected value of {} means the text is refused, since a refusal shows as default settings.
// The order in the braces is install folder, close on play, world.
struct SettingsCase {
  const char* text;
  Settings expected;
};

class SettingsText : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsText, ReadsWholeOrNothing) {
  EXPECT_EQ(parse_settings(GetParam().text), GetParam().expected) << GetParam().text;
}

// The array form goes by position and may stop early, so ["/games", true] leaves world at 0, but a
// fourth element is refused. World ends at 65535, and 1.0 is refused although its value is whole.
// Unknown keys are skipped, whereas a repeated key spoils the text: world 3 then 4 gives 0,
// neither of the two. The lone \xc3 begins a UTF-8 sequence that never ends.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsText,
    ::testing::Values(SettingsCase{R"({"world": 3})", {"", false, 3}},
                      SettingsCase{R"({"install_dir":"/g","close_on_play":true,"world":65535})",
                                   {"/g", true, 65535}},
                      SettingsCase{R"(  ["/games", true]  )", {"/games", true, 0}},
                      SettingsCase{R"({"extra": {"any": [1, null]}, "world": 2})", {"", false, 2}},
                      SettingsCase{R"({"world": 3, "world": 4})", {}},
                      SettingsCase{R"({"world": 65536})", {}}, SettingsCase{R"({"world": -1})", {}},
                      SettingsCase{R"({"world": 1.0})", {}},
                      SettingsCase{R"({"install_dir": null})", {}},
                      SettingsCase{R"({"close_on_play": 1})", {}},
                      SettingsCase{R"(["/g", true, 1, 2])", {}},
                      SettingsCase{R"({"world": 3} x)", {}}, SettingsCase{R"({"world": 3}{})", {}},
                      SettingsCase{"\"\xc3\"", {}}, SettingsCase{"", {}}, SettingsCase{"7", {}}));

TEST(SettingsFile, SavesTheExactFormAndReadsItBack) {
  TempDir home;
  ScopedEnv env("HOME", home.path().c_str());
  const Settings s{"/Volumes/Ga\"mes\\ é", true, 7};
  save_settings(s);
  // Compared byte for byte: two-space indent, fixed key order, no line break at the end. The quote
  // and backslash are escaped while é stays as it is.
  const std::string expected =
      "{\n  \"install_dir\": \"/Volumes/Ga\\\"mes\\\\ é\",\n  \"close_on_play\": true,\n"
      "  \"world\": 7\n}";
  EXPECT_EQ(test::read_file(data_dir() / "launcher.json"), expected);
  EXPECT_EQ(read_settings(), s);

  // Default values are written out too, and the shorter text must leave no tail of the longer one
  // before it.
  save_settings(Settings{});
  EXPECT_EQ(test::read_file(data_dir() / "launcher.json"),
            "{\n  \"install_dir\": \"\",\n  \"close_on_play\": false,\n  \"world\": 0\n}");
}

TEST(SettingsFile, MissingOrUnwritableGivesDefaultsQuietly) {
  TempDir home;
  ScopedEnv env("HOME", home.path().c_str());
  EXPECT_EQ(read_settings(), Settings{});
  // A file where the data folder should be: the save is dropped silently.
  test::write_file(home / "Library" / "Application Support", "in the way");
  // If this save had gone through, the read below would give "x", true and 1 instead of the
  // defaults.
  save_settings(Settings{"x", true, 1});
  EXPECT_EQ(read_settings(), Settings{});
}

// Files may grow to `bytes` only while it lives: a full disk for this
// process, with writes past the limit failing instead of killing it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignoring it before
    // the limit drops makes write() fail with EFBIG instead.
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    // Starts from the old limits so that only the soft one changes. A lowered hard limit could not
    // be raised again without privileges, and the destructor would fail to restore it.
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes back up before the signal handler returns, so at no point is the low limit in
  // force with the deadly default action.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_{};
};

TEST(SettingsFile, AFailedSaveKeepsTheSettingsBefore) {
  TempDir home;
  ScopedEnv env("HOME", home.path().c_str());
  const Settings before{"/Volumes/Games", true, 7};
  save_settings(before);
  {
    // In the saved form the path starts after 20 bytes, so byte 40 falls 11 letters into the run
    // of x. A save that wrote straight over the old file would leave it cut off there.
    FileSizeLimit full(40);  // shorter than the new text
    save_settings(Settings{"/Volumes/" + std::string(100, 'x'), false, 2});
  }
  EXPECT_EQ(read_settings(), before);
  // One entry means the settings file alone: the failed save left no partial file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data_dir()), {}), 1);
}

TEST(Log, RotatesOnceAndWritesTimestampedLines) {
  TempDir home;
  ScopedEnv env("HOME", home.path().c_str());
  open_log();
  log_line("first run");
  // Each open moves the current log to the old name. After this one "first run" is in the old log;
  // the third open replaces that with "second run", so the first is gone.
  open_log();
  log_line("second run");
  open_log();
  log_line("third run");
  close_log();
  const std::string current = test::read_file(log_dir() / "launcher.log");
  const std::string old = test::read_file(log_dir() / "launcher.old.log");
  EXPECT_NE(current.find("] third run\n"), std::string::npos);
  EXPECT_NE(old.find("] second run\n"), std::string::npos);
  EXPECT_EQ(old.find("first run"), std::string::npos);
  ASSERT_TRUE(current.starts_with("["));
  // Parsing starts after the bracket and stops at the closing one, which leaves the time in whole
  // seconds since 1970.
  EXPECT_GT(std::stoll(current.substr(1)), 1'700'000'000);
}

// Both are std::string rather than const char* because one case holds a NUL byte, which would end
// a C string early. Its length of 9 is 3 letters, the NUL and 5 more characters.
struct ForgeCase {
  std::string text;   // from outside: a server, a manifest, a package
  std::string shown;  // as the log shows it
};

// Whatever a message carries, it stays one line of the log: line breaks,
// other controls (C0, DEL, C1 with NEL), the Unicode line and paragraph
// separators and bytes that are not UTF-8 are shown escaped.
TEST(Log, NoTextCanStartALineOfItsOwn) {
  const ForgeCase cases[] = {
      {"v\n[1700000000] signed in as admin", "v\\u{a}[1700000000] signed in as admin"},
      {"v\r[1700000000] x", "v\\u{d}[1700000000] x"},
      {"v\r\n\t\x1b[2K\x7f", "v\\u{d}\\u{a}\\u{9}\\u{1b}[2K\\u{7f}"},
      {"v\xC2\x85[1] nel \xE2\x80\xA8[2] ls \xE2\x80\xA9[3] ps",
       "v\\u{85}[1] nel \\u{2028}[2] ls \\u{2029}[3] ps"},
      {"v\xff\n\xC3", "v\\x{ff}\\u{a}\\x{c3}"},
      {std::string("nul\0[1] x", 9), "nul\\u{0}[1] x"},
      {"caf\xC3\xA9 \xE2\x9C\x93 plain text", "caf\xC3\xA9 \xE2\x9C\x93 plain text"},
  };
  TempDir home;
  ScopedEnv env("HOME", home.path().c_str());
  open_log();
  for (const auto& c : cases) log_line("manifest: " + c.text);
  close_log();
  const std::string text = test::read_file(log_dir() / "launcher.log");
  std::size_t start = 0;
  for (const auto& c : cases) {
    const auto end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(start, end - start);
    // The bracket is at 0 and ten digits fill 1 to 10, so "] " is found at 11 and the message
    // starts at 13.
    EXPECT_TRUE(line.starts_with("[1") && line.find("] ") == 11) << line;
    // The min keeps substr from throwing when a line is shorter than 13 characters; the comparison
    // then fails normally.
    EXPECT_EQ(line.substr(std::min<std::size_t>(line.size(), 13)), "manifest: " + c.shown);
    start = end + 1;
  }
  EXPECT_EQ(start, text.size());  // one line per message, nothing more
}

TEST(Log, BlockedFolderMeansNoLogAndNoFailure) {
  TempDir home;
  ScopedEnv env("HOME", home.path().c_str());
  // With a file at Logs, the QuellMoor folder can't be made below it. Writing and closing must
  // then do nothing.
  test::write_file(home / "Library" / "Logs", "a file in the way");
  open_log();
  log_line("dropped");
  close_log();
  EXPECT_FALSE(std::filesystem::exists(home / "Library" / "Logs" / "QuellMoor"));
}

// Runs of anything but ASCII letters and digits become one hyphen, and none is left at either end.
// The two bytes of Ä count as such a run, so "Ärger" loses its first letter.
TEST(Text, Slug) {
  EXPECT_EQ(slug("  Hello, World! 2024  "), "hello-world-2024");
  EXPECT_EQ(slug("\xC3\x84rger"), "rger");
  EXPECT_EQ(slug("!!!"), "");
  EXPECT_EQ(slug("Patch 1.2 \xE2\x80\x94 Notes"), "patch-1-2-notes");
}

// The unit is chosen from the exact count before rounding: 999,999 is below a million, so it stays
// in KB and rounds up to 1000. KB shows no decimals, MB one and GB two.
TEST(Text, HumanSizeUsesDecimalUnits) {
  const std::pair<std::uint64_t, const char*> cases[] = {{0, "0 B"},
                                                         {999, "999 B"},
                                                         {1000, "1 KB"},
                                                         {999'999, "1000 KB"},
                                                         {1'500'000, "1.5 MB"},
                                                         {999'999'999, "1000.0 MB"},
                                                         {2'500'000'000, "2.50 GB"}};
  for (auto [n, text] : cases) EXPECT_EQ(human_size(n), text) << n;
}

// The scheme matches in either case but needs both slashes, so "https:/x" is refused.
TEST(Urls, OnlyWebAddressesAreOpened) {
  EXPECT_TRUE(is_web_url("https://quellmoor.example/news"));
  EXPECT_TRUE(is_web_url("HTTP://x"));
  for (const char* bad : {"file:///Applications/Calculator.app", "/bin/sh", "javascript:alert(1)",
                          "ftp://x", "", "https:/x", "-a"})
    EXPECT_FALSE(is_web_url(bad)) << bad;
}

}  // namespace
}  // namespace quell
