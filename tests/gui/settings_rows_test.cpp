// The settings panel's rules without a window: when each maintenance action
// can start, the buttons of the two rows, the "game.prev" look-up, and what
// APPLY does with the install folder: the data folder and a blank field
// select the default, a new folder switches the root and reports it, and a
// folder that would put someone's files or the installation at risk is
// refused with the old root kept.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "launcher/gui/panels/settings_panel.hpp"
#include "launcher/gui/panels/settings_rows.hpp"
#include "launcher/install/swap.hpp"
#include "tests/support/game_bundle.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell::gui {
namespace {

namespace fs = std::filesystem;
using A = MaintenanceAction;

// Tests the panel's rules as plain functions. The first part feeds facts, written by hand or
// derived from a snapshot and a root folder, to the functions that enable and describe the
// buttons. The second part calls apply_install_folder() through the ApplyFolder fixture, which
// hands it the shared state, settings, root and field text to change in place, then checks them
// and the saved file. The order of this array is the one that the enable table and the row test
// index by.
constexpr A kAll[] = {A::Verify,          A::Repair,   A::RollBack,
                      A::CheckForUpdates, A::OpenLogs, A::ForceReinstall};

// Facts that a case doesn't name keep their defaults, so each row spells out only what differs
// from an idle launcher with nothing installed.
struct EnableCase {
  const char* name;
  MaintenanceFacts facts;
  std::array<bool, 6> enabled;  // in the order of kAll
};

TEST(MaintenanceEnabled, FollowsTheTable) {
  // Verify needs an installation; repair needs an installation or a manifest; roll back needs only
  // the kept version; force reinstall needs both a manifest and a build for this platform. A
  // running job disables everything except the logs.
  const EnableCase cases[] = {
      {"nothing at all", {}, {false, false, false, true, true, false}},
      {"installed only", {.installed = true}, {true, true, false, true, true, false}},
      {"manifest only: repair downloads anew",
       {.has_manifest = true},
       {false, true, false, true, true, false}},
      {"manifest with a build for this platform",
       {.has_manifest = true, .platform_build = true},
       {false, true, false, true, true, true}},
      {"a build flag without a manifest",
       {.platform_build = true},
       {false, false, false, true, true, false}},
      {"a previous version kept", {.previous_kept = true}, {false, false, true, true, true, false}},
      {"everything",
       {.installed = true, .has_manifest = true, .platform_build = true, .previous_kept = true},
       {true, true, true, true, true, true}},
      {"a job runs: only the logs open",
       {.busy = true,
        .installed = true,
        .has_manifest = true,
        .platform_build = true,
        .previous_kept = true},
       {false, false, false, false, true, false}},
  };
  // Every action is tried against every row, and the message names both, so one failure points to
  // a single cell of the table.
  for (const EnableCase& c : cases) {
    for (std::size_t i = 0; i < 6; ++i)
      EXPECT_EQ(maintenance_enabled(kAll[i], c.facts), c.enabled[i])
          << c.name << ": " << maintenance_label(kAll[i]);
  }
}

TEST(MaintenanceRows, TwoRowsOfThreeInNumberOrderWithTheirLabelsAndIcons) {
  const MaintenanceFacts facts{.installed = true};
  const auto first = maintenance_row(0, facts);
  const auto second = maintenance_row(1, facts);
  const std::pair<std::string_view, char32_t> expected[] = {
      {"VERIFY FILES", 0xEB22},      {"REPAIR", 0xEB13},    {"ROLL BACK", 0xEA60},
      {"CHECK FOR UPDATES", 0xEA96}, {"OPEN LOGS", 0xED5D}, {"FORCE REINSTALL", 0xEA96},
  };
  for (std::size_t i = 0; i < 6; ++i) {
    // Joins the two rows into one sequence: index 4 is second[1], OPEN LOGS.
    const MaintenanceButton& b = i < 3 ? first[i] : second[i - 3];
    EXPECT_EQ(b.action, kAll[i]);
    // The actions are numbered from 1, Verify, to 6, ForceReinstall, so a new action put in the
    // middle would shift the later numbers and fail here.
    EXPECT_EQ(static_cast<int>(b.action), static_cast<int>(i) + 1);
    EXPECT_EQ(b.label, expected[i].first);
    EXPECT_EQ(b.icon, expected[i].second);
    // The row must agree with maintenance_enabled() and not keep a rule of its own.
    EXPECT_EQ(b.enabled, maintenance_enabled(b.action, facts));
  }
}

TEST(MaintenanceFactsOf, RollBackOnlyWithGamePrevAndLookedUpOnlyWhileIdle) {
  test::TempDir root;
  FrameSnapshot s;
  // Captures by reference, so each call looks at the folder and at s.busy as they are at that
  // moment.
  const auto roll_back = [&] {
    return maintenance_enabled(A::RollBack, maintenance_facts(s, root.path()));
  };
  EXPECT_FALSE(roll_back()) << "no game.prev";
  test::write_installed_version(root / "game", "1.0.0");
  EXPECT_FALSE(roll_back()) << "an installation alone has nothing to go back to";

  fs::create_directories(root / "game.prev");
  EXPECT_TRUE(roll_back());
  s.busy = true;
  // game.prev exists here, so a false can only mean that a busy snapshot skips the look-up. Roll
  // back is disabled during a job anyway.
  EXPECT_FALSE(maintenance_facts(s, root.path()).previous_kept) << "not looked up during a job";
  EXPECT_FALSE(roll_back());
  s.busy = false;

  fs::remove_all(root / "game.prev");
  test::write_file(root / "game.prev", "not a folder");
  EXPECT_TRUE(roll_back()) << "any kind of entry counts";
  fs::remove(root / "game.prev");
  // The link's target doesn't exist, so a look-up that followed links would find nothing; the
  // entry itself has to be examined.
  fs::create_symlink(root / "nowhere", root / "game.prev");
  EXPECT_TRUE(roll_back()) << "even a link to nothing";
  // A root that doesn't exist gives a plain false and no exception.
  EXPECT_FALSE(maintenance_facts(s, root / "missing" / "deeper").previous_kept);
}

TEST(MaintenanceFactsOf, ComeFromTheSnapshot) {
  test::TempDir root;
  FrameSnapshot s;
  s.install = share_install_record({"1.0.0", "macos-universal", "", {}});
  EXPECT_TRUE(maintenance_facts(s, root.path()).installed);
  EXPECT_FALSE(maintenance_facts(s, root.path()).has_manifest);
  // An empty manifest is enough: its presence counts, not its content. platform_build is likewise
  // taken from the snapshot and not worked out from the manifest, which lists no builds here.
  s.manifest = share_manifest(Manifest{});
  s.platform_build = true;
  s.busy = true;
  const MaintenanceFacts f = maintenance_facts(s, root.path());
  EXPECT_TRUE(f.has_manifest);
  EXPECT_TRUE(f.platform_build);
  EXPECT_TRUE(f.busy);
}

// Compares paths part by part. "/a/b" and "/a/bc" share a text prefix but differ in their last
// part, and a relative path never equals an absolute one.
TEST(SameComponents, IgnoresTrailingAndDoubledSlashes) {
  EXPECT_TRUE(same_components("/a/b", "/a/b/"));
  EXPECT_TRUE(same_components("/a//b", "/a/b"));
  EXPECT_TRUE(same_components("/a/b//", "/a/b"));
  EXPECT_FALSE(same_components("/a/b", "/a/bc"));
  EXPECT_FALSE(same_components("/a/b", "a/b"));
  EXPECT_FALSE(same_components("/a/b", "/a"));
}

// APPLY on the install folder of an App-like holder, in a home folder of
// the test's own.
class ApplyFolder : public ::testing::Test {
 protected:
  // Starts from a root in use with version 1.0.0, its record published and no settings file
  // written, so the tests can tell a changed root, a dropped record and a save apart from the
  // starting point.
  ApplyFolder() {
    test::write_installed_version(old_root() / "game", "1.0.0");
    root_ = old_root();
    publish_install(*shared_, installed_version(root_));
    shared_->lock()->status = "Quellmoor 1.0.0 is up to date.";
  }
  fs::path old_root() const { return home_ / "old-root"; }
  fs::path settings_file() const { return data_dir() / "launcher.json"; }

