// Creation of the window application without a window: install root and
// what is installed there, the shared state, the start page, the saved
// accounts and their store, demo characters and the sign-in screen.
#include <gtest/gtest.h>

#include "launcher/accounts/credential_store.hpp"
#include "launcher/gui/pretend.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/support/game_bundle.hpp"

namespace quell::gui::test {
namespace {

namespace fs = std::filesystem;

// One signed-in, selected account. A test that needs it writes this text to accounts_file() before
// make_app, since the book is loaded while the App is built. NoTraceRun later compares the file
// with this exact text, so even a change of spacing on disk would count as a write.
const char* kSavedBook = R"({
  "accounts": [
    {"account": {"id": "acc-1", "name": "Ada", "email": "ada@example.org", "combat": 3, "total_level": 40,
                 "member": false, "member_until": 0, "mode": "survivor", "mode_name": "Survivor",
                 "last_world": 0, "online_world": 0, "fresh": false, "banned": null},
     "signed_out": false, "updated": 100}
  ],
  "selected": "acc-1"
})";

TEST_F(AppTest, ReadsWhatIsInstalledAndTheCachedManifest) {
  // Both files have to be in place before make_app, which reads them while building. The two
  // versions differ, so the checks below tell the installed copy (1.2.0) from the cached manifest
  // (1.3.0).
  quell::test::write_installed_version(root() / "game", "1.2.0");
  quell::test::write_file(root() / "manifest.cache.json", R"({"version": "1.3.0"})");
  auto app = make_app();
  const SharedState s = app->shared->copy();
  EXPECT_EQ(s.status, "Checking for updates...");
  ASSERT_TRUE(s.install);
  EXPECT_EQ(s.install->version, "1.2.0");
  ASSERT_TRUE(s.manifest);
  EXPECT_EQ(s.manifest->version, "1.3.0");
  // The fixture only builds the App and does not call start_background_work, so no check has run
  // yet and check_done is still false.
  EXPECT_FALSE(s.busy || s.error || s.check_done || s.online);
  EXPECT_FALSE(s.progress);
  EXPECT_FALSE(app->pause->load());
}

TEST_F(AppTest, NothingInstalledAndNoCacheGiveNone) {
  auto app = make_app();
  const SharedState s = app->shared->copy();
  EXPECT_FALSE(s.install);
  EXPECT_FALSE(s.manifest);
}

TEST_F(AppTest, InstallRootFromTheOptionUnchangedOrTheSettingTrimmed) {
  LaunchOptions o;
  // The leading space is deliberate: a path given as an option is taken literally, and it wins
  // over the setting on the next line.
  o.install_dir = " " + root().string();
  o.settings.install_dir = "/elsewhere";
  EXPECT_EQ(make_app(o)->install_root, fs::path(" " + root().string()));
  // While the option is set the setting is ignored, so it has to be cleared before the setting can
  // be tested.
  o.install_dir.reset();
  o.settings.install_dir = "  " + root().string() + "\t";
  auto app = make_app(o);
  EXPECT_EQ(app->install_root, root());
  EXPECT_EQ(app->install_dir_edit, root().string());
  // Three blanks are not an empty string, so the fixture does not put in its own root. Trimming
  // then leaves nothing, and the root falls back to data_dir().
  o.settings.install_dir = "   ";
  EXPECT_EQ(make_app(o)->install_root, data_dir());
}

TEST_F(AppTest, StartPageOpensItsOverlay) {
  quell::test::write_file(accounts_file(),
                          kSavedBook);  // else the sign-in screen closes the picker
  LaunchOptions o;
  // "article" leads to the News page with the first article, index 0, already open.
  o.page = "article";
  auto app = make_app(o);
  EXPECT_EQ(app->page, Page::News);
  EXPECT_EQ(app->open_article, 0u);
  o.page = "world-menu";
  app = make_app(o);
  EXPECT_EQ(app->page, Page::Home);
  EXPECT_TRUE(app->world_menu_open);
  EXPECT_FALSE(app->settings_open || app->characters_open);
}

