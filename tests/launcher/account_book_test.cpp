/*
 * Checks the book of saved accounts against its JSON file and against the credential store that
 * holds the tokens. The fixture points HOME at a temporary directory and hands one store to the
 * books it loads, so a second load sees what the first book left on disk and in the store. Changes
 * go through remember, select and sign_out, and are then checked in memory, in a freshly loaded
 * book, in the store and in the log. The eviction tests use a book without a file, as they need
 * only the list and the store.
 */
#include "launcher/accounts/account_book.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/paths.hpp"
#include "tests/support/hostile_files.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

Summary account(std::string id, std::string name = "") {
  Summary s;
  s.id = std::move(id);
  s.name = std::move(name);
  return s;
}

// The ids come in the book's order, so comparing them checks positions as well as membership.
std::vector<std::string> ids(const AccountBook& book) {
  std::vector<std::string> out;
  for (const auto& saved : book.accounts) out.push_back(saved.account.id);
  return out;
}

// A store whose every operation fails, as a locked keychain would.
class RefusingStore final : public CredentialStore {
 public:
  // A lookup has three outcomes: a token, no token, or an error. This one gives the error, which
  // the book must log, while a missing token is silent.
  std::expected<std::optional<std::string>, std::string> get(std::string_view) override {
    return std::unexpected(std::string("keychain is locked"));
  }
  std::expected<Kept, std::string> set(std::string_view, std::string_view) override {
    return std::unexpected(std::string("keychain is locked"));
  }
  std::expected<void, std::string> remove(std::string_view) override {
    return std::unexpected(std::string("keychain is locked"));
  }
  // The name is part of the message a failed remember returns: "Couldn't save the sign-in in the
  // test keychain: ...".
  std::string_view name() const override { return "test keychain"; }
};

// A book on a file in a fresh home, with the launcher's log open there.
class BookTest : public ::testing::Test {
 protected:
  // The log is opened in the constructor's body, when the members are already built and HOME
  // points into the temporary directory.
  BookTest() : env_("HOME", home_.path().c_str()) { open_log(); }
  // The destructor's body runs before the members are destroyed, so the log is closed while its
  // directory still exists.
  ~BookTest() override { close_log(); }

  fs::path file() const { return data_dir() / "accounts.json"; }
  std::string log() const { return read_file(log_dir() / "launcher.log"); }
  // Each call reads the file anew but shares `store_`, so a loaded book shows what was really
  // saved, not what another book holds in memory.
  AccountBook load() const { return AccountBook::load(file(), store_); }

  // Keep `home_` above `env_`: members are built in the order they are declared, and `env_` takes
  // its value from `home_`. They are destroyed in reverse, so the directory goes last.
  TempDir home_;
  ScopedEnv env_;
  std::shared_ptr<MemoryStore> store_ = std::make_shared<MemoryStore>();
};

// ---- the file's exact form -------------------------------------------------

