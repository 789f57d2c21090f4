// The world picker's and the character list's rules that do not draw: load
// bars, character status lines, row ids for repeated keys, and every row
// action on a window application built without a window, with the saved
// accounts file read back after each.
#include <gtest/gtest.h>

#include <set>

#include "launcher/gui/frame_update.hpp"
#include "launcher/gui/panels/character_list.hpp"
#include "launcher/gui/panels/overlay_panel.hpp"
#include "launcher/gui/panels/world_picker.hpp"
#include "launcher/gui/pretend.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/http_server.hpp"

namespace quell::gui::test {
namespace {

using namespace std::chrono_literals;
using Kind = CharacterAction::Kind;

// Pins down how world_load turns a player count into a bar length and a colour. The fraction is
// players over capacity, held between 0.02 and 1, so an empty world still shows a sliver and an
// overfull one stays inside its bar. The colour bands include their lower end: warn begins at
// exactly 0.6 and bad at exactly 0.9.
TEST(WorldLoad, FractionAndColour) {
  struct Case {
    std::uint32_t players, capacity;
    float fraction;
    Color color;
  };
  // Zero capacity cannot be divided by, so it has two answers of its own: with 5 players the world
  // counts as full, with none as empty. Elsewhere the pairs sit on either side of a limit, as
  // 1199/2000 = 0.5995 is good and 1200/2000 = 0.6 is warn, while 9000/2000 = 4.5 is cut to 1.
  for (const Case c : {Case{5, 0, 1.0f, Palette::bad}, Case{0, 0, 0.02f, Palette::good},
                       Case{0, 2000, 0.02f, Palette::good}, Case{1199, 2000, 0.5995f, Palette::good},
                       Case{1200, 2000, 0.6f, Palette::warn}, Case{1799, 2000, 0.8995f, Palette::warn},
                       Case{1800, 2000, 0.9f, Palette::bad}, Case{9000, 2000, 1.0f, Palette::bad}}) {
    const auto [f, color] = world_load(c.players, c.capacity);
    EXPECT_FLOAT_EQ(f, c.fraction) << c.players << "/" << c.capacity;
    EXPECT_EQ(color, c.color) << c.players << "/" << c.capacity;
  }
}

// Row ids must differ even when keys repeat, or two rows would share one widget's state.
// key_occurrences numbers each entry by how many equal ones came before it, and row_id mixes that
// number in with the salt and key.
TEST(PanelRows, RepeatedKeysGetIdsOfTheirOwn) {
  const std::vector<std::uint16_t> worlds{1, 2, 1, 1, 3};
  // World 1 stands at positions 0, 2 and 3 and so gets 0, 1 and 2; worlds 2 and 3 appear once and
  // get 0.
  EXPECT_EQ(key_occurrences(worlds), (std::vector<std::size_t>{0, 0, 1, 2, 0}));
  // A set drops duplicates, so its size equals the row count only if no two ids collide.
  std::set<ui::Id> ids;
  const auto occurrence = key_occurrences(worlds);
  for (std::size_t i = 0; i < worlds.size(); ++i)
    ids.insert(row_id("world-row", worlds[i], occurrence[i]));
  EXPECT_EQ(ids.size(), worlds.size());
  // A key seen once keeps the plain id of its salt and key.
  EXPECT_EQ(row_id("world-row", 2, 0), ui::make_id("world-row", 2));
  const std::vector<std::string> accounts{"a", "b", "a"};
  const auto seen = key_occurrences(accounts);
  EXPECT_NE(row_id("char-row", "a", seen[0]), row_id("char-row", "a", seen[2]));
  // The salt keeps rows of different lists apart when their keys are equal.
  EXPECT_NE(row_id("char-row", "a", 0), row_id("world-row", "a", 0));
}

// Builds an account whose 42, 388 and world 2 come back in the status lines checked below; its
// email is derived from the id.
Saved saved(std::string id, bool signed_out = false) {
  return Saved{demo_account(id, "Name " + id, id + "@example.org", 42, 388, false, 2), signed_out, 1};
}

// For the text, signed out beats playing, which beats online, which beats last played. The colour
// is chosen apart from the text, as the last case shows.
TEST(CharacterStatus, FirstMatchWins) {
  const auto now = std::chrono::steady_clock::now();
  // Both start times are taken back from the one `now` that is passed in, so the ages are exact:
  // 59 s is under a minute and reads as just started, while 185 s is rounded down to 3 min.
  const RunningGame fresh_game{"a", "A", std::nullopt, now - 59s, 4};
  const RunningGame old_game{"a", "A", std::nullopt, now - 185s, 4};
  Saved a = saved("a");
  EXPECT_EQ(character_status(a, nullptr, now),
            std::make_pair(std::string("Combat 42  \u00b7  Total 388  \u00b7  Last played on World 2"),
                           Palette::subtle));
  EXPECT_EQ(character_status(a, &fresh_game, now),
            std::make_pair(std::string("Playing on World 4  \u00b7  just started"), Palette::good));
  EXPECT_EQ(character_status(a, &old_game, now),
            std::make_pair(std::string("Playing on World 4  \u00b7  3 min"), Palette::good));
  // last_world is still 2 here, so this shows that being online hides the last world played.
  a.account.online_world = 9;
  EXPECT_EQ(character_status(a, nullptr, now).first,
            "Combat 42  \u00b7  Total 388  \u00b7  Online on World 9");
  a.account.online_world = 0;
  a.account.last_world = 0;
  a.account.fresh = true;
  EXPECT_EQ(character_status(a, nullptr, now).first, "New survivor  \u00b7  Not played yet");
  a.signed_out = true;
  EXPECT_EQ(character_status(a, nullptr, now),
            std::make_pair(std::string("Signed out  \u00b7  click to sign in"), Palette::bad));
  // A running game does not change the signed-out text, but it turns the colour from bad to good.
  EXPECT_EQ(character_status(a, &old_game, now),
            std::make_pair(std::string("Signed out  \u00b7  click to sign in"), Palette::good));
}

// A signed-in row needs only its id. A signed-out row carries two values: the email that fills the
// form, and the id to select.
TEST(CharacterRows, ARowClickSelectsOrSignsIn) {
  EXPECT_EQ(row_click_action(saved("a")), (CharacterAction{Kind::Select, "a", std::nullopt}));
  EXPECT_EQ(row_click_action(saved("b", true)),
            (CharacterAction{Kind::SignIn, "b@example.org", std::string("b")}));
}

// A book of three saved accounts with a file, "b" selected.
class CharacterActions : public AppTest {
 protected:
  CharacterActions() {
    app_ = make_app();
    app_->sign_in.reset();
    app_->accounts.store = std::make_shared<MemoryStore>();
    for (const char* id : {"a", "b", "c"}) {
      EXPECT_TRUE(app_->accounts.remember(
          demo_account(id, std::string("Name ") + id, std::string(id) + "@example.org", 1, 2,
                       false, 0),
          std::string("tok-") + id, 10));
    }
    // The selection is put on the middle account so that tests can tell "first remaining" from
    // "next in the list", and a kept selection from one that moved to either end.
    app_->accounts.select("b");
    app_->characters_open = true;
  }
  // Runs one row action without drawing a frame. The snapshot is taken anew on each call, so an
  // action sees what the one before it left behind.
  void act(Kind kind, std::string value, std::optional<std::string> select = std::nullopt) {
    apply_character_action(*app_, take_snapshot(*app_), {kind, std::move(value), std::move(select)});
  }
  // The file as written, which must always read back whole.
  File file() {
    auto f = parse_accounts_file(quell::test::read_file(accounts_file()));
    EXPECT_TRUE(f) << (f ? "" : f.error());
    // A failed parse has already been recorded by the EXPECT; returning an empty File lets the
    // test go on without reading a missing value.
    return f ? *f : File{};
  }
  std::vector<std::string> file_ids() {
    std::vector<std::string> ids;
    // The loop's range is a member of a temporary File, which keeps the whole File alive until the
    // loop ends.
    for (const Saved& s : file().accounts) ids.push_back(s.account.id);
    return ids;
  }

