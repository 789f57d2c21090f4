// Where account secrets live: never in a file, but in the system keychain,
// or in memory for runs that must leave no trace (and when the keychain
// cannot be reached, or refuses a secret).
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quell {

// The keychain service name of every launcher secret; the account name is
// the launcher account's id.
inline constexpr std::string_view KEYCHAIN_SERVICE = "Quellmoor Launcher";

// Where a stored secret went.
enum class Kept : std::uint8_t {
  InStore,     // into the store itself
  ForThisRun,  // only into memory, until exit: the store behind it refused it
};

// One secret per account id. Safe to call from any thread. Error texts are
// finished descriptions (the back end's own for the keychain).
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The stored secret, or none when nothing is stored for the id.
  virtual std::expected<std::optional<std::string>, std::string> get(std::string_view id) = 0;
  // Stores the secret, replacing any earlier one, and says where it went.
  virtual std::expected<Kept, std::string> set(std::string_view id, std::string_view secret) = 0;
  // Deletes the id's secret; also success when nothing was stored.
  virtual std::expected<void, std::string> remove(std::string_view id) = 0;
  // The display name shown in texts.
  virtual std::string_view name() const = 0;
};

// Secrets in a map, lost at exit.
class MemoryStore final : public CredentialStore {
 public:
  std::expected<std::optional<std::string>, std::string> get(std::string_view id) override;
  std::expected<Kept, std::string> set(std::string_view id, std::string_view secret) override;
  std::expected<void, std::string> remove(std::string_view id) override;
  std::string_view name() const override { return "memory (not saved)"; }

 private:
  template <class Op>
  auto locked(Op op) -> decltype(op());

  std::mutex lock_;
  bool broken_ = false;  // an operation failed while holding the lock
  std::map<std::string, std::string, std::less<>> secrets_;
};

// Secrets in the system keychain, addressed afresh on every call as
// (KEYCHAIN_SERVICE, id) through the process's installed back end.
class KeychainStore final : public CredentialStore {
 public:
  std::expected<std::optional<std::string>, std::string> get(std::string_view id) override;
  std::expected<Kept, std::string> set(std::string_view id, std::string_view secret) override;
  std::expected<void, std::string> remove(std::string_view id) override;
  // "macOS Keychain" on macOS, "system keyring" on Linux.
  std::string_view name() const override;
};

// The system keychain with memory behind it. A secret the keychain refuses
// (a keyring with no default collection, or one whose unlock prompt was
// dismissed) is kept in memory until exit instead, with a log line giving
// the keychain's error: the sign-in works for this run. Reads look in
// memory first; a delete deletes in both; a secret the keychain takes
// again drops the copy in memory. Named as the keychain is.
class FallbackStore final : public CredentialStore {
 public:
  explicit FallbackStore(std::shared_ptr<CredentialStore> system) : system_(std::move(system)) {}
  std::expected<std::optional<std::string>, std::string> get(std::string_view id) override;
  std::expected<Kept, std::string> set(std::string_view id, std::string_view secret) override;
  std::expected<void, std::string> remove(std::string_view id) override;
  std::string_view name() const override { return system_->name(); }

 private:
  std::shared_ptr<CredentialStore> system_;
  MemoryStore memory_;
};

// Installs the keychain back end once per process and answers the recorded
// outcome: success or the back end's error text. Concurrent first callers
// wait for the one installation.
std::expected<void, std::string> install_keychain_backend();

// The store for one window run. Runs that must leave no trace (a screenshot
// or a pretended state) get a fresh memory store. Otherwise the keychain
// store, behind a FallbackStore, after the once-only installation; when
// that failed, the log gets
// "credential store unavailable ({}); sign-ins won't be remembered" and the
// run gets a fresh memory store.
std::shared_ptr<CredentialStore> choose_credential_store(bool leave_no_trace);

}  // namespace quell