TEST_F(BookTest, SavesTheExactFormAndReadsItBack) {
  AccountBook book = load();
  book.save();
  // No selection is written as an empty string, not as null, and the text has no newline at its
  // end.
  EXPECT_EQ(read_file(file()), "{\n  \"accounts\": [],\n  \"selected\": \"\"\n}");

  // The values are given by position, so a field added in the middle of Summary shifts those after
  // it. The two accounts differ in each flag and in `banned`, so null and text, true and false are
  // all written once.
  Summary full{"acc-1",
               "Brannoch \"the Bold\"",
               "b@example.org",
               97,
               1820,
               true,
               1767225600,
               "survivor",
               "Survivor",
               12,
               0,
               false,
               std::nullopt};
  Summary other{"acc-2",
                "Ýlva\n",
                "y@example.org",
                3,
                32,
                false,
                0,
                "",
                "",
                0,
                7,
                true,
                std::string("until review")};
  // The second time is the largest 64-bit value. It must be written and read as an integer, since
  // a double could not hold it exactly.
  book.accounts = {{full, false, 1700000000}, {other, true, 18446744073709551615ull}};
  book.selected = "acc-2";
  book.save();
  // In this raw string a backslash stands for itself: the quotes and the newline in the names must
  // be escaped in the file, while the Ý stays as it is.
  EXPECT_EQ(read_file(file()), R"({
  "accounts": [
    {
      "account": {
        "id": "acc-1",
        "name": "Brannoch \"the Bold\"",
        "email": "b@example.org",
        "combat": 97,
        "total_level": 1820,
        "member": true,
        "member_until": 1767225600,
        "mode": "survivor",
        "mode_name": "Survivor",
        "last_world": 12,
        "online_world": 0,
        "fresh": false,
        "banned": null
      },
      "signed_out": false,
      "updated": 1700000000
    },
    {
      "account": {
        "id": "acc-2",
        "name": "Ýlva\n",
        "email": "y@example.org",
        "combat": 3,
        "total_level": 32,
        "member": false,
        "member_until": 0,
        "mode": "",
        "mode_name": "",
        "last_world": 0,
        "online_world": 7,
        "fresh": true,
        "banned": "until review"
      },
      "signed_out": true,
      "updated": 18446744073709551615
    }
  ],
  "selected": "acc-2"
})");
  // A finished save leaves no temporary file behind.
  EXPECT_FALSE(fs::exists(data_dir() / "accounts.json.tmp"));

  const AccountBook again = load();
  EXPECT_EQ(again.accounts, book.accounts);
  EXPECT_EQ(again.selected, "acc-2");
}

// ---- reading ---------------------------------------------------------------

struct LoadCase {
  // It becomes part of the test's name, so it may hold only letters and digits.
  const char* name;
  std::string text;
  std::vector<std::string> ids;  // empty: no accounts
  std::optional<std::string> selected;
};

// GoogleTest finds this by its name and prints the case's name in place of the whole struct.
void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.name;
}

class BookLoad : public BookTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(BookLoad, ReadsWholeOrStartsEmpty) {
  // The file must be in place before the load, as the book reads it there. A rejected text leaves
  // no accounts at all, even when those before the fault were well formed.
  write_file(file(), GetParam().text);
  const AccountBook book = load();
  EXPECT_EQ(ids(book), GetParam().ids);
  EXPECT_EQ(book.selected, GetParam().selected);
  // The path is kept even when the text is rejected, so the next save goes to the same file.
  EXPECT_EQ(book.path, file());
}

// The text stops after the comma with the object still open. Cases add the rest, and
// HalfWrittenRejected uses it alone.
const std::string kTwo = R"({"accounts": [{"account": {"id": "a"}}, {"account": {"id": "b"}}],)";

