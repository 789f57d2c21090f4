// The per-frame update's logic without drawing: the snapshot and its
// flags, every account reply, the started games and their refresh, the
// once-per-run refresh, and the form operations it shares.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <signal.h>

#include "launcher/gui/frame_update.hpp"
#include "launcher/gui/pretend.hpp"
#include "launcher/install/swap.hpp"
#include "launcher/version.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/game_bundle.hpp"
#include "tests/support/http_server.hpp"

namespace quell::gui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarn_shared::protocol::WorldStatus;

// Everything but id, name and e-mail is fixed, so two summaries differ only where a test makes
// them differ.
Summary person(std::string id, std::string name, std::string email) {
  return demo_account(id, name, email, 10, 100, false, 0);
}

// A manifest with one package, for macos-universal, so another platform name stands for having no
// build. World 3 has no port and its flag set, which the launch test looks for in the game's
// environment. The 64 letters b match the ones that tests pass to write_installed_version, so an
// install of the same version counts as current.
Manifest release(std::string version = "2.0.0") {
  Manifest m;
  m.version = std::move(version);
  m.worlds = {WorldEntry{1, "One", "one.example:4000", false, "", ""},
              WorldEntry{3, "Three", "three.example", true, "", ""}};
  m.platforms["macos-universal"] = Platform{"https://x/p.zip", std::string(64, 'b'), 10};
  return m;
}

// An application without a window or a network of its own: tests put state into app_, call one
// step of the update and read app_, the shared state or the log. window_ counts requests to close
// instead of carrying them out.
class UpdateTest : public AppTest {
 protected:
  UpdateTest() {
    app_ = make_app();
    app_->sign_in.reset();  // the empty book opened it
    // Secrets in memory: the system keyring is shared by tests running at once.
    app_->accounts.store = std::make_shared<MemoryStore>();
  }

  // Adds a signed-in account with a token and selects it.
  void add(const std::string& id, const std::string& name = "Ada",
           const std::string& email = "ada@example.org") {
    // The 10 is the time of the last update. Tests for fresher data expect a larger number
    // afterwards. A failed assertion here ends this helper only, not the test that called it.
    ASSERT_TRUE(app_->accounts.remember(person(id, name, email), "tok-" + id, 10));
  }

  FrameSnapshot snapshot() { return take_snapshot(*app_); }
  SharedState shared() { return app_->shared->copy(); }
  // Hands over one reply with a snapshot taken at that moment. What a reply needs from the
  // manifest must therefore be published before this call.
  void apply(AccountReply reply) {
    apply_account_reply(*app_, std::move(reply), snapshot(), window_);
  }

  std::unique_ptr<App> app_;
  RecordingWindow window_;
};

// --- snapshot --------------------------------------------------------------

TEST_F(UpdateTest, SnapshotCopiesTheSharedState) {
  app_->shared->with([](SharedState& s) {
    s.status = "Working";
    s.busy = s.check_done = s.error = true;
    s.progress = Progress{Progress::Stage{"Unpacking", 0.5f}};
    s.worlds[1] = WorldStatus{WorldStatus::Offline{}};
    s.manifest = share_manifest(release());
  });
  // online was left false on purpose: a manifest is there and nothing is installed, yet no update
  // may be reported.
  const FrameSnapshot s = snapshot();
  EXPECT_EQ(s.status, "Working");
  EXPECT_TRUE(s.busy && s.check_done && s.error);
  EXPECT_FALSE(s.online);
  EXPECT_EQ(s.progress, (Progress{Progress::Stage{"Unpacking", 0.5f}}));
  EXPECT_EQ(s.worlds.size(), 1u);
  EXPECT_TRUE(s.platform_build);
  EXPECT_FALSE(s.update_needed) << "only computed while online";
}

// One combination of manifest, platform and install, with the three flags that a snapshot must
// derive from it.
struct DerivedCase {
  const char* name;
  bool online;
  std::optional<std::string> min_launcher;
  std::string platform;
  const char* installed;  // nullptr: nothing installed
  bool too_old, update_needed, platform_build;
};

// UpdateTest is already a test class, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second test base.
class DerivedFlags : public UpdateTest, public ::testing::WithParamInterface<DerivedCase> {};

