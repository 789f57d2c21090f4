/*
 * Follows the way from an installed game folder to a running game: a bundle is searched for, its
 * executable is found through Info.plist, the world list becomes one environment variable, and a
 * process is started with its output going to a log file. The first tests call these steps one at
 * a time on small folder trees and tables of strings. The later ones start a shell script in the
 * game's place, which prints the environment, folder and input it was given, and read its log
 * back. The launcher's own log is captured too, to check what it tells and what it keeps to
 * itself.
 */
#include "launcher/install/game_launch.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <unistd.h>

#include "launcher/paths.hpp"
#include "tests/support/game_bundle.hpp"
#include "tests/support/hostile_files.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// ---- finding the bundle and its executable --------------------------------

struct BundleCase {
  const char* name;
  std::vector<std::string> folders;  // made below the searched folder
  std::vector<std::string> files;
  // Relative to the searched folder; no value means the search must come back empty.
  std::optional<std::string> found;
};

class BundleSearch : public ::testing::TestWithParam<BundleCase> {};

TEST_P(BundleSearch, LooksOneLevelDownInSortedOrder) {
  TempDir dir;
  for (const auto& f : GetParam().folders) fs::create_directories(dir / f);
  for (const auto& f : GetParam().files) test::write_file(dir / f, "");
  // Depth 2 covers the folder's own entries and those one folder below: "a/Nested.app" is reached,
  // "a/b/Deep.app" is not.
  auto found = find_in_dir(dir.path(), 2, is_app_bundle);
  // GoogleTest evaluates a streamed message only when its check fails. In the else branch a
  // failure means `found` holds a value, so `*found` never reads an empty optional.
  if (GetParam().found)
    EXPECT_EQ(found, dir / *GetParam().found);
  else
    EXPECT_EQ(found, std::nullopt) << *found;
}