// An unknown selection is repaired to the first account, and an unusable id costs only its own
// entry: 257 characters are dropped, 256 kept. A wrong type or range rejects the whole file, such
// as 65536 for a 16-bit world. Objects may also be arrays in field order with the tail left out,
// so [["b"]] is an entry with just an id, but a third element beside the list and the selection is
// too many.
INSTANTIATE_TEST_SUITE_P(
    Table, BookLoad,
    ::testing::Values(
        LoadCase{"SelectedKept", kTwo + R"("selected": "b"})", {"a", "b"}, "b"},
        LoadCase{"SelectedUnknownPicksFirst", kTwo + R"("selected": "zz"})", {"a", "b"}, "a"},
        LoadCase{"SelectedEmptyPicksFirst", kTwo + R"("selected": ""})", {"a", "b"}, "a"},
        LoadCase{"EmptyListSelectsNothing", R"({"accounts": [], "selected": "a"})", {}, {}},
        LoadCase{"MissingMembersDefault", "{}", {}, {}},
        LoadCase{"ArrayForms", R"([[[["a", "n"], true, 5], [["b"]]], "b"])", {"a", "b"}, "b"},
        LoadCase{"EmptyIdsDropped",
                 R"({"accounts": [{"account": {"id": ""}}, {"signed_out": true},
                     {"account": {"id": "c"}}], "selected": ""})",
                 {"c"},
                 "c"},
        LoadCase{"OverLongIdDropped",
                 R"({"accounts": [{"account": {"id": ")" + std::string(257, 'i') +
                     R"("}}, {"account": {"id": ")" + std::string(256, 'k') + R"("}}]})",
                 {std::string(256, 'k')},
                 std::string(256, 'k')},
        LoadCase{"ExtraKeysSkippedBannedNull",
                 R"({"accounts": [{"account": {"id": "a", "banned": null, "x": [1]}, "y": 2}],
                     "z": {}, "selected": "a"})",
                 {"a"},
                 "a"},
        LoadCase{"SelectedNullRejected", kTwo + R"("selected": null})", {}, {}},
        LoadCase{"NegativeCombatRejected",
                 R"({"accounts": [{"account": {"id": "a", "combat": -1}}]})",
                 {},
                 {}},
        LoadCase{"FractionRejected",
                 R"({"accounts": [{"account": {"id": "a", "total_level": 1.5}}]})",
                 {},
                 {}},
        LoadCase{"WorldNullRejected",
                 R"({"accounts": [{"account": {"id": "a", "last_world": null}}]})",
                 {},
                 {}},
        LoadCase{"WorldTooLargeRejected",
                 R"({"accounts": [{"account": {"id": "a", "online_world": 65536}}]})",
                 {},
                 {}},
        LoadCase{"DuplicateKeyRejected", kTwo + R"("selected": "a", "selected": "b"})", {}, {}},
        LoadCase{"LongArrayRejected", R"([[], "", 3])", {}, {}},
        LoadCase{"TrailingTextRejected", kTwo + R"("selected": "b"} x)", {}, {}},
        LoadCase{"NotUtf8Rejected", "{\"accounts\": [{\"account\": {\"id\": \"\xff\"}}]}", {}, {}},
        LoadCase{"HalfWrittenRejected", kTwo, {}, {}}, LoadCase{"EmptyRejected", "", {}, {}}),
    [](const auto& info) { return info.param.name; });

