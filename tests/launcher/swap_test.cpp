/*
 * Checks how versions move between three folders below the install root. A swap turns
 * "game.staging" into "game" and the old "game" into "game.prev"; a rollback exchanges the last
 * two. The folders' install records tell the tests which version ended up where, and snapshots of
 * the whole tree show that a refused or undone move leaves nothing changed. The update check reads
 * the same record and compares it with a manifest.
 */
#include "launcher/install/swap.hpp"

#include <gtest/gtest.h>

#include "tests/support/game_bundle.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/tree_snapshot.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The same 64 hex digits in two cases, to show that digests compare without regard to case.
const std::string LOWER = std::string(63, 'a') + "b";
const std::string UPPER = std::string(63, 'A') + "B";

// Gives "-" both for a missing folder and for a record that can't be read.
std::string version_in(const fs::path& folder) {
  auto record = load_install_record(folder);
  return record ? record->version : "-";
}

// The paths are built from dir and root, so the members must stay in this order. They are only
// names: a test creates the folders it needs, and a folder it doesn't create is part of the case.
class Versions : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path root = dir.path();
  fs::path game = root / "game";
  fs::path prev = root / "game.prev";
  fs::path staging = root / "game.staging";
};

TEST_F(Versions, InstalledVersionNeedsRecordAndExecutable) {
  EXPECT_EQ(installed_version(root), std::nullopt);
  test::write_installed_version(game, "1.2", UPPER);
  ASSERT_TRUE(installed_version(root));
  EXPECT_EQ(installed_version(root)->version, "1.2");

  // The record is still there, but without the app it doesn't count as an installed version.
  fs::remove_all(game / "Quellmoor.app");
  EXPECT_EQ(installed_version(root), std::nullopt);

  // Puts the app back, so that the record with its repeated key is the one thing wrong.
  test::write_installed_version(game, "1.2", UPPER);
  test::write_file(game / ".quell-install.json", R"({"version": "1", "version": "2"})");
  EXPECT_EQ(installed_version(root), std::nullopt);
}

struct UpdateCase {
  const char* name;
  bool installed;
  std::string manifest_version;
  // With no build for the platform there is no digest to compare, and the version alone decides.
  std::optional<std::string> platform_digest;  // none: the key is missing
  bool expected;
};

class NeedsUpdate : public Versions, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(NeedsUpdate, ComparesVersionAndDigest) {
  const auto& c = GetParam();
  if (c.installed) test::write_installed_version(game, "1.2", UPPER);
  Manifest manifest;
  manifest.version = c.manifest_version;
  if (c.platform_digest) manifest.platforms["macos-universal"] = {"u", *c.platform_digest, 1};
  // An entry for another platform whose digest matches nothing. Were it consulted, the
  // "SameVersionDigestInOtherCase" and "NoBuildSameVersion" cases would ask for an update.
  manifest.platforms["other"] = {"u", "ffff", 1};
  EXPECT_EQ(needs_update(root, manifest, "macos-universal"), c.expected);
}