TEST_P(DerivedFlags, FollowTheManifestAndTheInstall) {
  const DerivedCase& c = GetParam();
  // The order matters: the version is put on disk first, then read once and published. Snapshots
  // go by the published value, so writing the files later would have no effect.
  if (c.installed)
    quell::test::write_installed_version(root() / "game", c.installed, std::string(64, 'b'));
  publish_install(*app_->shared, installed_version(root()));
  app_->platform = c.platform;
  app_->shared->with([&](SharedState& s) {
    s.online = c.online;
    Manifest m = release();
    m.min_launcher = c.min_launcher;
    s.manifest = share_manifest(std::move(m));
  });
  const FrameSnapshot s = snapshot();
  EXPECT_EQ(s.launcher_too_old, c.too_old);
  EXPECT_EQ(s.update_needed, c.update_needed);
  EXPECT_EQ(s.platform_build, c.platform_build);
}

// The rows show how the flags depend on each other. A launcher that is too old suppresses
// update_needed, although nothing is installed, and so does being offline. Without a build for the
// platform the flag is still false here, because the installed version equals the manifest's.
INSTANTIATE_TEST_SUITE_P(
    Table, DerivedFlags,
    ::testing::Values(
        DerivedCase{"current", true, std::nullopt, "macos-universal", "2.0.0", false, false, true},
        DerivedCase{"older_install", true, std::nullopt, "macos-universal", "1.0.0", false, true,
                    true},
        DerivedCase{"nothing_installed", true, std::nullopt, "macos-universal", nullptr, false,
                    true, true},
        DerivedCase{"offline", false, std::nullopt, "macos-universal", nullptr, false, false, true},
        DerivedCase{"launcher_too_old", true, "9.0.0", "macos-universal", nullptr, true, false,
                    true},
        DerivedCase{"launcher_new_enough", true, "0.3.0", "macos-universal", nullptr, false, true,
                    true},
        DerivedCase{"no_build_for_platform", true, std::nullopt, "windows-x64", "2.0.0", false,
                    false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, WhetherAnUpdateIsNeededFollowsTheStateNotTheDiskOnEachFrame) {
  const fs::path game = root() / "game";
  quell::test::write_installed_version(game, "2.0.0", std::string(64, 'b'));
  // Puts the application online and publishes what is on disk now. Without a manifest the earlier
  // one stays in place, so a test can change the install alone.
  const auto publish = [&](std::optional<Manifest> manifest) {
    app_->shared->with([&](SharedState& s) {
      s.online = true;
      if (manifest) s.manifest = share_manifest(std::move(*manifest));
    });
    // As every job that changes the folder does.
    publish_install(*app_->shared, installed_version(root()));
  };
  publish(release("2.0.0"));
  EXPECT_FALSE(snapshot().update_needed);

  // The folder changed behind the window's back: the frames go by the
  // state, which still holds version 2.0.0.
  fs::remove_all(game);
  EXPECT_FALSE(snapshot().update_needed);
  // Once a job has looked again (nothing installed), they follow it.
  publish(std::nullopt);
  EXPECT_TRUE(snapshot().update_needed);

  // Restoring the files is not enough either; the flag turns back only after the publish that
  // follows.
  quell::test::write_installed_version(game, "2.0.0", std::string(64, 'b'));
  publish(std::nullopt);
  EXPECT_FALSE(snapshot().update_needed);
  publish(release("2.1.0"));  // a newer release
  EXPECT_TRUE(snapshot().update_needed);
  app_->platform = "windows-x64";  // no package for it: the versions still differ
  EXPECT_TRUE(snapshot().update_needed);
}

// Each frame holds the published record itself, with two files as with
// 200,000: nothing of it is copied per frame, and whether an update is
// needed is worked out once for that value.
TEST_F(UpdateTest, FramesHoldThePublishedRecordWhateverItsSize) {
  app_->shared->with([](SharedState& s) {
    s.online = true;
    s.manifest = share_manifest(release("2.0.0"));
  });
  for (const std::size_t files : {std::size_t{2}, std::size_t{200'000}}) {
    InstallRecord record{"2.0.0", "macos-universal", std::string(64, 'b'), {}};
    // Padding the numbers to eight digits makes the names ascend as text, so every new entry
    // belongs at the end and the hint saves a search for each of the 200,000.
    for (std::size_t i = 0; i < files; ++i)
      record.files.emplace_hint(record.files.end(), fmt::format("Q.app/data/{:08}", i),
                                std::string(64, 'c'));
    publish_install(*app_->shared, std::move(record));
    const SharedInstallRecord held = app_->shared->lock()->install;
    const FrameSnapshot first = snapshot();
    const FrameSnapshot second = snapshot();
    EXPECT_EQ(first.install, held);
    EXPECT_EQ(second.install, held);
    // The count would be higher if the remembered result below owned the record too, which would
    // keep a large record alive after a newer one had replaced it.
    EXPECT_EQ(held.use_count(), 4) << "the state, this test and two frames: one value";
    EXPECT_FALSE(first.update_needed || second.update_needed);
    const auto& worked_out = app_->update_needed.installed;
    // Neither pointer ordering before the other means that they share one owner. This compares
    // identity, so an equal copy of the record would fail.
    EXPECT_FALSE(worked_out.owner_before(held) || held.owner_before(worked_out))
        << "derived from that same value";
  }
}

TEST_F(UpdateTest, WithoutAManifestTheDerivedFlagsAreFalse) {
  // Being online normally allows the flags to be worked out; with no manifest there is nothing to
  // compare with, and all three must stay false.
  app_->shared->with([](SharedState& s) { s.online = true; });
  const FrameSnapshot s = snapshot();
  EXPECT_FALSE(s.launcher_too_old || s.update_needed || s.platform_build);
}

TEST_F(UpdateTest, AccountFlagsFollowTheSelectedSavedAccount) {
  FrameSnapshot s = snapshot();
  EXPECT_FALSE(s.signed_in || s.playing || s.launch_pending);
  add("a1");
  add("a2", "Bo", "bo@example.org");  // selected
  // A running game without a process, which is enough here: playing only compares its account with
  // the selected one. The pending launch is also for a1, yet launch_pending is true while a2 is
  // selected, so that flag doesn't look at the selection.
  app_->running.push_back(RunningGame{"a1", "Ada", std::nullopt, {}, 1});
  app_->pending_launch = "a1";
  s = snapshot();
  EXPECT_TRUE(s.signed_in);
  EXPECT_FALSE(s.playing) << "the game runs for another account";
  EXPECT_TRUE(s.launch_pending);
  app_->accounts.select("a1");
  EXPECT_TRUE(snapshot().playing);
  // Signing out keeps the account and its running game, so only signed_in may change.
  app_->accounts.sign_out("a1");
  s = snapshot();
  EXPECT_FALSE(s.signed_in);
  EXPECT_TRUE(s.playing);
  // A selection that names a removed account counts as none.
  app_->accounts.accounts.erase(app_->accounts.accounts.begin());
  s = snapshot();
  EXPECT_FALSE(s.signed_in || s.playing);
}

// --- the sign-in form and the status line ------------------------------------

TEST_F(UpdateTest, OpenSignInSwitchesToSignInModeAndKeepsTheRest) {
  // A reference into the application, so the checks below see what open_sign_in did. The typed
  // e-mail and name, show_password and busy survive; both passwords, the error and the create mode
  // don't.
  SignInForm& f = app_->sign_in;
  f = SignInForm{
      "typed@example.org", "Name", "pw", "pw2", "old error", false, true, true, true, false};
  app_->world_menu_open = app_->characters_open = true;
  app_->page = Page::News;
  app_->open_article = 2;
  open_sign_in(*app_);
  EXPECT_TRUE(f.open);
  EXPECT_EQ(app_->page, Page::Home) << "the only page the screen shows on";
  EXPECT_FALSE(app_->open_article);
  EXPECT_FALSE(f.create);
  EXPECT_FALSE(f.error);
  EXPECT_EQ(f.password, "");
  EXPECT_EQ(f.password_again, "");
  EXPECT_EQ(f.email, "typed@example.org");
  EXPECT_EQ(f.name, "Name");
  EXPECT_TRUE(f.show_password && f.busy && f.focus);
  EXPECT_FALSE(app_->world_menu_open || app_->characters_open);
  // An address passed in replaces the typed one, while the call without an address kept it.
  open_sign_in(*app_, "other@example.org");
  EXPECT_EQ(f.email, "other@example.org");
}

TEST_F(UpdateTest, SetStatusWritesTextAndErrorFlag) {
  set_status(*app_, "Broken", true);
  EXPECT_EQ(shared().status, "Broken");
  EXPECT_TRUE(shared().error);
  // A later message without an error must clear the flag, or good news would still be marked as a
  // failure.
  set_status(*app_, "Fine", false);
  EXPECT_EQ(shared().status, "Fine");
  EXPECT_FALSE(shared().error);
}

// --- sign-in replies -------------------------------------------------------------

TEST_F(UpdateTest, FailedSignInKeepsTheFormOpenWithTheMessage) {
  open_sign_in(*app_, "ada@example.org");
  app_->sign_in.password = "wrong";
  app_->sign_in.password_again = "wrong";
  app_->sign_in.busy = true;
  // Switched off first, so that the check below proves that the reply asks for the focus again.
  app_->sign_in.focus = false;
  apply(SignedIn{std::unexpected(AuthError{"Wrong e-mail or password.", 401})});
  const SignInForm& f = app_->sign_in;
  EXPECT_TRUE(f.open);
  EXPECT_FALSE(f.busy);
  EXPECT_EQ(f.error, "Wrong e-mail or password.");
  EXPECT_EQ(f.password, "");
  EXPECT_EQ(f.password_again, "");
  EXPECT_TRUE(f.focus);
  // The address is kept while both passwords are cleared, so the player has to type only the
  // password again. The failure belongs to the form, and the status line keeps the text it began
  // with.
  EXPECT_EQ(f.email, "ada@example.org");
  EXPECT_TRUE(app_->accounts.accounts.empty());
  EXPECT_EQ(shared().status, "Checking for updates...");
}

TEST_F(UpdateTest, SignedInRemembersTheAccountAndClosesTheForm) {
  open_sign_in(*app_, "ada@example.org");
  app_->sign_in.create = true;
  app_->sign_in.name = "Ada";
  app_->sign_in.password = "pw";
  app_->sign_in.busy = true;
  // Success takes effect in several places: the book gains and selects the account, its store gets
  // the token, the form is emptied and closed, and the status line and the log name the player.
  // The token must stay out of the log.
  apply(SignedIn{Session{"tok-new", person("a7", "Ada", "ada@example.org")}});
  ASSERT_NE(app_->accounts.find("a7"), nullptr);
  EXPECT_EQ(app_->accounts.selected, "a7");
  EXPECT_EQ(app_->accounts.token("a7"), "tok-new");
  // The time is taken from the clock, in seconds since 1970, so it must be far larger than the
  // small numbers that the tests set themselves.
  EXPECT_GT(app_->accounts.find("a7")->updated, 1'600'000'000u);
  const SignInForm& f = app_->sign_in;
  EXPECT_EQ(f.email, "");
  EXPECT_EQ(f.name, "");
  EXPECT_EQ(f.password, "");
  EXPECT_FALSE(f.error);
  EXPECT_FALSE(f.open || f.create || f.show_password || f.busy || f.focus);
  EXPECT_EQ(shared().status, "Signed in as Ada. Pick a world and press Play.");
  EXPECT_FALSE(shared().error);
  EXPECT_NE(log_.text().find("] signed in as Ada\n"), std::string::npos) << log_.text();
  EXPECT_EQ(log_.text().find("tok-new"), std::string::npos) << "the token reached the log";
}

TEST_F(UpdateTest, ASessionTheBookRefusesShowsItsMessage) {
  open_sign_in(*app_);
  app_->sign_in.busy = true;
  // The service accepted the sign-in, but the summary has an empty id, which the book refuses. The
  // player must see that in the form, still open and no longer busy, and no half-saved account may
  // remain.
  apply(SignedIn{Session{"tok", person("", "Nobody", "n@example.org")}});
  EXPECT_TRUE(app_->sign_in.open);
  EXPECT_FALSE(app_->sign_in.busy);
  ASSERT_TRUE(app_->sign_in.error);
  EXPECT_FALSE(app_->sign_in.error->empty());
  EXPECT_TRUE(app_->accounts.accounts.empty());
}

// --- launch replies ----------------------------------------------------------------

TEST_F(UpdateTest, ExpiredLaunchSignsOutAndOpensTheSignInScreen) {
  add("a1", "Ada", "ada@example.org");
  app_->pending_launch = "a1";
  app_->world_menu_open = true;
  app_->page = Page::Worlds;
  set_status(*app_, "Starting Quellmoor as Ada on World 1...", false);
  // Code 401 is what sets this path apart from other launch failures. The player asked for the
  // game, so the application goes to the page with the form, fills in the saved address and
  // explains itself there. The same code on a refresh is handled without opening anything.
  apply(Launched{"a1", 1, std::unexpected(AuthError{"Your session has expired.", 401})});
  EXPECT_EQ(app_->page, Page::Home) << "where the screen shows";
  EXPECT_FALSE(app_->pending_launch);
  EXPECT_TRUE(app_->accounts.find("a1")->signed_out);
  EXPECT_FALSE(app_->accounts.token("a1"));
  const SignInForm& f = app_->sign_in;
  EXPECT_TRUE(f.open);
  EXPECT_FALSE(f.create);
  EXPECT_EQ(f.email, "ada@example.org");
  EXPECT_EQ(f.error, "Your saved sign-in has expired. Please sign in again.");
  EXPECT_TRUE(f.focus);
  EXPECT_FALSE(app_->world_menu_open);
  EXPECT_EQ(shared().status, "Starting Quellmoor as Ada on World 1...")
      << "the status line is not touched";
}

TEST_F(UpdateTest, ExpiredLaunchOfARemovedAccountStillDeletesTheSecret) {
  // The secret is put into the store directly, without an account in the book, as if the account
  // had been removed while the launch was under way.
  ASSERT_TRUE(app_->accounts.store->set("gone", "tok-gone"));
  app_->sign_in.email = "typed@example.org";
  app_->pending_launch = "gone";
  apply(Launched{"gone", 1, std::unexpected(AuthError{"expired", 401})});
  EXPECT_FALSE(app_->pending_launch);
  EXPECT_EQ(*app_->accounts.store->get("gone"), std::nullopt);
  EXPECT_TRUE(app_->sign_in.open);
  // No saved account is left to supply an address, so the typed one must not be overwritten.
  EXPECT_EQ(app_->sign_in.email, "typed@example.org");
  EXPECT_EQ(app_->sign_in.error, "Your saved sign-in has expired. Please sign in again.");
}

TEST_F(UpdateTest, OtherLaunchFailuresGoToTheStatusLine) {
  add("a1");
  app_->pending_launch = "a2";  // cleared by any Launched reply
  // Any code but 401 says nothing about the session, so 503 leaves the account signed in and the
  // form closed.
  apply(Launched{"a1", 1, std::unexpected(AuthError{"The login server is busy.", 503})});
  EXPECT_FALSE(app_->pending_launch);
  EXPECT_EQ(shared().status, "The login server is busy.");
  EXPECT_TRUE(shared().error);
  EXPECT_FALSE(app_->accounts.find("a1")->signed_out);
  EXPECT_FALSE(app_->sign_in.open);
}

// A game that writes its environment into a file and ends.
class LaunchTest : public UpdateTest {
 protected:
  // Prepares what a launch needs: an installed bundle whose program is a shell script, a published
  // manifest for the list of worlds, and an address for the account service. The script's only
  // work is to record the environment it was started with, which is how the tests see what was
  // passed on.
  LaunchTest() {
    const std::string script = fmt::format("#!/bin/sh\nenv > '{}'\n", env_file().string());
    quell::test::write_app_bundle(root() / "game", "Quellmoor.app", "Quellmoor", script);
    app_->shared->with([](SharedState& s) { s.manifest = share_manifest(release()); });
    app_->auth_url_override = "https://auth.example/api";
  }
  fs::path env_file() const { return home_ / "game-env.txt"; }

  // The game's environment once it has written it.
  std::string game_env() {
    // Waits up to five seconds for the file, then for the process to end. The shell creates the
    // file before env has written to it, so reading as soon as it exists could give an empty or
    // partial text.
    for (int i = 0; i < 500 && !fs::exists(env_file()); ++i) std::this_thread::sleep_for(10ms);
    if (!app_->running.empty() && app_->running[0].process) app_->running[0].process->wait();
    return quell::test::read_file(env_file());
  }
};

TEST_F(LaunchTest, AGrantStartsTheGameWithItsTokens) {
  add("a1", "Ada Byron");
  app_->pending_launch = "a1";
  // A grant may bring a newer summary; the changed combat value shows below that it replaced the
  // saved one.
  Summary fresher = person("a1", "Ada Byron", "ada@example.org");
  fresher.combat = 99;
  apply(Launched{"a1", 3, LaunchGrant{"launch-xyz", "resume-abc", fresher}});
  EXPECT_FALSE(app_->pending_launch);
  ASSERT_EQ(app_->running.size(), 1u);
  EXPECT_EQ(app_->running[0].account, "a1");
  EXPECT_EQ(app_->running[0].character, "Ada Byron");
  EXPECT_EQ(app_->running[0].world, 3);
  EXPECT_TRUE(app_->running[0].process);
  EXPECT_EQ(shared().status, "Playing as Ada Byron on World 3");
  EXPECT_FALSE(shared().error);
  EXPECT_EQ(app_->accounts.find("a1")->account.combat, 99u);
  EXPECT_EQ(window_.closes, 0);
  const std::string env = game_env();
  // The line break at the end of each entry makes the match cover the whole value: TARN_WORLD=3
  // alone would also be found in front of further digits. World 3, whose flag is set, is listed
  // with an added :m.
  for (const char* line :
       {"TARN_WORLDS=1=one.example:4000,3=three.example:m\n", "TARN_WORLD=3\n",
        "TARN_LAUNCH_TOKEN=launch-xyz\n", "TARN_RESUME_TOKEN=resume-abc\n",
        "TARN_AUTH_URL=https://auth.example/api\n", "TARN_CHARACTER=Ada Byron\n"})
    EXPECT_NE(env.find(line), std::string::npos) << line << " missing from\n" << env;
}

TEST_F(LaunchTest, AGrantForAnAccountNoLongerSavedStartsTheGameAnyway) {
  add("a1");
  const auto before = app_->accounts.accounts;
  // The grant names an account that the book doesn't have. The game starts with an empty character
  // name, and the summary that came along is not added to the book. The resume token and the name
  // are passed on as empty variables, not left out.
  apply(
      Launched{"gone", 1, LaunchGrant{"launch-xyz", "", person("stranger", "S", "s@example.org")}});
  ASSERT_EQ(app_->running.size(), 1u);
  EXPECT_EQ(app_->running[0].character, "");
  EXPECT_EQ(app_->accounts.accounts, before);
  EXPECT_EQ(shared().status, "Playing as  on World 1");
  const std::string env = game_env();
  EXPECT_NE(env.find("TARN_RESUME_TOKEN=\n"), std::string::npos) << env;
  EXPECT_NE(env.find("TARN_CHARACTER=\n"), std::string::npos) << env;
}

TEST_F(LaunchTest, CloseOnPlayClosesTheWindowOnlyWhenTheGameStarted) {
  add("a1");
  app_->settings.close_on_play = true;
  // Without the game folder the start must fail. The window then has to stay open, since the
  // status line in it is the only place where these checks find the reason.
  fs::remove_all(root() / "game");
  apply(Launched{"a1", 1, LaunchGrant{"launch-xyz", "", std::nullopt}});
  EXPECT_EQ(window_.closes, 0);
  EXPECT_TRUE(app_->running.empty());
  EXPECT_EQ(shared().status, "The game isn't installed.");
  EXPECT_TRUE(shared().error);

  const std::string script = fmt::format("#!/bin/sh\nenv > '{}'\n", env_file().string());
  // With the bundle back in place the same grant succeeds, so the difference in closes comes from
  // the start alone and not from the setting.
  quell::test::write_app_bundle(root() / "game", "Quellmoor.app", "Quellmoor", script);
  apply(Launched{"a1", 1, LaunchGrant{"launch-xyz", "", std::nullopt}});
  EXPECT_EQ(window_.closes, 1);
  EXPECT_EQ(app_->running.size(), 1u);
  // Called for its waiting: the script should have ended before the test does.
  game_env();
}

// --- refresh replies -----------------------------------------------------------------

TEST_F(UpdateTest, RefreshExpiredSignsOutQuietly) {
  add("a1");
  // Opened and closed again to leave a typed address in a closed form. A refresh runs in the
  // background, so its expiry may sign the account out and log it, but must leave the form and the
  // status line as they are.
  open_sign_in(*app_, "typed@example.org");
  app_->sign_in.open = false;
  set_status(*app_, "All good", false);
  apply(Refreshed{"a1", std::unexpected(AuthError{"expired", 401})});
  EXPECT_TRUE(app_->accounts.find("a1")->signed_out);
  EXPECT_FALSE(app_->accounts.token("a1"));
  EXPECT_FALSE(app_->sign_in.open);
  EXPECT_EQ(app_->sign_in.email, "typed@example.org");
  EXPECT_EQ(shared().status, "All good");
  EXPECT_NE(log_.text().find("] saved sign-in a1 expired\n"), std::string::npos) << log_.text();
}

TEST_F(UpdateTest, RefreshedSummariesAreKeptOnlyForTheirOwnAccount) {
  add("a1");
  add("a2", "Bo", "bo@example.org");
  // A copy of the whole book, so one comparison after the three replies shows that none of them
  // changed, added or removed anything.
  const auto before = app_->accounts.accounts;
  apply(Refreshed{"a1", std::unexpected(AuthError{"The login server is busy.", 503})});
  apply(Refreshed{"a1", person("a2", "Impostor", "x@example.org")});  // id differs: dropped
  apply(Refreshed{"zz", person("zz", "Unknown", "z@example.org")});   // not saved: dropped
  EXPECT_EQ(app_->accounts.accounts, before);
  EXPECT_EQ(shared().status, "Checking for updates...");

  Summary fresher = person("a1", "Ada", "ada@example.org");
  // The accepted case: the id in the reply, the id in the summary and a saved account all agree,
  // so the figures and the time of update are replaced.
  fresher.total_level = 555;
  apply(Refreshed{"a1", fresher});
  EXPECT_EQ(app_->accounts.find("a1")->account.total_level, 555u);
  EXPECT_GT(app_->accounts.find("a1")->updated, 10u);
}

TEST_F(LaunchTest, RepliesWaitingTogetherAreAppliedInArrivalOrder) {
  add("a1", "Ada");
  Summary renamed = person("a1", "Ada Prime", "ada@example.org");
  app_->replies_tx.send(Refreshed{"a1", renamed});
  app_->replies_tx.send(Launched{"a1", 1, LaunchGrant{"launch-xyz", "", std::nullopt}});
  // The snapshot is taken before either reply is applied and the game still gets the new name, so
  // the launch has to read the name from the book as the refresh left it.
  apply_account_replies(*app_, snapshot(), window_);
  ASSERT_EQ(app_->running.size(), 1u);
  EXPECT_EQ(app_->running[0].character, "Ada Prime") << "the refresh came first";
  EXPECT_TRUE(app_->replies_rx.drain().empty());
  game_env();
}

// Minimised, the window draws nothing, but a launch grant that arrives
// still starts the game (the player pressed Play and went on), and the
// started game is watched.
TEST_F(LaunchTest, WhileMinimisedRepliesAreTakenInWithoutDrawing) {
  add("a1", "Ada");
  app_->pending_launch = "a1";
  app_->replies_tx.send(Launched{"a1", 2, LaunchGrant{"launch-xyz", "", std::nullopt}});
  // Remembered before the call, because other work may have asked for repaints already; only the
  // increase counts.
  const std::size_t requests = repainter_->count();
  app_update_unseen(*app_, window_);
  EXPECT_FALSE(app_->pending_launch);
  ASSERT_EQ(app_->running.size(), 1u);
  EXPECT_EQ(shared().status, "Playing as Ada on World 2");
  EXPECT_GT(repainter_->count(), requests) << "the started game is polled";
  EXPECT_TRUE(app_->replies_rx.drain().empty());
  // The script has ended when this returns, so the next unseen update is certain to find a
  // finished process.
  game_env();
  app_update_unseen(*app_, window_);
  EXPECT_TRUE(app_->running.empty()) << "the ended game is noticed while minimised";
}

// --- started games and refreshes against the demo account service ---------------------

class ServiceTest : public UpdateTest {
 protected:
  // Adds two accounts to a local account service and points the application at it, so refreshes
  // travel over real HTTP. Saving an account in the application is a separate step, which lets a
  // test give it a name that the service doesn't have.
  ServiceTest() {
    ada_id_ = service_.add_account("ada@example.org", "correct horse", "Ada");
    bo_id_ = service_.add_account("bo@example.org", "battery staple", "Bo");
    app_->auth_url_override = service_.base_url();
  }
  // Signs an account in at the service and saves it as the service knows it.
  void save_signed_in(const std::string& email, const std::string& id, const std::string& name) {
    // The token comes from the service itself, so it will be accepted there, unlike the made-up
    // ones that add gives out.
    ASSERT_TRUE(app_->accounts.remember(person(id, name, email), service_.issue_token(email), 10));
  }
  void finish_first_check() {
    app_->shared->with([](SharedState& s) { s.check_done = true; });
  }

  // Declared before service_, which is built on it; members are constructed in this order and
  // destroyed in reverse.
  quell::test::HttpServer server_;
  quell::test::AccountService service_{server_, "/auth"};
  std::string ada_id_, bo_id_;
};

TEST_F(ServiceTest, AnEndedGameIsRemovedAndItsAccountRefreshed) {
  save_signed_in("ada@example.org", ada_id_, "Old name");
  auto ended = spawn(Command{"true", {}, {}, {}});
  auto running = spawn(Command{"sleep", {"30"}, {}, {}});
  ASSERT_TRUE(ended && running);
  // Waiting first removes the race: the poll below must find this game ended, while the sleeping
  // one still runs.
  ended->wait();
  // Read now, because the process object is moved into the list below and the id is needed later
  // to stop it.
  const pid_t sleeper = running->id();
  app_->running.push_back(RunningGame{"pretend", "P", std::nullopt, {}, 1});
  app_->running.push_back(RunningGame{ada_id_, "Ada", std::move(*ended), {}, 1});
  app_->running.push_back(RunningGame{bo_id_, "Bo", std::move(*running), {}, 2});

  // The result names the accounts whose games have ended. The entry without a process can't end
  // and stays, as does the sleeper, and both keep their order.
  EXPECT_EQ(poll_running_games(*app_, snapshot()), std::vector<std::string>{ada_id_});
  ASSERT_EQ(app_->running.size(), 2u);
  EXPECT_EQ(app_->running[0].account, "pretend");
  EXPECT_EQ(app_->running[1].account, bo_id_);
  EXPECT_NE(log_.text().find(fmt::format("] game for {} exited\n", ada_id_)), std::string::npos);

  // The poll only starts the refresh; the answer arrives through the reply channel. The saved name
  // was wrong on purpose, so seeing Ada after apply proves that the data came from the service.
  auto replies = wait_for_replies(*app_, 1);
  ASSERT_EQ(replies.size(), 1u);
  auto* refreshed = std::get_if<Refreshed>(&replies[0]);
  ASSERT_TRUE(refreshed);
  EXPECT_EQ(refreshed->account, ada_id_);
  ASSERT_TRUE(refreshed->outcome) << refreshed->outcome.error().message;
  apply(std::move(replies[0]));
  EXPECT_EQ(app_->accounts.find(ada_id_)->account.name, "Ada");

  ::kill(sleeper, SIGKILL);
  // A killed process may take a moment to be reported as ended, so this polls for up to five
  // seconds instead of expecting it at once.
  for (int i = 0; i < 500 && app_->running.size() == 2; ++i) {
    poll_running_games(*app_, snapshot());
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(app_->running.size(), 1u) << "the killed game is noticed";
}

TEST_F(ServiceTest, AnEndedGameWithoutATokenOrAddressIsOnlyLogged) {
  save_signed_in("ada@example.org", ada_id_, "Ada");
  // Signing out drops the token, and without one there is nothing to ask the service with. The
  // ended game must still leave the list.
  app_->accounts.sign_out(ada_id_);
  auto ended = spawn(Command{"true", {}, {}, {}});
  ASSERT_TRUE(ended);
  ended->wait();
  app_->running.push_back(RunningGame{ada_id_, "Ada", std::move(*ended), {}, 1});
  poll_running_games(*app_, snapshot());
  EXPECT_TRUE(app_->running.empty());
  // Nothing may arrive, so this wait runs its full time and is kept short.
  EXPECT_TRUE(wait_for_replies(*app_, 1, 300ms).empty());
}

TEST_F(ServiceTest, TheStartupRefreshRunsOnceAfterTheFirstCheckForSignedInAccounts) {
  save_signed_in("ada@example.org", ada_id_, "Stale Ada");
  save_signed_in("bo@example.org", bo_id_, "Stale Bo");
  app_->accounts.sign_out(bo_id_);

  // A call that comes too early must leave the flag unset; otherwise the one refresh of this run
  // would be used up without a request.
  refresh_signed_in_accounts(*app_, snapshot());
  EXPECT_FALSE(app_->startup_refresh_done) << "before the first check";
  finish_first_check();
  refresh_signed_in_accounts(*app_, snapshot());
  EXPECT_TRUE(app_->startup_refresh_done);
  auto replies = wait_for_replies(*app_, 1);
  ASSERT_EQ(replies.size(), 1u) << "the signed-out account is skipped";
  EXPECT_EQ(std::get<Refreshed>(replies[0]).account, ada_id_);

  refresh_signed_in_accounts(*app_, snapshot());
  EXPECT_TRUE(wait_for_replies(*app_, 1, 300ms).empty()) << "once per run";
  // Counts requests at the server, which also catches one whose reply was lost or dropped on the
  // way.
  EXPECT_EQ(server_.count("/auth/account"), 1u);
}

TEST_F(ServiceTest, TheStartupRefreshWaitsForAnAddress) {
  save_signed_in("ada@example.org", ada_id_, "Ada");
  finish_first_check();
  // With the override gone and no manifest yet, there is no address to ask. The flag stays unset,
  // so a later frame tries again once the manifest brings one.
  app_->auth_url_override.reset();
  refresh_signed_in_accounts(*app_, snapshot());
  EXPECT_FALSE(app_->startup_refresh_done);
  app_->shared->with([&](SharedState& s) {
    Manifest m = release();
    m.auth_url = service_.base_url();
    s.manifest = share_manifest(std::move(m));
  });
  refresh_signed_in_accounts(*app_, snapshot());
  EXPECT_TRUE(app_->startup_refresh_done);
  EXPECT_EQ(wait_for_replies(*app_, 1).size(), 1u);
}

TEST_F(ServiceTest, NoStartupRefreshInAPretendedState) {
  save_signed_in("ada@example.org", ada_id_, "Ada");
  finish_first_check();
  // Every other condition for the refresh holds here: a signed-in account, a finished check and an
  // address. The pretended state alone has to stop it.
  app_->shot_state = "play";
  refresh_signed_in_accounts(*app_, snapshot());
  EXPECT_FALSE(app_->startup_refresh_done);
  EXPECT_TRUE(wait_for_replies(*app_, 1, 300ms).empty());
}

}  // namespace
}  // namespace quell::gui::test