  // The function gets the fixture's own members and writes its results into them, the tidied field
  // text included.
  void apply(std::string typed) {
    edit_ = std::move(typed);
    apply_install_folder(*shared_, {settings_, root_, edit_});
  }
  SharedState state() { return *shared_->lock(); }

  // Declared before log_, which is built from its path; members are destroyed in reverse, so the
  // log goes before its folder.
  test::TempDir home_;
  test::ScopedLog log_{home_.path()};
  SharedHandle shared_ = make_shared_state(std::nullopt, std::nullopt);
  // Values other than the install folder are set so that comparing the whole Settings also shows
  // whether applying a folder disturbed them.
  Settings settings_{.install_dir = "", .close_on_play = true, .world = 3};
  fs::path root_;
  std::string edit_;
};

TEST_F(ApplyFolder, TheDataFolderWithOrWithoutATrailingSlashStoresTheDefault) {
  for (std::string typed : {data_dir().string(), data_dir().string() + "/",
                            "  " + data_dir().string() + "//  "}) {
    // The previous round already switched to the default, so both values are set back; otherwise
    // later rounds would pass without doing anything.
    settings_.install_dir = "/somewhere/else";
    root_ = old_root();
    apply(typed);
    // The default is stored as an empty string and not as the data folder's path, while the root
    // and the field get the full path.
    EXPECT_EQ(settings_.install_dir, "") << typed;
    EXPECT_EQ(root_, data_dir()) << typed;
    EXPECT_EQ(edit_, data_dir().string());
    EXPECT_EQ(read_settings(), settings_) << "saved at once";
    EXPECT_EQ(state().status, "Install folder set to " + data_dir().string());
  }
}

TEST_F(ApplyFolder, ABlankFieldStoresTheDefaultAndSelectsTheDataFolder) {
  settings_.install_dir = "/somewhere/else";
  apply(" \t ");
  EXPECT_EQ(settings_.install_dir, "");
  EXPECT_EQ(root_, data_dir());
  EXPECT_EQ(read_settings().install_dir, "");
  // The fixture had published version 1.0.0, so this shows that the old root's record is dropped
  // when the root changes.
  EXPECT_FALSE(state().install) << "nothing is installed in the data folder";
}

TEST_F(ApplyFolder, AFolderWithoutAnInstallationIsAcceptedAndTheErrorFlagKept) {
  // The flag may come from something unrelated to the folder, so a successful switch leaves it as
  // it was. Each round uses a different folder, so both really change the root.
  for (bool error : {false, true}) {
    shared_->lock()->error = error;
    const fs::path fresh = home_ / (error ? "fresh-a" : "fresh-b");
    apply("  " + fresh.string() + " ");
    EXPECT_EQ(settings_.install_dir, fresh.string());
    EXPECT_EQ(root_, fresh);
    EXPECT_EQ(edit_, fresh.string());
    EXPECT_EQ(read_settings(), settings_);
    const SharedState s = state();
    EXPECT_FALSE(s.install);
    EXPECT_EQ(s.status, "Install folder set to " + fresh.string());
    EXPECT_EQ(s.error, error);
    EXPECT_FALSE(s.busy) << "no job starts";
    // The folder need not exist to be accepted.
    EXPECT_FALSE(fs::exists(fresh)) << "nothing is created";
  }
}

TEST_F(ApplyFolder, AFolderHoldingAnInstallationReadsItsRecord) {
  const fs::path other = home_ / "other";
  test::write_installed_version(other / "game", "2.0.0");
  apply(other.string());
  ASSERT_TRUE(state().install);
  EXPECT_EQ(state().install->version, "2.0.0");
  EXPECT_EQ(root_, other);
}

TEST_F(ApplyFolder, TheFolderInUseIsAcceptedWhateverItsGameHolds) {
  // Without its record, "game" looks like someone else's folder, which would be refused at any
  // other root. The root already in use is exempt from that test.
  fs::remove(old_root() / "game" / INSTALL_RECORD_FILE);
  apply(old_root().string() + "/");
  EXPECT_FALSE(state().error) << state().status;
  // The text is stored as typed, slash included; compare the data folder, which is recognised
  // despite such a slash and stored as empty.
  EXPECT_EQ(settings_.install_dir, old_root().string() + "/");
}

struct RefusedCase {
  const char* name;
  // Prepares the folder under the test's home and returns what is typed.
  std::function<std::string(const fs::path& home, const fs::path& old_root)> typed;
  // The text is a format string filled in at run time, so a literal brace in a new reason would
  // have to be doubled.
  std::string_view reason;  // the status, with {} for the typed path
};

class RefusedFolder : public ApplyFolder, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFolder, KeepsTheOldRootAndSaysWhyAsAnError) {
  // Must come first, as it also creates the files and links that the case needs; the state to
  // compare with is recorded just before the call.
  const std::string typed = GetParam().typed(home_.path(), old_root());
  const Settings before = settings_;
  const SharedInstallRecord record = state().install;
  apply(typed);
  const SharedState s = state();
  // fmt::runtime is needed because the format comes from the table and can't be checked while
  // compiling.
  EXPECT_EQ(s.status, fmt::format(fmt::runtime(GetParam().reason), typed));
  EXPECT_TRUE(s.error);
  EXPECT_EQ(s.install, record);
  EXPECT_EQ(root_, old_root());
  EXPECT_EQ(settings_, before);
  // The fixture never saves, so the mere existence of the file would betray a save.
  EXPECT_FALSE(fs::exists(settings_file())) << "nothing saved";
  EXPECT_EQ(edit_, typed) << "the field keeps the text to correct";
}