// Names are compared by their bytes, so "B.app" (0x42) comes before "a.app" (0x61) and "b.app"
// (0x62). The folder's place counts before the bundle's name: "a/Two.app" beats "b/One.app". A
// bundle is a folder with a name in front of a lower-case ".app", so a bare ".app", "Caps.APP" and
// the regular file "File.app" are all passed over.
INSTANTIATE_TEST_SUITE_P(
    Table, BundleSearch,
    ::testing::Values(
        BundleCase{"TopLevelWins", {"a/Nested.app", "Top.app"}, {}, "Top.app"},
        BundleCase{"NestedFound", {"a/Nested.app"}, {}, "a/Nested.app"},
        BundleCase{"TwoLevelsDownNotFound", {"a/b/Deep.app"}, {}, std::nullopt},
        BundleCase{"FirstInByteOrder", {"b.app", "B.app", "a.app"}, {}, "B.app"},
        BundleCase{"FirstFolderInOrderSearchedFirst", {"b/One.app", "a/Two.app"}, {}, "a/Two.app"},
        BundleCase{"NotBundles", {".app", "Caps.APP", "noext"}, {"File.app"}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BundleSearch, NeverLooksInsideABundleAndFollowsLinks) {
  TempDir dir;
  test::write_file(dir / "A.app" / "target", "");
  test::write_file(dir / "z" / "target", "");
  auto named_target = [](const fs::path& p) { return p.filename() == "target"; };
  // "A.app" sorts before "z", so a search that entered bundles would return the target inside it.
  // At depth 1 the remaining target lies too deep and nothing is found.
  EXPECT_EQ(find_in_dir(dir.path(), 2, named_target), dir / "z" / "target");
  EXPECT_EQ(find_in_dir(dir.path(), 1, named_target), std::nullopt);

  // "A.app" would match is_app_bundle itself and sorts ahead of "Linked.app", so it has to go
  // first. At depth 1 "elsewhere/Real.app" is out of reach, which leaves the link as the only
  // match; the result is the link's own path, not the one it leads to.
  fs::remove_all(dir / "A.app");
  fs::create_directories(dir / "elsewhere" / "Real.app");
  fs::create_directory_symlink(dir / "elsewhere" / "Real.app", dir / "Linked.app");
  EXPECT_EQ(find_in_dir(dir.path(), 1, is_app_bundle), dir / "Linked.app");
  // A folder that doesn't exist gives the same empty answer as one without a match, not an
  // exception.
  EXPECT_EQ(find_in_dir(dir / "missing", 2, is_app_bundle), std::nullopt);
}

struct PlistCase {
  const char* name;
  std::optional<std::string> plist;  // none: no Info.plist
  std::vector<std::string> macos;    // regular files in Contents/MacOS ("dir/" for folders)
  std::optional<std::string> found;  // file name in Contents/MacOS
};

class ExecutableSearch : public ::testing::TestWithParam<PlistCase> {};

TEST_P(ExecutableSearch, ReadsInfoPlistAsTextWithFallBacks) {
  TempDir dir;
  const fs::path contents = dir / "game" / "Q.app" / "Contents";
  fs::create_directories(contents / "MacOS");
  if (GetParam().plist) test::write_file(contents / "Info.plist", *GetParam().plist);
  for (const auto& f : GetParam().macos) {
    // A trailing slash in the table asks for a folder, which must not be taken for an executable
    // even when Info.plist names it ("OnlyFolders").
    if (f.ends_with('/'))
      fs::create_directories(contents / "MacOS" / f);
    else
      test::write_file(contents / "MacOS" / f, "");
  }
  auto found = find_bundle_executable(dir / "game");
  if (GetParam().found)
    EXPECT_EQ(found, contents / "MacOS" / *GetParam().found);
  else
    EXPECT_EQ(found, std::nullopt) << *found;
}

// "Helper" stands beside "Run" and sorts before it, so picking simply the first file would fail
// the rows where the plist decides. The rows that fall back have a single file, which makes the
// expected answer clear. The "bplist00" literal is split in two because a hex escape takes every
// hex digit that follows: joined, "\x02CF" would be read as one escape and swallow the start of
// the key.
INSTANTIATE_TEST_SUITE_P(
    Table, ExecutableSearch,
    ::testing::Values(
        PlistCase{"Named", test::info_plist("Run"), {"Helper", "Run"}, "Run"},
        PlistCase{"SpacesTrimmed",
                  "<key>CFBundleExecutable</key>\n\t<string>\n  Run  \n</string>",
                  {"Helper", "Run"},
                  "Run"},
        PlistCase{"FirstStringAfterTheKey",
                  "<key>CFBundleExecutable</key><string>Run</string><string>Helper</string>",
                  {"Helper", "Run"},
                  "Run"},
        PlistCase{"CompactFormFallsBack",
                  "bplist00\x01\x02"
                  "CFBundleExecutable",
                  {"Only"},
                  "Only"},
        PlistCase{"MissingExecutableFallsBack", test::info_plist("Gone"), {"Other"}, "Other"},
        PlistCase{
            "KeyWithoutStringFallsBack", "<key>CFBundleExecutable</key><true/>", {"Only"}, "Only"},
        PlistCase{"NoPlistFallsBack", std::nullopt, {"Only"}, "Only"},
        PlistCase{"OnlyFolders", test::info_plist("Run"), {"Run/", "Sub/"}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the command and its environment --------------------------------------

TEST(WorldsEnv, JoinsIdsTrimmedHostsAndMembersMarks) {
  // No worlds give an empty string, which game_command and launch_game take as no list to pass on.
  EXPECT_EQ(worlds_env({}), "");
  // The spaces around " H " are dropped, and the members flag adds ":m" after the whole host, port
  // included: "K:43594" becomes "2=K:43594:m".
  EXPECT_EQ(worlds_env({{1, "One", " H ", false, "", ""}, {2, "Two", "K:43594", true, "", ""}}),
            "1=H,2=K:43594:m");
}

struct HostCase {
  const char* what;
  std::string host;
  std::optional<std::string> given;  // to the game: the host as listed
};

// The game reads its list as "id=host" pieces joined by commas: a host that
// isn't a host name or address (with an optional port) would add or change
// worlds, so its world is left out and logged once, printable.
TEST(WorldsEnv, LeavesOutWorldsWhoseHostIsNoHost) {
  // The refused rows sit just past the rules: port 65536 is one above the highest, and a label of
  // 64 characters is one longer than DNS allows. The NUL row needs its explicit length of 11 (9
  // characters, the NUL and "b"), because a plain literal would end at the NUL and leave the valid
  // host "a.example". IPv6 addresses need brackets, since a bare "::1:7000" doesn't show where the
  // address ends and the port begins.
  const HostCase cases[] = {
      {"name", "play.example.com", "play.example.com"},
      {"name and port", " play.example.com:43594 ", "play.example.com:43594"},
      {"Unicode white space around", "\u00a0play.example\u2003", "play.example"},
      {"port with a plus", "play.example:+80", "play.example:+80"},
      {"port with leading zeros", "play.example:000080", "play.example:000080"},
      {"underscore and final dot", "eu_1.play.example.", "eu_1.play.example."},
      {"ipv4", "10.0.0.1", "10.0.0.1"},
      {"ipv4 and port", "10.0.0.1:5000", "10.0.0.1:5000"},
      {"bracketed ipv6", "[::1]", "[::1]"},
      {"bracketed ipv6 and port", "[2001:db8::1]:43594", "[2001:db8::1]:43594"},
      {"comma", "a.example,9=evil.example", std::nullopt},
      {"equals sign", "a.example=x", std::nullopt},
      {"line break", "a.example\n[1] forged", std::nullopt},
      {"NUL", std::string("a.example\0b", 11), std::nullopt},
      {"space inside", "a example", std::nullopt},
      {"no-break space inside", "a\u00a0example", std::nullopt},
      {"empty", "   ", std::nullopt},
      {"bare ipv6", "::1", std::nullopt},
      {"bare ipv6 and port", "::1:7000", std::nullopt},
      {"unclosed bracket", "[::1", std::nullopt},
      {"bracketed name", "[play.example]:1", std::nullopt},
      {"port too large", "play.example:65536", std::nullopt},
      {"port with a minus", "play.example:-80", std::nullopt},
      {"lone plus", "play.example:+", std::nullopt},
      {"empty port", "play.example:", std::nullopt},
      {"label starting with a hyphen", "-x.example", std::nullopt},
      {"empty label", "a..example", std::nullopt},
      {"label of 64", std::string(64, 'a') + ".example", std::nullopt},
      {"not ascii", "w\xC3\xB6rld.example", std::nullopt},
  };
  TempDir dir;
  test::ScopedLog log{dir.path()};
  std::vector<WorldEntry> worlds;
  std::vector<std::string> given;
  // World ids are the row numbers counted from 1, so a log line can be traced to its row: "name"
  // is world 1 and "comma", the first row left out, is world 11. The expected list is built from
  // the accepted rows in the same order.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto id = static_cast<std::uint16_t>(i + 1);
    worlds.push_back({id, "World", cases[i].host, false, "", ""});
    if (cases[i].given) given.push_back(fmt::format("{}={}", id, *cases[i].given));
  }
  EXPECT_EQ(worlds_env(worlds), fmt::format("{}", fmt::join(given, ",")));

  const std::string text = log.text();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The spaces around the number keep world 1 from matching the line of world 11 or 21.
    const std::string line = fmt::format("] world {} left out of the game's world list", i + 1);
    const auto first = text.find(line);
    // Checks both directions: a refused host must be logged, and an accepted one must not be.
    EXPECT_EQ(first != std::string::npos, !cases[i].given.has_value()) << cases[i].what;
    if (first != std::string::npos) {
      EXPECT_EQ(text.find(line, first + 1), std::string::npos) << cases[i].what;  // once
    }
  }
  // In the raw string "\n" is a backslash and an "n", so the log must show the host's line break
  // escaped. Written as it is, it would let a host start a log line of its own, which the last
  // check rules out.
  EXPECT_NE(text.find(R"(its host "a.example\n[1] forged" is not a host name or address)"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("\n[1] forged"), std::string::npos);
}

// ASCII letters become lower case, digits stay, and any other character turns into one underscore.
// The count goes by characters, not bytes: the five Greek letters take ten bytes in UTF-8 but give
// five underscores. Runs aren't merged, so the two spaces in "__x  Y__" stay two underscores. An
// empty name and no name share "game.log".
TEST(GameLogName, OneCharacterPerCharacter) {
  EXPECT_EQ(game_log_name("Ada Lovelace-7"), "game-ada_lovelace_7.log");
  EXPECT_EQ(game_log_name("Ωμέγα"), "game-_____.log");
  EXPECT_EQ(game_log_name("__x  Y__"), "game-__x__y__.log");
  EXPECT_EQ(game_log_name(""), "game.log");
  EXPECT_EQ(game_log_name(std::nullopt), "game.log");
}

TEST(GameCommand, ProgramFolderAndWorldList) {
  TempDir dir;
  // Asked before the bundle is written, so the missing game is an error value and not a command
  // with an empty program.
  EXPECT_EQ(game_command(dir.path(), "1=H"),
            std::unexpected(std::string("The game isn't installed.")));
  const fs::path program = test::write_app_bundle(dir / "game");
  auto command = game_command(dir.path(), "1=H");
  ASSERT_TRUE(command);
  EXPECT_EQ(command->program, program);
  EXPECT_EQ(command->working_dir, program.parent_path());
  EXPECT_EQ(command->env, (EnvPairs{{"TARN_WORLDS", "1=H"}}));
  // An empty list leaves the variable out altogether instead of setting it to an empty string.
  EXPECT_TRUE(game_command(dir.path(), "")->env.empty());
}

// ---- starting the game -----------------------------------------------------

constexpr std::string_view GAME_SCRIPT =
    "#!/bin/sh\n"
    "echo \"worlds=${TARN_WORLDS-unset}\"\n"
    "echo \"world=${TARN_WORLD-unset}\"\n"
    "echo \"token=${TARN_LAUNCH_TOKEN-unset}\"\n"
    "echo \"character=${TARN_CHARACTER-unset}\"\n"
    "echo \"inherited=${QUELL_TEST_INHERITED-unset}\"\n"
    "echo \"folder=$(pwd -P)\"\n"
    "if read line; then echo stdin=data; else echo stdin=empty; fi\n"
    "echo \"to standard error\" >&2\n";

class Launch : public ::testing::Test {
 protected:
  // Members are built in the order they are declared and destroyed in reverse. `dir` must stay
  // first: the paths, the log and the bundle below are made from it, and it has to outlive them.
  TempDir dir;
  fs::path root = dir / "root";
  test::ScopedLog log{dir / "home"};
  fs::path program =
      test::write_app_bundle(root / "game", "Quellmoor.app", "Quellmoor", GAME_SCRIPT);

  // Starts the script, waits for it and returns what it wrote to its log. The log name comes from
  // `character`, the same argument launch_game gets, not from TARN_CHARACTER in `extra`.
  std::string run_game(std::optional<std::uint16_t> world, const EnvPairs& extra,
                       const std::optional<std::string>& character, std::string_view worlds) {
    auto child = launch_game(root, worlds, world, extra, character);
    EXPECT_TRUE(child) << child.error();
    if (!child) return {};
    // The wait must come before the log is read, or the output could be incomplete. Asking again
    // with try_wait has to give the same status, although the process has already been collected.
    EXPECT_EQ(child->wait(), 0);
    EXPECT_EQ(child->try_wait(), 0);
    return test::read_file(log_dir() / game_log_name(character));
  }
};

TEST_F(Launch, GameGetsItsEnvironmentFolderAndLogFile) {
  test::ScopedEnv inherited("QUELL_TEST_INHERITED", "yes");
  // TARN_CHARACTER is given twice on purpose: the game must see the later value, "Ada Lovelace".
  const EnvPairs extra{{"TARN_LAUNCH_TOKEN", "secret-launch-token"},
                       {"TARN_CHARACTER", "First"},
                       {"TARN_CHARACTER", "Ada Lovelace"}};
  const std::string output = run_game(7, extra, "Ada Lovelace", "1=H,7=K:m");
  // Standard output and standard error end up in the same file, and standard input is empty. The
  // folder is compared in canonical form because the script's `pwd -P` resolves links, which the
  // temporary folder's path may contain.
  EXPECT_EQ(output,
            "worlds=1=H,7=K:m\nworld=7\ntoken=secret-launch-token\ncharacter=Ada Lovelace\n"
            "inherited=yes\nfolder=" +
                fs::canonical(program.parent_path()).string() +
                "\nstdin=empty\nto standard error\n");

  const std::string text = log.text();
  const auto line = text.find("launching ");
  ASSERT_NE(line, std::string::npos) << text;
  // The line names the extra variables, repeats included, without their values, so the launch
  // token stays out of the launcher's log.
  EXPECT_EQ(text.substr(line, text.find('\n', line) - line),
            "launching \"" + program.string() + "\" TARN_WORLDS=1=H,7=K:m TARN_WORLD=Some(7) " +
                "(+[\"TARN_LAUNCH_TOKEN\", \"TARN_CHARACTER\", \"TARN_CHARACTER\"]) -> "
                "game-ada_lovelace.log");
  EXPECT_EQ(text.find("secret-launch-token"), std::string::npos);
}

TEST_F(Launch, WithoutWorldsOrWorldNothingIsSet) {
  // The script's `${NAME-unset}` prints "unset" only for a variable that doesn't exist; one set to
  // an empty string would print nothing after the equals sign.
  const std::string output = run_game(std::nullopt, {}, std::nullopt, "");
  EXPECT_TRUE(output.starts_with("worlds=unset\nworld=unset\ntoken=unset\n")) << output;
  EXPECT_NE(log.text().find("TARN_WORLDS= TARN_WORLD=None (+[]) -> "), std::string::npos);
  // World 0 is a real choice and must not be mistaken for no world.
  EXPECT_TRUE(run_game(0, {}, std::nullopt, "").starts_with("worlds=unset\nworld=0\n"));
}

TEST_F(Launch, EachStartTruncatesTheLog) {
  // Longer than the script's output, so anything left of the old content would show up in the
  // first run.
  test::write_file(log_dir() / "game-ada.log", std::string(5000, 'o'));
  const std::string first = run_game(1, {}, "Ada", "1=H");
  const std::string second = run_game(2, {}, "Ada", "2=K");
  EXPECT_TRUE(first.starts_with("worlds=1=H\nworld=1\n")) << first;
  EXPECT_TRUE(second.starts_with("worlds=2=K\nworld=2\n")) << second;
  EXPECT_EQ(second.find("world=1"), std::string::npos);
  // The runs differ only in values of one character ("1=H" and "2=K", 1 and 2), so equal sizes
  // show that the second start didn't append to the first.
  EXPECT_EQ(first.size(), second.size());
}

TEST_F(Launch, FailuresToStartAreMessages) {
  // Without an execute bit the bundle is still found but can't be run, which gives the system's
  // reason. Only once the folder is removed does the message change to a game that isn't
  // installed.
  fs::permissions(program, fs::perms(0644));
  EXPECT_EQ(launch_game(root, "", std::nullopt, {}, std::nullopt),
            std::unexpected(std::string("Couldn't start the game: Permission denied")));
  fs::remove_all(root / "game");
  EXPECT_EQ(launch_game(root, "", std::nullopt, {}, std::nullopt),
            std::unexpected(std::string("The game isn't installed.")));
}

// A list of `count` worlds with hosts of 20 characters.
std::string long_world_list(std::size_t count) {
  std::vector<WorldEntry> worlds;
  // Each host is "w" and five digits, ".example.com" and ":1": 6 + 12 + 2 = 20 characters. The
  // padding holds for indexes up to 99,999.
  for (std::size_t i = 0; i < count; ++i)
    worlds.push_back({static_cast<std::uint16_t>(i), "W", fmt::format("w{:05}.example.com:1", i),
                      false, "", ""});
  return worlds_env(worlds);
}

// The system takes only so much environment for a program (on Linux 128 KiB
// for one variable): a longer world list is a message that says so, not a
// bare "Argument list too long".
TEST_F(Launch, AWorldListTooLongForTheSystemIsAClearError) {
  const std::string fits = long_world_list(3'000);  // 79 KB
  const std::string output = run_game(std::nullopt, {}, std::nullopt, fits);
  EXPECT_EQ(output.substr(0, output.find('\n')), "worlds=" + fits);

  // The ids take 88,890 digits, the hosts 400,000 characters, the equals signs 20,000 and the
  // commas 19,999: 528,889 bytes, shown as 529 KB because a KB here is 1000 bytes.
  const std::string too_long = long_world_list(20'000);  // 529 KB
  auto child = launch_game(root, too_long, std::nullopt, {}, "Ada");
  ASSERT_FALSE(child);
  // Only the start is compared, since the limit that follows depends on the system.
  EXPECT_TRUE(child.error().starts_with(
      "Couldn't start the game: its world list (20000 worlds, 529 KB) is longer than this "
      "system lets a program be given (at most "))
      << child.error();
  // The refusal comes before a log file is made.
  EXPECT_FALSE(fs::exists(log_dir() / "game-ada.log"));
}

// Other variables too long for the system get the same kind of message,
// naming what is too long; nothing is started and the old log stays.
TEST_F(Launch, AnyVariableTooLongForTheSystemIsAClearError) {
  test::write_file(log_dir() / "game-ada.log", "last session");
  // Sizes are rounded to units of 1000 bytes: 200 * 1024 = 204,800 gives 205 KB and 150 * 1024 =
  // 153,600 gives 154 KB. The row without a message must stay last: it does start the game, which
  // replaces the "last session" log the other rows expect to find.
  const std::pair<EnvPairs, const char*> cases[] = {
      {{{"TARN_LAUNCH_TOKEN", std::string(200 * 1024, 't')}}, "its launch token (205 KB)"},
      {{{"TARN_RESUME_TOKEN", "r"}, {"TARN_CHARACTER", std::string(150 * 1024, 'c')}},
       "its character name (154 KB)"},
      {{{"TARN_LAUNCH_TOKEN", std::string(200 * 1024, 't')}, {"TARN_LAUNCH_TOKEN", "short"}},
       nullptr},
  };
  for (const auto& [extra, what] : cases) {
    auto child = launch_game(root, "1=H", 1, extra, "Ada");
    if (!what) {
      ASSERT_TRUE(child) << "a later value replaces the long one: " << child.error();
      child->wait();
      continue;
    }
    ASSERT_FALSE(child) << what;
    EXPECT_TRUE(child.error().starts_with(fmt::format(
        "Couldn't start the game: {} is longer than this system lets a program be given (at "
        "most ",
        what)))
        << child.error();
    EXPECT_TRUE(child.error().ends_with(" KB).")) << child.error();
    EXPECT_EQ(test::read_file(log_dir() / "game-ada.log"), "last session");
  }
}

// The game's output may hold its launch tokens: it never goes through a
// link planted at the log's name or at the name the new log is made
// under, and the new log is the user's alone. A start that fails keeps
// the last session's log.
TEST_F(Launch, TheGameLogIsNeverWrittenThroughALinkNorLostToAFailedStart) {
  // With no umask in the way, the 0600 checked below can only come from the mode the launcher sets
  // itself.
  test::ScopedUmask open_mask(0);
  const fs::path log_file = log_dir() / "game-ada.log";
  const fs::path victim = dir / "victim";
  // The second name carries the process id of whoever calls launch_game, which here is the test
  // itself.
  const std::pair<const char*, fs::path> planted[] = {
      {"at the log", log_file},
      {"at the new log", log_dir() / fmt::format(".game-ada.log.{}.new", ::getpid())},
  };
  for (const auto& [where, link] : planted) {
    SCOPED_TRACE(where);
    test::write_file(victim, "precious");
    // Clears the name for the new link; in the first round there may be nothing to remove, which
    // is no error.
    fs::remove(link);
    fs::create_symlink(victim, link);
    const std::string output = run_game(1, {}, "Ada", "1=H");
    EXPECT_TRUE(output.starts_with("worlds=1=H\n")) << output;
    EXPECT_EQ(test::read_file(victim), "precious");
    // In the second round this also catches a planted link that was moved into the log's place.
    EXPECT_FALSE(fs::is_symlink(log_file));
    EXPECT_EQ(test::mode_of(log_file), 0600u);
  }

  test::write_file(log_file, "last session");
  fs::permissions(program, fs::perms(0644));
  EXPECT_FALSE(launch_game(root, "", std::nullopt, {}, "Ada"));
  EXPECT_EQ(test::read_file(log_file), "last session");
  // A name starting with a dot would be a new log left behind by a start, whether it failed or
  // succeeded.
  for (const auto& entry : fs::directory_iterator(log_dir()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

TEST_F(Launch, UnwritableLogFolderStillStartsTheGame) {
  test::write_file(dir / "not-a-home", "a file");
  // HOME now names a regular file, so no folder for logs can be made below it.
  test::ScopedEnv home("HOME", (dir / "not-a-home").c_str());
  test::write_app_bundle(root / "game", "Quellmoor.app", "Quellmoor", "#!/bin/sh\nexit 3\n");
  auto child = launch_game(root, "", std::nullopt, {}, "Ada");
  ASSERT_TRUE(child) << child.error();
  // Status 3 comes from the script written just above, so the game really ran although it had no
  // log.
  EXPECT_EQ(child->wait(), 3);
}

}  // namespace
}  // namespace quell
