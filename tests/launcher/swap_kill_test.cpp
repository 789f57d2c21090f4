// A launcher killed between any two steps of a swap or a rollback leaves a
// "game" that is the old or the new version, never a missing or mixed one,
// and a "game.prev" that is a whole version or nothing.
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <gtest/gtest.h>
#include <functional>
#include <set>
#include <sstream>

#include "launcher/actions.hpp"
#include "launcher/install/swap.hpp"
#include "tests/support/game_bundle.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;

// A version folder whose every file names its version, so that a mixed or
// half-removed folder shows.
void write_version(const fs::path& folder, const std::string& version) {
  test::write_installed_version(folder, version);
  for (int i = 0; i < 3; ++i) test::write_file(folder / fmt::format("data{}.txt", i), version);
}

// The version a folder holds whole; "-" when it is absent, "no record"
// when it has none (a rollback refuses it), "broken" when its record names
// a version that its files are not.
std::string whole_version(const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(folder, ec)) return "-";
  const auto record = load_install_record(folder);
  if (!record) return "no record";
  for (int i = 0; i < 3; ++i) {
    const fs::path file = folder / fmt::format("data{}.txt", i);
    if (!fs::exists(file, ec) || test::read_file(file) != record->version) return "broken";
  }
  return record->version;
}

enum class Move { Swap, Rollback };

struct KillCase {
  const char* name;
  Move move;
  bool without_exchange;
  std::vector<std::pair<std::string, std::string>> folders;  // folder, version
  std::set<std::string> game;                              // what "game" may hold after
};

class SwapKilled : public ::testing::TestWithParam<KillCase> {
 protected:
  // Runs the move in a child process that ends itself right after step
  // `k` (counted from 1). True when it got that far, false when the move
  // finished in fewer steps.
  bool run_killed_after(const fs::path& root, int k) {
    const KillCase& c = GetParam();
    const pid_t child = ::fork();
    if (child == 0) {
      int steps = 0;
      set_folder_move_hooks({[&](std::string_view) {
                               if (++steps == k) ::_exit(0);
                             },
                             c.without_exchange});
      const bool done = c.move == Move::Swap ? swap_in_new_version(root).has_value()
                                             : rollback(root).has_value();
      ::_exit(done ? 1 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "the move failed";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

TEST_P(SwapKilled, LeavesTheOldOrTheNewVersion) {
  const KillCase& c = GetParam();
  int k = 1;
  for (;; ++k) {
    SCOPED_TRACE(fmt::format("killed after step {}", k));
    test::TempDir dir;
    const fs::path root = dir / "root";
    for (const auto& [folder, version] : c.folders) write_version(root / folder, version);

    const bool killed = run_killed_after(root, k);
    // The next launcher to take the install root puts it in order first.
    ASSERT_TRUE(lock_for_change(root));
    const std::string game = whole_version(root / "game");
    EXPECT_TRUE(c.game.contains(game)) << "game holds " << game;
    EXPECT_NE(whole_version(root / "game.prev"), "broken");
    if (!killed) break;
  }
  EXPECT_GT(k, 1);  // the move had steps to be killed between
}

INSTANTIATE_TEST_SUITE_P(
    Table, SwapKilled,
    ::testing::Values(
        KillCase{"SwapOverAGameWithABackup", Move::Swap, false,
                 {{"game.prev", "1"}, {"game", "2"}, {"game.staging", "3"}}, {"2", "3"}},
        KillCase{"SwapOverAGameWithABackupByRenames", Move::Swap, true,
                 {{"game.prev", "1"}, {"game", "2"}, {"game.staging", "3"}}, {"2", "3"}},
        KillCase{"SwapOverAGame", Move::Swap, false, {{"game", "2"}, {"game.staging", "3"}},
                 {"2", "3"}},
        KillCase{"FirstSwap", Move::Swap, false, {{"game.staging", "1"}}, {"1"}},
        KillCase{"Rollback", Move::Rollback, false, {{"game.prev", "1"}, {"game", "2"}},
                 {"1", "2"}},
        KillCase{"RollbackByRenames", Move::Rollback, true, {{"game.prev", "1"}, {"game", "2"}},
                 {"1", "2"}},
        KillCase{"RollbackOverALeftover", Move::Rollback, true,
                 {{"game.prev", "1"}, {"game", "2"}, {"game.rollback", "0"}}, {"1", "2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The rename-only swap ends where the exchange does.
TEST(SwapByRenames, EndsLikeTheExchange) {
  for (const bool without_exchange : {false, true}) {
    test::TempDir dir;
    const fs::path root = dir.path();
    write_version(root / "game.prev", "1");
    write_version(root / "game", "2");
    write_version(root / "game.staging", "3");
    set_folder_move_hooks({{}, without_exchange});
    ASSERT_TRUE(swap_in_new_version(root));
    ASSERT_EQ(rollback(root), "2");
    set_folder_move_hooks({});
    EXPECT_EQ(whole_version(root / "game"), "2") << without_exchange;
    EXPECT_EQ(whole_version(root / "game.prev"), "3") << without_exchange;
    EXPECT_FALSE(fs::exists(root / "game.staging"));
    EXPECT_FALSE(fs::exists(root / "game.rollback"));
  }
}

// A launch after a swap by renames was killed half way finds the game
// back in its place.
TEST(SwapKilledThenLaunched, PrintLaunchFindsTheGame) {
  test::TempDir dir;
  const fs::path root = dir / "root";
  write_version(root / "game.rollback", "2");  // "game" had stepped aside
  write_version(root / "game.prev", "3");
  Options options;
  options.manifest = (dir / "no-manifest.json").string();
  std::ostringstream out;
  ASSERT_TRUE(run_action("--print-launch", options, root.string(), out));
  EXPECT_NE(out.str().find(fmt::format("exe: {}/game/", root.string())), std::string::npos)
      << out.str();
  EXPECT_EQ(whole_version(root / "game"), "2");
}

}  // namespace
}  // namespace quell