// Versions compare as text, so 1.2.0 is not 1.2. The 63-digit prefix shows that digests must match
// over their full length.
INSTANTIATE_TEST_SUITE_P(
    Table, NeedsUpdate,
    ::testing::Values(UpdateCase{"NothingInstalled", false, "1.2", LOWER, true},
                      UpdateCase{"SameVersionDigestInOtherCase", true, "1.2", LOWER, false},
                      UpdateCase{"LongerVersionText", true, "1.2.0", LOWER, true},
                      UpdateCase{"OtherDigest", true, "1.2", std::string(64, 'c'), true},
                      UpdateCase{"DigestPrefix", true, "1.2", LOWER.substr(0, 63), true},
                      UpdateCase{"NoBuildSameVersion", true, "1.2", std::nullopt, false},
                      UpdateCase{"NoBuildOtherVersion", true, "1.3", std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Versions, FirstSwapLeavesNoBackup) {
  test::write_installed_version(staging, "1");
  ASSERT_TRUE(swap_in_new_version(root));
  EXPECT_EQ(version_in(game), "1");
  EXPECT_FALSE(fs::exists(prev));
  EXPECT_FALSE(fs::exists(staging));
}

// Version 3 becomes the game and 2 the backup, while 1 is dropped: a single earlier version is
// kept.
TEST_F(Versions, SwapKeepsOneStepOfHistory) {
  test::write_installed_version(prev, "1");
  test::write_installed_version(game, "2");
  test::write_installed_version(staging, "3");
  ASSERT_TRUE(swap_in_new_version(root));
  EXPECT_EQ(version_in(game), "3");
  EXPECT_EQ(version_in(prev), "2");
  EXPECT_FALSE(fs::exists(staging));
}

TEST_F(Versions, FailedSwapPutsTheGameBack) {
  test::write_installed_version(game, "2");
  auto swapped = swap_in_new_version(root);  // no staging folder
  ASSERT_FALSE(swapped);
  // The launcher's own sentence comes first, then the system's text for the error.
  EXPECT_EQ(swapped.error(), "Couldn't move the new version into place: No such file or directory");
  EXPECT_EQ(version_in(game), "2");
  EXPECT_FALSE(fs::exists(prev));
}

TEST_F(Versions, TwoRollbacksRestoreTheStart) {
  // The log's home lies inside the root and grows with each rollback, so the snapshots are given
  // "home" to keep it out of the comparison.
  test::ScopedLog log(dir / "home");
  test::write_installed_version(game, "2");
  test::write_installed_version(prev, "1");
  // A file that one version alone has shows that whole folders trade places, not just their
  // records.
  test::write_file(game / "only-in-2", "two");
  const auto start = test::tree_snapshot(root, "home");

  // The result names the version that is now the game, so a second rollback returns 2.
  EXPECT_EQ(rollback(root), "1");
  EXPECT_EQ(version_in(game), "1");
  EXPECT_EQ(version_in(prev), "2");
  EXPECT_FALSE(fs::exists(root / "game.rollback"));

  EXPECT_EQ(rollback(root), "2");
  EXPECT_EQ(test::tree_snapshot(root, "home"), start);
  const std::string text = log.text();
  EXPECT_NE(text.find("] rolled back to 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("] rolled back to 2\n"), std::string::npos) << text;
}

TEST_F(Versions, RollbackRemovesALeftoverAndWorksWithoutAGame) {
  test::write_installed_version(prev, "1");
  // Junk under the name a rollback uses on its way must neither stop it nor end up in the game.
  test::write_file(root / "game.rollback" / "junk", "from an interrupted rollback");
  EXPECT_EQ(rollback(root), "1");
  EXPECT_EQ(version_in(game), "1");
  // There was no game to keep, so no backup remains after the move.
  EXPECT_FALSE(fs::exists(prev));
  EXPECT_FALSE(fs::exists(root / "game.rollback"));
}

TEST_F(Versions, RollbackWithoutAReadableBackupChangesNothing) {
  test::write_installed_version(game, "2");
  const auto start = test::tree_snapshot(root);
  const auto refused =
      std::unexpected(std::string("There is no previous version to roll back to."));
  EXPECT_EQ(rollback(root), refused);
  // The refusal has to be the same for a missing backup, one without a record and one whose record
  // is JSON of the wrong shape.
  fs::create_directories(prev);  // a backup without its record
  EXPECT_EQ(rollback(root), refused);
  test::write_file(prev / ".quell-install.json", "[1]");
  EXPECT_EQ(rollback(root), refused);
  // Takes away the backup this test planted, so the snapshot shows whether the rollbacks
  // themselves changed anything.
  fs::remove_all(prev);
  EXPECT_EQ(test::tree_snapshot(root), start);
}

}  // namespace
}  // namespace quell