TEST_F(AppTest, AnOrdinaryRunUsesTheSavedFileAndTheKeychain) {
  quell::test::write_file(accounts_file(), kSavedBook);
  auto app = make_app();
  ASSERT_EQ(app->accounts.accounts.size(), 1u);
  EXPECT_EQ(app->accounts.path, accounts_file());
  // Comparing names shows which kind of store was chosen without looking up a secret.
  EXPECT_EQ(app->accounts.store->name(), KeychainStore{}.name());
  EXPECT_FALSE(app->sign_in.open);
  EXPECT_FALSE(app->shot);
}

TEST_F(AppTest, NoSavedAccountOpensTheSignInScreenAndClosesThePicker) {
  LaunchOptions o;
  o.page = "world-menu";
  auto app = make_app(o);
  // The options asked for the world menu, but with no saved account the sign-in screen takes its
  // place.
  EXPECT_FALSE(app->world_menu_open);
  EXPECT_TRUE(app->accounts.accounts.empty());
  EXPECT_TRUE(app->sign_in.open);
  EXPECT_FALSE(app->sign_in.create);
  EXPECT_TRUE(app->sign_in.focus);
  EXPECT_EQ(app->page, Page::Home);
  // Another start page is kept: the form waits on Home.
  o.page = "article";
  // make_app takes its options by value, so the same struct can be changed and used again for a
  // second App on the same home folder.
  app = make_app(o);
  EXPECT_TRUE(app->sign_in.open);
  EXPECT_EQ(app->page, Page::News);
  EXPECT_EQ(app->open_article, 0u);
}

TEST_F(AppTest, PageSigninOpensTheSignInScreenWhateverIsSaved) {
  quell::test::write_file(accounts_file(), kSavedBook);
  LaunchOptions o;
  o.page = "signin";
  auto app = make_app(o);
  EXPECT_EQ(app->accounts.accounts.size(), 1u);
  EXPECT_TRUE(app->sign_in.open);
  // The saved address is not filled in here, although Ada's account is in the book. Only a
  // pretended state fills the field, as the last test shows.
  EXPECT_EQ(app->sign_in.email, "");
}

// Runs with a screenshot or a pretended state leave no trace: the saved
// file is neither read nor written, and secrets stay in memory.
struct NoTraceCase {
  // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  // An empty optional leaves the launch option unset, so the table can try either option alone and
  // both together.
  std::optional<std::string> screenshot;
  std::optional<std::string> state;
};

class NoTraceRun : public AppTest, public ::testing::WithParamInterface<NoTraceCase> {};

