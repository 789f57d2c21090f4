// Pretended states: the demo characters and install record, and each
// state's rewrite of the frame's snapshot.
#include <gtest/gtest.h>

#include <algorithm>

#include "launcher/accounts/account_book.hpp"
#include "launcher/gui/pages/sign_in_submit.hpp"
#include "launcher/gui/pretend.hpp"
#include "launcher/platform/keychain.hpp"

namespace quell::gui::test {
namespace {

using tarn_shared::protocol::WorldStatus;

// The ids jump from 3 to 7 to 9, so a world's place in the list differs from its id and a test can
// tell which of the two the made-up figures follow. The version is the one the expected status
// texts carry.
Manifest five_worlds() {
  Manifest m;
  m.version = "1.4.0";
  for (std::uint16_t id : {1, 2, 3, 7, 9})
    m.worlds.push_back(WorldEntry{id, "W", "h", false, "", ""});
  return m;
}

// The snapshot as the shared state left it after a real first check.
FrameSnapshot checked_snapshot() {
  // These values are picked to clash with what most states write, so a field left over from the
  // check shows up as a failure. The installed 1.3.0 with hash "ab", for instance, matches no row
  // of the state table. check_done has to be true, because apply_shot_state leaves the snapshot
  // alone until then.
  FrameSnapshot s;
  s.status = "Checking for updates...";
  s.manifest = share_manifest(five_worlds());
  s.install = share_install_record({"1.3.0", "macos-universal", "ab", {}});
  s.check_done = true;
  s.online = false;
  s.error = true;
  s.update_needed = false;
  s.worlds[1] = WorldStatus{WorldStatus::Offline{}};
  return s;
}

struct StateCase {
  const char* state;
  std::optional<std::string> install_version;  // none: nothing installed
  bool update_needed;
  bool busy;
  bool error;
  bool online;
  bool playing;
  std::string status;
};

// Each row starts from a fresh checked_snapshot(), so no state sees what another one wrote.
class ShotStateTable : public ::testing::TestWithParam<StateCase> {};

TEST_P(ShotStateTable, RewritesTheSnapshot) {
  const StateCase& c = GetParam();
  FrameSnapshot s = checked_snapshot();
  apply_shot_state(s, c.state, "macos-universal");
  EXPECT_EQ(s.status, c.status);
  // This has to be an ASSERT: once both sides agree, a non-null install guarantees that
  // *c.install_version below holds a value.
  ASSERT_EQ(s.install != nullptr, c.install_version.has_value());
  if (s.install) {
    EXPECT_EQ(s.install->version, *c.install_version);
    EXPECT_EQ(s.install->platform, "macos-universal");
    // The starting record had the hash "ab", so an empty one shows that the whole record was
    // replaced and not just its version.
    EXPECT_TRUE(s.install->archive_sha256.empty());
    EXPECT_TRUE(s.install->files.empty());
  }
  EXPECT_EQ(s.update_needed, c.update_needed);
  EXPECT_EQ(s.busy, c.busy);
  EXPECT_EQ(s.error, c.error);
  EXPECT_EQ(s.online, c.online);
  EXPECT_EQ(s.playing, c.playing);
  EXPECT_TRUE(s.platform_build);
  // Wrapping the state in a string_view compares the characters; two plain char pointers would
  // compare addresses.
  EXPECT_EQ(s.notice, std::string_view(c.state) == NOT_REMEMBERED_STATE);
}

// The installed version is 0.1.9 where an older build is pretended (update, downloading,
// verifying, offline) and the manifest's 1.4.0 in the other rows that have an install. Only
// "offline" sets error and clears online.
INSTANTIATE_TEST_SUITE_P(
    States, ShotStateTable,
    ::testing::Values(
        StateCase{"install", std::nullopt, true, false, false, true, false,
                  "Quellmoor 1.4.0 is ready to install."},
        StateCase{"update", "0.1.9", true, false, false, true, false, "Update 1.4.0 is available."},
        StateCase{"downloading", "0.1.9", false, true, false, true, false,
                  "Downloading Quellmoor 1.4.0"},
        StateCase{"verifying", "0.1.9", false, true, false, true, false, "Checking the download"},
        StateCase{"playing", "1.4.0", false, false, false, true, true, "Quellmoor is running."},
        StateCase{"offline", "0.1.9", false, false, true, false, false,
                  "Update server unreachable. You can still play the installed version."},
        StateCase{"play", "1.4.0", false, false, false, true, false,
                  "Quellmoor 1.4.0 is up to date."},
        StateCase{"signin", "1.4.0", false, false, false, true, false,
                  "Quellmoor 1.4.0 is up to date."},
        // "play" after a sign-in the system keychain didn't keep: its notice.
        StateCase{"not-remembered", "1.4.0", false, false, false, true, false,
                  kept_for_this_run_notice("Rook Hale", platform::keychain_display_name())},
        // Case counts: anything not in the list behaves as "play".
        StateCase{"PLAY", "1.4.0", false, false, false, true, false,
                  "Quellmoor 1.4.0 is up to date."},
        StateCase{"Offline", "1.4.0", false, false, false, true, false,
                  "Quellmoor 1.4.0 is up to date."}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so
      // "not-remembered" becomes "not_remembered". The _caps suffix keeps "PLAY" and "Offline"
      // apart from "play" and "offline" even where case is ignored.
      std::string n = info.param.state;
      std::ranges::replace(n, '-', '_');
      return n == "PLAY"      ? std::string("PLAY_caps")
             : n == "Offline" ? std::string("Offline_caps")
                              : n;
    });

TEST(ShotStateTest, DownloadAndVerifyShowTheirProgress) {
  FrameSnapshot s = checked_snapshot();
  apply_shot_state(s, "downloading", "macos-universal");
  ASSERT_TRUE(s.progress);
  // The extra parentheses are needed because the preprocessor splits macro arguments at commas
  // inside braces.
  EXPECT_EQ(s.progress->event,
            (Progress{Progress::Download{173'400'000, 412'000'000, 8'600'000}}.event));
  // Start over, or the progress left by "downloading" could satisfy the next ASSERT_TRUE.
  s = checked_snapshot();
  apply_shot_state(s, "verifying", "macos-universal");
  ASSERT_TRUE(s.progress);
  EXPECT_EQ(s.progress->event, (Progress{Progress::Stage{"Verifying", 0.64f}}.event));
}

TEST(ShotStateTest, WorldsGetMadeUpStatusesInListOrder) {
  FrameSnapshot s = checked_snapshot();
  s.worlds[42] = WorldStatus{WorldStatus::Offline{}};  // not in the manifest: left alone
  apply_shot_state(s, "downloading", "macos-universal");
  // Figures go by position, not id: latency is 31 plus 9 per place, so id 7, at index 3, gets 31 +
  // 27 = 58. World 1 started as Offline and must be overwritten too.
  const std::uint16_t ids[] = {1, 2, 3, 7, 9};
  const std::uint32_t players[] = {412, 187, 96, 1203, 50};
  const std::uint32_t latency[] = {31, 40, 49, 58, 67};
  // at() throws for a world that got no status, where [] would quietly insert a default one.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(s.worlds.at(ids[i]), (WorldStatus{WorldStatus::Online{players[i], 2000, latency[i]}}))
        << i;
  EXPECT_EQ(s.worlds.at(42), WorldStatus{WorldStatus::Offline{}});

  s = checked_snapshot();
  apply_shot_state(s, "offline", "macos-universal");
  for (std::uint16_t id : ids)
    EXPECT_EQ(s.worlds.at(id), WorldStatus{WorldStatus::Checking{}}) << id;
}

TEST(ShotStateTest, NothingChangesBeforeTheFirstCheckHasFinished) {
  FrameSnapshot s = checked_snapshot();
  s.check_done = false;
  // "downloading" would otherwise change every field checked below. The install is compared as a
  // pointer, so even an equal but newly made record would fail.
  const FrameSnapshot before = s;
  apply_shot_state(s, "downloading", "macos-universal");
  EXPECT_EQ(s.status, before.status);
  EXPECT_EQ(s.install, before.install);
  EXPECT_EQ(s.worlds, before.worlds);
  EXPECT_FALSE(s.busy);
  EXPECT_FALSE(s.platform_build);
}

TEST(ShotStateTest, WithoutAManifestTheVersionIsEmptyAndNoWorldIsMadeUp) {
  FrameSnapshot s = checked_snapshot();
  s.manifest.reset();
  s.worlds.clear();
  // The platform differs from the starting record's, which shows that it comes from the argument.
  apply_shot_state(s, "play", "linux-x64");
  // The two spaces are right: the empty version sits between them.
  EXPECT_EQ(s.status, "Quellmoor  is up to date.");
  ASSERT_TRUE(s.install);
  EXPECT_EQ(s.install->version, "");
  EXPECT_EQ(s.install->platform, "linux-x64");
  EXPECT_TRUE(s.worlds.empty());
}

TEST(DemoDataTest, CharactersAsTheTableSays) {
  const auto demo = demo_characters();
  const std::uint32_t combat[] = {42, 7, 68}, total[] = {388, 61, 912};
  const bool member[] = {false, false, true};
  const std::uint16_t world[] = {2, 0, 1};
  const std::uint64_t now = unix_now();
  for (int i = 0; i < 3; ++i) {
    const Summary& a = demo[i].account;
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(a.id.rfind("demo-", 0), 0u) << a.id;
    EXPECT_FALSE(a.name.empty());
    EXPECT_NE(a.email.find("@example."), std::string::npos) << a.email;
    EXPECT_EQ(a.combat, combat[i]);
    EXPECT_EQ(a.total_level, total[i]);
    EXPECT_EQ(a.member, member[i]);
    EXPECT_EQ(a.last_world, world[i]);
    EXPECT_EQ(a.mode, "survivor");
    EXPECT_EQ(a.mode_name, "Survivor");
    EXPECT_EQ(a.online_world, 0);
    EXPECT_FALSE(a.fresh);
    EXPECT_FALSE(a.banned);
    // The update stamps are 1, 2 and 3, so the characters have a fixed order that doesn't depend
    // on the clock.
    EXPECT_EQ(demo[i].updated, static_cast<std::uint64_t>(i + 1));
    if (a.member) {
      EXPECT_GE(a.member_until, now + 1'728'000);
      EXPECT_LE(a.member_until, unix_now() + 1'728'000);
    } else {
      // Zero stands for no membership.
      EXPECT_EQ(a.member_until, 0u);
    }
  }
  EXPECT_NE(demo[0].account.id, demo[1].account.id);
  EXPECT_NE(demo[1].account.id, demo[2].account.id);
  EXPECT_NE(demo[0].account.id, demo[2].account.id);
}

TEST(DemoDataTest, InstallRecord) {
  // Comparing the whole record also pins the empty hash and file list, and 0.1.9 is the version
  // the "update" row expects.
  EXPECT_EQ(demo_install_record("macos-universal"),
            (InstallRecord{"0.1.9", "macos-universal", "", {}}));
}

}  // namespace
}  // namespace quell::gui::test
