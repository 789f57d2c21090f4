/*
 * Keeps the remembered accounts in memory and mirrors them to a JSON file, while their tokens go
 * to a separate credential store keyed by account id. Loading reads and filters the file once;
 * after that, remembering, selecting or signing out changes the list in memory and rewrites the
 * whole file through save(). The list, the selected id, the path and the store are the shared
 * state, and a book without a path works the same but writes nothing.
 */
#include "launcher/accounts/account_book.hpp"

#include <fmt/format.h>
#include <chrono>

#include "launcher/file_io.hpp"
#include "launcher/paths.hpp"

namespace quell::json {
// These keys must match the ones accounts_file_text writes by hand, or a saved file would not read
// back.
template <>
struct RecordTraits<quell::Saved> {
  static constexpr std::string_view name = "Saved";
  static std::vector<Field<quell::Saved>> fields() {
    return {field("account", &quell::Saved::account),
            field("signed_out", &quell::Saved::signed_out),
            field("updated", &quell::Saved::updated)};
  }
};

template <>
struct RecordTraits<quell::File> {
  static constexpr std::string_view name = "File";
  static std::vector<Field<quell::File>> fields() {
    return {field("accounts", &quell::File::accounts), field("selected", &quell::File::selected)};
  }
};
}  // namespace quell::json

namespace quell {

namespace fs = std::filesystem;

namespace {

}  // namespace

std::expected<File, std::string> parse_accounts_file(std::string_view text) {
  return json::read_document<File>(text, json::Duplicates::Fail);
}

std::string accounts_file_text(const File& file) {
  nlohmann::ordered_json accounts = nlohmann::ordered_json::array();
  for (const Saved& saved : file.accounts) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["account"] = summary_json(saved.account);
    entry["signed_out"] = saved.signed_out;
    entry["updated"] = saved.updated;
    accounts.push_back(std::move(entry));
  }
  nlohmann::ordered_json top = nlohmann::ordered_json::object();
  top["accounts"] = std::move(accounts);
  top["selected"] = file.selected;
  // Invalid UTF-8 in a name is replaced rather than making dump throw, so saving still goes
  // through.
  return top.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::uint64_t unix_now() {
  using namespace std::chrono;
  const auto seconds = duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch());
  // A clock set before 1970 gives 0; a plain cast would wrap to a huge number and make the entry
  // look the newest when remember() evicts.
  return seconds.count() < 0 ? 0 : static_cast<std::uint64_t>(seconds.count());
}

// Any failure to read or parse gives an empty book that still has its path and store.
AccountBook AccountBook::load(std::optional<fs::path> path,
                              std::shared_ptr<CredentialStore> store) {
  AccountBook book;
  book.path = std::move(path);
  book.store = std::move(store);
  if (!book.path) return book;
  const auto text = read_regular_file(*book.path, ACCOUNTS_FILE_LIMIT);
  if (!text) return book;
  auto file = parse_accounts_file(*text);
  if (!file) return book;

  // Texts of an earlier run are cut as the service's are now; an entry
  // whose id is too long to be one is dropped like one without an id.
  for (Saved& saved : file->accounts)
    if (!saved.account.id.empty() && fit_summary_texts(saved.account))
      book.accounts.push_back(std::move(saved));
  // Runs after the filter, so a selection whose entry was dropped falls back to the first one
  // kept: with "a" kept and "b" dropped, a saved "b" becomes "a".
  if (!file->selected.empty() && book.find(file->selected))
    book.selected = file->selected;
  else if (!book.accounts.empty())
    book.selected = book.accounts.front().account.id;
  return book;
}

void AccountBook::save() const {
  if (!path) return;
  (void)create_private_folders(path->parent_path());  // a failure shows at the write

  const File file{accounts, selected.value_or("")};
  fs::path tmp = *path;
  tmp.replace_extension("json.tmp");
  // Flushed before the rename, so a reader sees the old file or the new
  // one; made anew 0600, never written through a link at either name.
  if (!replace_file_via(tmp, *path, accounts_file_text(file)))
    log_line("couldn't save accounts.json");
}

std::expected<Kept, std::string> AccountBook::remember(const Summary& account,
                                                       std::string_view token, std::uint64_t now) {
  if (account.id.empty())
    return std::unexpected(std::string("The server sent an account without an id."));
  // The token is stored first, so a failure here leaves the list and the file as they were.
  const auto stored = store->set(account.id, token);
  if (!stored)
    return std::unexpected(
        fmt::format("Couldn't save the sign-in in the {}: {}", store->name(), stored.error()));

  Saved* entry = find(account.id);
  if (entry) {
    entry->account = account;
  } else {
    accounts.push_back(Saved{account, false, now});
    entry = &accounts.back();
  }
  entry->signed_out = false;
  entry->updated = now;

  // The oldest entries go first, but never the one just remembered, whatever its time. Among
  // others timed 30, 10 and 10, the first 10 goes. It loops because load() doesn't cap the list.
  while (accounts.size() > MAX_SAVED_ACCOUNTS) {
    auto oldest = accounts.end();
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
      if (it->account.id == account.id) continue;
      if (oldest == accounts.end() || it->updated < oldest->updated) oldest = it;
    }
    if (oldest == accounts.end()) break;
    // Copied before the erase, which invalidates the iterator, because the store still needs the
    // id.
    const std::string evicted = oldest->account.id;
    accounts.erase(oldest);
    (void)store->remove(evicted);
  }

  selected = account.id;
  save();
  return *stored;
}

// A store error, a missing token and an empty one all give nullopt; only the error is logged.
std::optional<std::string> AccountBook::token(std::string_view id) const {
  auto secret = store->get(id);
  if (!secret) {
    log_line(fmt::format("credential store: {}", secret.error()));
    return std::nullopt;
  }
  if (!*secret || (*secret)->empty()) return std::nullopt;
  return std::move(**secret);
}

void AccountBook::select(std::string_view id) {
  if (!find(id)) return;
  selected = std::string(id);
  save();
}

// The entry stays listed and may stay selected; remember() clears the mark at the next sign-in.
void AccountBook::sign_out(std::string_view id) {
  (void)store->remove(id);
  if (Saved* entry = find(id)) entry->signed_out = true;
  save();
}

// The pointer is into the vector, so adding or erasing accounts can invalidate it.
Saved* AccountBook::find(std::string_view id) {
  for (Saved& saved : accounts)
    if (saved.account.id == id) return &saved;
  return nullptr;
}

const Saved* AccountBook::find(std::string_view id) const {
  return const_cast<AccountBook*>(this)->find(id);
}

}  // namespace quell