// Each case prepares its files and returns the text to type. "~" is not expanded, so "~/Games"
// counts as relative. "elsewhere" is never created, yet "elsewhere/../old-root/game/y" must be
// seen to lie in the game folder, as must paths inside it that don't exist.
const RefusedCase kRefused[] = {
    {"relative", [](auto&, auto&) { return std::string("Games/Quellmoor"); },
     "Install folder not changed: {} is not a full path."},
    {"dot_relative", [](auto&, auto&) { return std::string("./here"); },
     "Install folder not changed: {} is not a full path."},
    {"home_shorthand", [](auto&, auto&) { return std::string("~/Games"); },
     "Install folder not changed: {} is not a full path."},
    {"regular_file",
     [](const fs::path& home, auto&) {
       test::write_file(home / "notes.txt", "mine");
       return (home / "notes.txt").string();
     },
     "Install folder not changed: {} is a file, not a folder."},
    {"the_game_folder",
     [](auto&, const fs::path& old) { return (old / "game").string(); },
     "Install folder not changed: {} is inside the installed game."},
    {"inside_the_game_folder",
     [](auto&, const fs::path& old) { return (old / "game" / "Quellmoor.app" / "x").string(); },
     "Install folder not changed: {} is inside the installed game."},
    {"inside_the_game_folder_by_dot_dot",
     [](const fs::path& home, auto&) { return (home / "elsewhere/../old-root/game/y").string(); },
     "Install folder not changed: {} is inside the installed game."},
    {"inside_the_game_folder_through_a_link",
     [](const fs::path& home, const fs::path& old) {
       // Through this link "shortcut/z" means "old-root/game/z". Comparing the typed text alone
       // would miss it, so links have to be resolved even though z itself doesn't exist.
       fs::create_directory_symlink(old / "game", home / "shortcut");
       return (home / "shortcut" / "z").string();
     },
     "Install folder not changed: {} is inside the installed game."},
    {"foreign_game_folder",
     [](const fs::path& home, auto&) {
       // The game is installed under the name "game" inside the root, so accepting this folder
       // would put the player's own files in its way.
       test::write_file(home / "docs" / "game" / "save.txt", "my own files");
       return (home / "docs").string();
     },
     "Install folder not changed: {} already holds something named \"game\" that isn't a "
     "Quellmoor installation."},
    {"foreign_game_file",
     [](const fs::path& home, auto&) {
       fs::create_directories(home / "docs");
       // A plain file of that name blocks the folder just as a directory does.
       test::write_file(home / "docs" / "game", "a file");
       return (home / "docs").string();
     },
     "Install folder not changed: {} already holds something named \"game\" that isn't a "
     "Quellmoor installation."},
    {"game_with_an_unreadable_record",
     [](const fs::path& home, auto&) {
       // The record file is there but can't be parsed, so finding it is not enough: it has to be
       // readable for the folder to count as an installation.
       test::write_file(home / "docs" / "game" / std::string(INSTALL_RECORD_FILE), "{oops");
       return (home / "docs").string();
     },
     "Install folder not changed: {} already holds something named \"game\" that isn't a "
     "Quellmoor installation."},
};

INSTANTIATE_TEST_SUITE_P(Table, RefusedFolder, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quell::gui