TEST_P(NoTraceRun, NeverTouchesTheSavedAccountsOrTheKeychain) {
  quell::test::write_file(accounts_file(), kSavedBook);
  LaunchOptions o;
  o.screenshot = GetParam().screenshot;
  o.shot_state = GetParam().state;
  auto app = make_app(o);
  EXPECT_FALSE(app->accounts.path);
  EXPECT_EQ(app->accounts.store->name(), MemoryStore{}.name());
  // The file written above holds acc-1, so finding it here would mean that the run had loaded the
  // saved book.
  EXPECT_EQ(app->accounts.find("acc-1"), nullptr) << "the saved file was read";
  // A sign-in during the run stays in memory too.
  Summary someone = demo_account("acc-9", "Nine", "nine@example.org", 1, 1, false, 0);
  // The sign-in must succeed first, otherwise the two checks after it would pass without anything
  // having been stored.
  ASSERT_TRUE(app->accounts.remember(someone, "secret-9", 5));
  EXPECT_EQ(quell::test::read_file(accounts_file()), kSavedBook);
  // The lookups below go to the real KeychainStore, so its backend must be installed first.
  ASSERT_TRUE(install_keychain_backend());
  for (const char* id : {"acc-9", "demo-ash", "demo-fen", "demo-rook"}) {
    auto in_keychain = KeychainStore{}.get(id);
    // There are two layers: the outer result says whether the lookup worked, the inner one whether
    // a secret was found. A failed lookup must not pass for an absent secret.
    ASSERT_TRUE(in_keychain) << in_keychain.error();
    EXPECT_FALSE(*in_keychain) << id << " reached the keychain";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, NoTraceRun,
                         ::testing::Values(NoTraceCase{"screenshot", "out.png", std::nullopt},
                                           NoTraceCase{"state", std::nullopt, "play"},
                                           NoTraceCase{"both", "out.png", "playing"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppTest, ScreenshotAloneHasAnEmptyBookAndTheSignInScreen) {
  quell::test::write_file(accounts_file(), kSavedBook);
  LaunchOptions o;
  o.screenshot = "shot.png";
  auto app = make_app(o);
  // A screenshot without a pretended state gets neither the saved account nor the demo characters,
  // and the empty book is what opens the sign-in screen.
  EXPECT_TRUE(app->accounts.accounts.empty());
  EXPECT_TRUE(app->sign_in.open);
  ASSERT_TRUE(app->shot);
  EXPECT_EQ(app->shot->path, "shot.png");
  // No frame has been drawn yet, so the count is zero and the capture is neither requested nor
  // saved.
  EXPECT_EQ(app->shot->frames, 0u);
  EXPECT_FALSE(app->shot->requested);
  EXPECT_FALSE(app->shot->saved->load());
}

TEST_F(AppTest, PretendedStatesGetTheDemoCharacters) {
  LaunchOptions o;
  o.shot_state = "update";
  auto app = make_app(o);
  const auto demo = demo_characters();
  // This stops the test on a wrong count, because the loop below indexes three entries.
  ASSERT_EQ(app->accounts.accounts.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(app->accounts.accounts[i].account, demo[i].account);
    EXPECT_EQ(app->accounts.accounts[i].updated, demo[i].updated);
  }
  EXPECT_FALSE(app->accounts.accounts[0].signed_out);
  EXPECT_TRUE(app->accounts.accounts[1].signed_out);
  EXPECT_FALSE(app->accounts.accounts[2].signed_out);
  EXPECT_EQ(app->accounts.token(demo[0].account.id), std::string(DEMO_TOKEN));
  // The second demo character is the signed-out one, so it is in the book but has no token.
  EXPECT_FALSE(app->accounts.token(demo[1].account.id));
  // The selection is the third character, not the first. The "playing" state and the filled-in
  // email below rely on the same one.
  EXPECT_EQ(app->accounts.selected, demo[2].account.id);
  EXPECT_TRUE(app->running.empty());
  EXPECT_FALSE(app->sign_in.open);
}

TEST_F(AppTest, PlayingAddsAGameWithoutAProcessForTheSelectedCharacter) {
  LaunchOptions o;
  o.shot_state = "playing";
  auto app = make_app(o);
  ASSERT_EQ(app->running.size(), 1u);
  const RunningGame& g = app->running[0];
  EXPECT_EQ(g.account, demo_characters()[2].account.id);
  EXPECT_EQ(g.character, demo_characters()[2].account.name);
  // The game exists only as an entry in the list, with no process behind it.
  EXPECT_FALSE(g.process);
  EXPECT_EQ(g.world, 1);
}

TEST_F(AppTest, SigninStateHasNoDemoCharactersSoTheScreenOpensEmpty) {
  LaunchOptions o;
  o.shot_state = "signin";
  auto app = make_app(o);
  EXPECT_TRUE(app->accounts.accounts.empty());
  EXPECT_TRUE(app->sign_in.open);
  EXPECT_EQ(app->sign_in.email, "");
  // The state alone leaves the email empty. Asking for the sign-in page as well fills in the third
  // demo character's address, though the book still has no demo accounts.
  o.page = "signin";
  app = make_app(o);
  EXPECT_EQ(app->sign_in.email, demo_characters()[2].account.email);
}

TEST_F(AppTest, PageSigninWithAPretendedStateFillsTheDemoEmail) {
  LaunchOptions o;
  o.shot_state = "play";
  o.page = "signin";
  auto app = make_app(o);
  // Unlike the "signin" state, "play" keeps its three demo characters, so here the screen opens
  // over a filled book because the page asks for it.
  EXPECT_EQ(app->accounts.accounts.size(), 3u);
  EXPECT_TRUE(app->sign_in.open);
  EXPECT_EQ(app->sign_in.email, demo_characters()[2].account.email);
}

}  // namespace
}  // namespace quell::gui::test