  std::unique_ptr<App> app_;
};

TEST_F(CharacterActions, SelectClosesTheList) {
  act(Kind::Select, "c");
  EXPECT_EQ(app_->accounts.selected, "c");
  EXPECT_EQ(file().selected, "c");
  EXPECT_FALSE(app_->characters_open);
  // An id that no account has must leave the selection as it was.
  act(Kind::Select, "unknown");
  EXPECT_EQ(app_->accounts.selected, "c");
}

TEST_F(CharacterActions, SignInFromTheRowSelectsFromTheButtonDoesNot) {
  // A leftover password and another page are set first, so that the checks below prove the action
  // clears one and changes the other.
  app_->sign_in.password = "secret";
  app_->page = Page::Worlds;
  act(Kind::SignIn, "c@example.org");
  EXPECT_EQ(app_->accounts.selected, "b");
  EXPECT_TRUE(app_->sign_in.open);
  EXPECT_EQ(app_->page, Page::Home) << "where the screen shows";
  EXPECT_EQ(app_->sign_in.email, "c@example.org");
  EXPECT_TRUE(app_->sign_in.password.empty());
  EXPECT_FALSE(app_->characters_open);

  // Puts back the closed form and the open list, so the second half cannot pass on what the first
  // half left.
  app_->sign_in.reset();
  app_->characters_open = true;
  act(Kind::SignIn, "a@example.org", "a");
  EXPECT_EQ(app_->accounts.selected, "a");
  EXPECT_TRUE(app_->sign_in.open);
  EXPECT_EQ(app_->sign_in.email, "a@example.org");
  EXPECT_FALSE(app_->characters_open);
}

// Signing out drops the token and sets a flag but keeps the entry, so the account stays in the
// list and the file. No auth_url_override is set in this fixture.
TEST_F(CharacterActions, SignOutWithoutTheServiceKeepsEveryOtherAccount) {
  act(Kind::SignOut, "a");
  EXPECT_TRUE(app_->characters_open) << "the list stays open";
  EXPECT_EQ(app_->accounts.token("a"), std::nullopt);
  EXPECT_EQ(app_->accounts.token("b"), "tok-b");
  EXPECT_EQ(app_->accounts.token("c"), "tok-c");
  const File f = file();
  // Stops the test on a wrong count, since the lines below index three entries.
  ASSERT_EQ(f.accounts.size(), 3u);
  EXPECT_EQ(f.accounts, app_->accounts.accounts);
  EXPECT_TRUE(f.accounts[0].signed_out);
  EXPECT_FALSE(f.accounts[1].signed_out);
  EXPECT_FALSE(f.accounts[2].signed_out);
  EXPECT_EQ(f.selected, "b");
}

// The selection falls to "a", the first in the list, and not to "c", which followed the removed
// account.
TEST_F(CharacterActions, RemovingTheSelectedSelectsTheFirstRemaining) {
  act(Kind::Remove, "b");
  EXPECT_EQ(file_ids(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(app_->accounts.selected, "a");
  EXPECT_EQ(file().selected, "a");
  EXPECT_EQ(app_->accounts.token("b"), std::nullopt);
  EXPECT_EQ(app_->accounts.token("c"), "tok-c");
  EXPECT_TRUE(app_->characters_open);
  EXPECT_FALSE(app_->sign_in.open);
}

TEST_F(CharacterActions, RemovingAnotherKeepsTheSelection) {
  act(Kind::Remove, "c");
  EXPECT_EQ(file_ids(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(app_->accounts.selected, "b");
  EXPECT_EQ(file().accounts, app_->accounts.accounts);
}

TEST_F(CharacterActions, RemovingTheLastClearsTheSelectionAndOpensTheSignInScreen) {
  app_->sign_in.email = "kept@example.org";
  act(Kind::Remove, "a");
  act(Kind::Remove, "b");
  // With one account left the form must stay closed; only the removal that empties the list opens
  // it.
  EXPECT_FALSE(app_->sign_in.open);
  app_->page = Page::Account;
  act(Kind::Remove, "c");
  EXPECT_EQ(app_->page, Page::Home);
  EXPECT_TRUE(app_->accounts.accounts.empty());
  // No selection is an empty optional in memory but an empty string in the file.
  EXPECT_FALSE(app_->accounts.selected);
  const File f = file();
  EXPECT_TRUE(f.accounts.empty());
  EXPECT_EQ(f.selected, "");
  EXPECT_TRUE(app_->sign_in.open);
  // Opening the form this way keeps an email already typed, whereas a SignIn action replaces it.
  EXPECT_EQ(app_->sign_in.email, "kept@example.org");
  EXPECT_FALSE(app_->characters_open);
}

TEST_F(CharacterActions, ARepeatedIdIsRemovedWholeAndSignedOutOnce) {
  // A hand-edited file may hold an id twice.
  app_->accounts.accounts.push_back(app_->accounts.accounts[0]);
  // The copy lands at index 3, after a, b and c, and differs from the first entry only in this
  // field.
  app_->accounts.accounts.back().updated = 99;
  act(Kind::SignOut, "a");
  EXPECT_TRUE(app_->accounts.accounts[0].signed_out);
  EXPECT_FALSE(app_->accounts.accounts[3].signed_out) << "the first entry with the id";
  // Unlike signing out, which marks one entry, removal takes out every entry with the id.
  act(Kind::Remove, "a");
  EXPECT_EQ(file_ids(), (std::vector<std::string>{"b", "c"}));
}

class CharacterActionsWithService : public CharacterActions {
 protected:
  quell::test::HttpServer server_;
  // Declared after server_ because it is built on it; members are constructed in order of
  // declaration and destroyed in reverse.
  quell::test::AccountService service_{server_, "/auth"};
};

TEST_F(CharacterActionsWithService, SignOutAndRemoveTellTheService) {
  const std::string ada = service_.add_account("ada@example.org", "pw", "Ada");
  const std::string bo = service_.add_account("bo@example.org", "pw", "Bo");
  ASSERT_TRUE(app_->accounts.remember(demo_account(ada, "Ada", "ada@example.org", 1, 2, false, 0),
                                      service_.issue_token("ada@example.org"), 10));
  ASSERT_TRUE(app_->accounts.remember(demo_account(bo, "Bo", "bo@example.org", 1, 2, false, 0),
                                      service_.issue_token("bo@example.org"), 10));
  // Only tokens issued by the service count here; the "tok-" strings of the base fixture are
  // unknown to it.
  ASSERT_EQ(service_.live_tokens(), 2u);
  app_->auth_url_override = service_.base_url();

  act(Kind::SignOut, ada);
  // The service may hear of the sign-out only after act has returned, so the test polls for up to
  // 500 x 10 ms, about 5 s, and leaves as soon as the count is right.
  for (int i = 0; i < 500 && service_.live_tokens() != 1; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(service_.live_tokens(), 1u);
  act(Kind::Remove, bo);
  for (int i = 0; i < 500 && service_.live_tokens() != 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(service_.live_tokens(), 0u);
  // The signed-out account keeps its place in the file; only the removed one is gone.
  EXPECT_EQ(file_ids(), (std::vector<std::string>{"a", "b", "c", ada}));
  EXPECT_TRUE(app_->accounts.find(ada)->signed_out);
  // Signing out an account that has no token left asks nothing of the service.
  act(Kind::Remove, ada);
  EXPECT_EQ(file_ids(), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace quell::gui::test
