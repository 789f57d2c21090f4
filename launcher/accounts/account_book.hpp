// The saved accounts: up to twelve remembered accounts in "accounts.json",
// the selected one, and their secrets in a credential store. Tokens never
// go into the file or the log.
//
// The book is owned by the window application and used on the UI thread
// only; it has no lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/accounts/credential_store.hpp"
#include "launcher/accounts/summary.hpp"

namespace quell {

inline constexpr std::size_t MAX_SAVED_ACCOUNTS = 12;
// The largest "accounts.json" read; a larger one counts as damaged.
inline constexpr std::uint64_t ACCOUNTS_FILE_LIMIT = 1024 * 1024;

// One remembered account.
struct Saved {
  Summary account;
  bool signed_out = false;    // its secret is gone from the credential store
  std::uint64_t updated = 0;  // seconds since 1970 of the last sign-in, grant or refresh

  bool operator==(const Saved&) const = default;
};

// The top level of "accounts.json".
struct File {
  std::vector<Saved> accounts;  // in book order
  std::string selected;         // "" when none

  bool operator==(const File&) const = default;
};

// Strict reading of the file's text: one failure anywhere rejects it all.
std::expected<File, std::string> parse_accounts_file(std::string_view text);
// The file's exact written form: two-space indentation, keys in
// declaration order, no newline at the end.
std::string accounts_file_text(const File& file);

// Seconds since 1970-01-01 UTC by the wall clock (0 before that).
std::uint64_t unix_now();

struct AccountBook {
  std::vector<Saved> accounts;                // in book order
  std::optional<std::string> selected;        // may name a since-removed account
  std::optional<std::filesystem::path> path;  // none: nothing is read or written
  std::shared_ptr<CredentialStore> store;

  // Reads the file (when there is a path). A missing, unreadable,
  // malformed or oversized file, or anything but a regular file, gives an
  // empty book, silently; the next save replaces it. Each account's texts
  // are cut by fit_summary_texts; an account whose id is empty or longer
  // than MAX_ACCOUNT_ID is left out.
  static AccountBook load(std::optional<std::filesystem::path> path,
                          std::shared_ptr<CredentialStore> store);

  // Writes the file whole through "accounts.json.tmp" and a rename. A
  // failure is logged ("couldn't save accounts.json"), never reported.
  void save() const;

  // After a sign-in: stores the token, adds or updates the entry (signed in,
  // updated = now), evicts the least recently updated other accounts beyond
  // MAX_SAVED_ACCOUNTS, selects it and saves. Answers where the store kept
  // the token (only for this run when the keychain refused it). Fails with
  // a message for the user, changing nothing, when the id is empty or the
  // store cannot keep the token at all.
  std::expected<Kept, std::string> remember(const Summary& account, std::string_view token,
                                            std::uint64_t now);

  // The saved token; none when missing, empty or unreadable (logged).
  std::optional<std::string> token(std::string_view id) const;

  // Selects an existing account and saves; an unknown id changes nothing.
  void select(std::string_view id);

  // Deletes the token, marks the account signed out, saves (always).
  void sign_out(std::string_view id);

  // The first entry with this id, or nullptr.
  Saved* find(std::string_view id);
  const Saved* find(std::string_view id) const;
};

}  // namespace quell