// A file an earlier run wrote with whatever the service sent (megabytes of
// name, e-mail and mode name) is read with each text cut to what it may
// hold, and written back small. The file stays under its own size limit, so
// the texts are cut, not the whole file refused.
TEST_F(BookTest, OverLongTextsOfAnEarlierRunAreCutOnLoad) {
  const std::string flood(150'000, 'w');
  Summary huge = account("acc-1", flood);
  huge.email = huge.mode = huge.mode_name = flood;
  huge.banned = flood;
  // The text goes to the file directly, not through a book, so nothing can shorten it first. Five
  // texts of 150,000 bytes make 750,000, hence the size asserted next.
  write_file(file(), accounts_file_text(File{{{huge, false, 5}}, "acc-1"}));
  ASSERT_GT(fs::file_size(file()), 700'000u);

  AccountBook book = load();
  ASSERT_EQ(ids(book), std::vector<std::string>{"acc-1"});
  const Summary& kept = book.accounts[0].account;
  // The ellipsis counts as one of the allowed characters, though it takes three bytes in UTF-8. A
  // limit of 10 would give nine letters and the ellipsis.
  const auto cut = [&](std::size_t characters) {
    return std::string(characters - 1, 'w') + "\u2026";
  };
  EXPECT_EQ(kept.name, cut(MAX_ACCOUNT_NAME));
  EXPECT_EQ(kept.email, cut(MAX_ACCOUNT_EMAIL));
  EXPECT_EQ(kept.mode, cut(MAX_ACCOUNT_MODE));
  EXPECT_EQ(kept.mode_name, cut(MAX_ACCOUNT_MODE));
  EXPECT_EQ(kept.banned, cut(MAX_ACCOUNT_BANNED));
  // The cut is made in memory at the load; the file shrinks only with this save.
  book.save();
  EXPECT_LT(fs::file_size(file()), 2'000u);
}

TEST_F(BookTest, MissingFileOrNoPathGivesAnEmptyBook) {
  const AccountBook missing = load();
  EXPECT_TRUE(missing.accounts.empty());
  EXPECT_EQ(missing.selected, std::nullopt);

  // Without a path the book works in memory only: remember and sign_out succeed, yet not even the
  // data folder is made and nothing is logged.
  AccountBook memory_only = AccountBook::load(std::nullopt, store_);
  ASSERT_TRUE(memory_only.remember(account("a"), "tok", 1));
  memory_only.sign_out("a");
  EXPECT_FALSE(fs::exists(data_dir()));
  EXPECT_EQ(log(), "");
}

TEST_F(BookTest, AMalformedFileIsReplacedWholeAtTheNextSave) {
  write_file(file(), R"({"accounts": [{"account": {"id": "a", "combat": -1}}], "selected": "a"})");
  AccountBook book = load();
  // The malformed file loaded as an empty book, so this save writes "b" alone and the old entry
  // "a" is gone.
  ASSERT_TRUE(book.remember(account("b"), "tok-b", 9));
  EXPECT_EQ(ids(load()), std::vector<std::string>{"b"});
  EXPECT_EQ(log(), "");
}

// ---- writing failures ---------------------------------------------------------

TEST_F(BookTest, AFailedSaveIsLoggedAndLeavesTheOldFileWhole) {
  AccountBook book = load();
  ASSERT_TRUE(book.remember(account("a"), "tok-a", 1));
  const std::string before = read_file(file());

  // A folder in the way of the temporary file: the write fails before the
  // rename, so the saved file is untouched.
  fs::create_directories(data_dir() / "accounts.json.tmp");
  // The sign-in counts as remembered although its save fails: the book now holds both accounts
  // while the file still has only "a".
  ASSERT_TRUE(book.remember(account("b"), "tok-b", 2));
  EXPECT_EQ(ids(book), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(read_file(file()), before);
  EXPECT_NE(log().find("] couldn't save accounts.json\n"), std::string::npos) << log();

  // A file in the way of the folder.
  AccountBook blocked = AccountBook::load(home_ / "plain-file" / "accounts.json", store_);
  // The file takes the folder's name after the load, so it is the save that cannot make its
  // folder. It must return without harming that file.
  write_file(home_ / "plain-file", "x");
  blocked.save();
  EXPECT_EQ(read_file(home_ / "plain-file"), "x");
}

// The list of accounts never goes through a link planted at its temporary
// name or at its own, and the file is the user's alone.
TEST_F(BookTest, ASaveNeverWritesThroughAPlantedLink) {
  // With no umask a new file would get whatever mode it was created with, so the 0600 below has to
  // come from the save itself.
  test::ScopedUmask open_mask(0);
  const fs::path victim = home_ / "victim";
  for (const fs::path& link : {data_dir() / "accounts.json.tmp", file()}) {
    SCOPED_TRACE(link.filename().string());
    write_file(victim, "precious");
    fs::create_directories(data_dir());
    // In the second round the file saved by the first stands here and would keep the link from
    // being made. Removing a missing path is no error.
    fs::remove(link);
    fs::create_symlink(victim, link);
    // "precious" is not JSON, so the book starts empty whether or not the load follows the link.
    AccountBook book = load();
    ASSERT_TRUE(book.remember(account("a"), "tok-a", 1));
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(file()));
    // The link's own status is asked for, because a plain exists() follows links and would miss
    // one whose target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(data_dir() / "accounts.json.tmp")));
    EXPECT_EQ(test::mode_of(file()), 0600u);
    EXPECT_EQ(ids(load()), std::vector<std::string>{"a"});
  }
}

// ---- remember and eviction ----------------------------------------------------

// A book of twelve accounts "a0".."a11" with the given `updated` values.
AccountBook twelve(std::shared_ptr<CredentialStore> store,
                   const std::vector<std::uint64_t>& updated) {
  AccountBook book = AccountBook::load(std::nullopt, std::move(store));
  for (std::size_t i = 0; i < updated.size(); ++i) {
    const std::string id = "a" + std::to_string(i);
    // This cannot be an ASSERT, which returns without a value and so works only in void functions.
    EXPECT_TRUE(book.remember(account(id), "tok-" + id, updated[i]));
  }
  return book;
}

struct EvictionCase {
  const char* name;
  std::vector<std::uint64_t> updated;  // of a0..a11
  std::string remembered;              // new or existing id
  std::uint64_t now;
  std::optional<std::string> evicted;  // none: nothing goes
};

void PrintTo(const EvictionCase& c, std::ostream* os) {
  *os << c.name;
}

class Eviction : public ::testing::TestWithParam<EvictionCase> {};

TEST_P(Eviction, DropsTheLeastRecentlyUpdatedOther) {
  const EvictionCase& c = GetParam();
  auto store = std::make_shared<MemoryStore>();
  AccountBook book = twelve(store, c.updated);
  // The expected list is built from the order before the call: a newcomer goes to the end, the
  // evicted id is taken out, and the others must keep their places.
  std::vector<std::string> expected = ids(book);

  ASSERT_TRUE(book.remember(account(c.remembered, "new name"), "tok-new", c.now));

  if (std::find(expected.begin(), expected.end(), c.remembered) == expected.end())
    expected.push_back(c.remembered);
  if (c.evicted) std::erase(expected, *c.evicted);
  EXPECT_EQ(ids(book), expected);
  EXPECT_EQ(book.selected, c.remembered);
  const Saved* saved = book.find(c.remembered);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->account.name, "new name");
  EXPECT_EQ(saved->updated, c.now);
  EXPECT_EQ(store->get(c.remembered).value(), "tok-new");
  if (c.evicted) {
    // Eviction must also delete the token, or the store would keep a secret for an account that is
    // no longer listed.
    EXPECT_EQ(store->get(*c.evicted).value(), std::nullopt);
  }
}

const std::vector<std::uint64_t> kSpread = {50, 40, 30, 20, 60, 70, 80, 90, 100, 110, 120, 130};
// The lowest value, 10, is shared by a2, a5 and a11, and the first of them goes. In the list
// above, a3 has the lowest, 20.
const std::vector<std::uint64_t> kTied = {50, 40, 10, 20, 60, 10, 80, 90, 100, 110, 120, 10};

// The book holds at most twelve, so a thirteenth id pushes one out. A newcomer with time 1 is
// older than all the rest and still stays, while a3 goes. Remembering a5 again adds no entry, so
// nothing is evicted, though its time falls from 70 to 5.
INSTANTIATE_TEST_SUITE_P(
    Table, Eviction,
    ::testing::Values(EvictionCase{"Oldest", kSpread, "new", 200, "a3"},
                      EvictionCase{"TieGoesToTheEarlier", kTied, "new", 200, "a2"},
                      EvictionCase{"NewcomerNeverEvicted", kSpread, "new", 1, "a3"},
                      EvictionCase{"ExistingInPlace", kSpread, "a5", 5, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST_F(BookTest, RememberBringsASignedOutAccountBack) {
  AccountBook book = load();
  ASSERT_TRUE(book.remember(account("a"), "tok-1", 1));
  ASSERT_TRUE(book.remember(account("b"), "tok-b", 2));
  // Signing out keeps the entry in the list and deletes only its token.
  book.sign_out("a");
  EXPECT_TRUE(book.find("a")->signed_out);
  EXPECT_EQ(book.token("a"), std::nullopt);

  // The known id is updated in place: the flag is cleared and the account selected, but "a" stays
  // ahead of "b".
  ASSERT_TRUE(book.remember(account("a"), "tok-2", 3));
  const AccountBook again = load();
  EXPECT_EQ(ids(again), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(again.find("a")->signed_out);
  EXPECT_EQ(again.find("a")->updated, 3u);
  EXPECT_EQ(again.selected, "a");
  EXPECT_EQ(again.token("a"), "tok-2");
  // Tokens never reach the file or the log.
  EXPECT_EQ(read_file(file()).find("tok-"), std::string::npos);
  EXPECT_EQ(log().find("tok-"), std::string::npos);
}

TEST_F(BookTest, RememberFailsWithoutChangingAnything) {
  AccountBook book = load();
  // An empty id is refused with its own message. It could not be found again, as a load drops
  // entries without an id.
  auto empty_id = book.remember(account(""), "tok", 1);
  ASSERT_FALSE(empty_id);
  EXPECT_EQ(empty_id.error(), "The server sent an account without an id.");

  AccountBook refused = AccountBook::load(file(), std::make_shared<RefusingStore>());
  // The token has to be stored before the list changes. Done the other way round, a locked
  // keychain would leave an account listed with no way to sign in.
  auto failed = refused.remember(account("a"), "tok", 1);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Couldn't save the sign-in in the test keychain: keychain is locked");
  EXPECT_TRUE(refused.accounts.empty());
  EXPECT_EQ(refused.selected, std::nullopt);
  EXPECT_FALSE(fs::exists(file()));
}

// ---- token, select, sign out ------------------------------------------------------

TEST_F(BookTest, TokenIsNoneWhenEmptyMissingOrUnreadable) {
  AccountBook book = load();
  // An empty token is accepted here, but reading it back gives none, the same as for an unknown
  // id, and neither case is logged.
  ASSERT_TRUE(book.remember(account("a"), "", 1));
  EXPECT_EQ(book.token("a"), std::nullopt);
  EXPECT_EQ(book.token("nobody"), std::nullopt);
  EXPECT_EQ(log(), "");

  // This book reads the same file and so knows "a"; only the store differs. The caller again gets
  // no token, but this time the reason is logged.
  AccountBook refused = AccountBook::load(file(), std::make_shared<RefusingStore>());
  EXPECT_EQ(refused.token("a"), std::nullopt);
  EXPECT_NE(log().find("] credential store: keychain is locked\n"), std::string::npos) << log();
}

TEST_F(BookTest, SelectWritesOnlyForAKnownIdAndSignOutAlwaysWrites) {
  AccountBook book = load();
  book.select("nobody");
  EXPECT_FALSE(fs::exists(file()));
  // Signing out an unknown id still saves, so the file appears here for the first time, with an
  // empty list.
  book.sign_out("nobody");
  EXPECT_EQ(read_file(file()), "{\n  \"accounts\": [],\n  \"selected\": \"\"\n}");

  ASSERT_TRUE(book.remember(account("a"), "tok-a", 1));
  ASSERT_TRUE(book.remember(account("b"), "tok-b", 2));
  // Remembering "b" had selected it, so this is a real change, and it must be on disk at once.
  book.select("a");
  EXPECT_EQ(load().selected, "a");
  // "b" is not the selected account, so signing it out leaves the selection on "a".
  book.sign_out("b");
  EXPECT_EQ(store_->get("b").value(), std::nullopt);
  EXPECT_TRUE(load().find("b")->signed_out);
  EXPECT_EQ(load().selected, "a");
}

TEST_F(BookTest, OneIdTwiceActsOnTheFirstEntry) {
  // Loading does not merge entries with equal ids; both stay in the list.
  write_file(file(), R"({"accounts": [{"account": {"id": "a", "name": "first"}},
                                      {"account": {"id": "a", "name": "second"}}]})");
  AccountBook book = load();
  ASSERT_TRUE(book.remember(account("a", "renamed"), "tok", 4));
  // Both calls look the id up and stop at the first match, so entry 0 is renamed and signed out
  // while entry 1 keeps its name and its flag.
  book.sign_out("a");
  ASSERT_EQ(book.accounts.size(), 2u);
  EXPECT_EQ(book.accounts[0].account.name, "renamed");
  EXPECT_TRUE(book.accounts[0].signed_out);
  EXPECT_EQ(book.accounts[1].account.name, "second");
  EXPECT_FALSE(book.accounts[1].signed_out);
}

}  // namespace
}  // namespace quell
