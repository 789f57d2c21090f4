/*
 * Keeps one secret per account id behind a common interface, in memory, in the system keychain, or
 * in both. choose_credential_store decides which, and is the usual way in: it runs the once-only
 * installation that KeychainStore depends on. Each keychain call first checks the recorded outcome
 * and fails if the installation hasn't finished or went wrong. FallbackStore tries the keychain
 * first when writing but memory first when reading, so a secret held only in memory hides an older
 * one in the keychain.
 */
#include "launcher/accounts/credential_store.hpp"

#include <fmt/format.h>

#include <atomic>
#include <exception>

#include "launcher/paths.hpp"
#include "launcher/platform/keychain.hpp"

namespace quell {
namespace {

constexpr std::string_view kBrokenLock =
    "the credential store's lock is broken: another thread failed while holding it";

// The process-wide outcome of installing the keychain back end. `error` is
// written before `done` is released, and read only after `done` is seen.
struct Installation {
  std::once_flag once;
  std::optional<std::string> error;
  std::atomic<bool> done{false};
};

Installation& installation() {
  // A local static is built on first use, and C++ makes that safe when several threads arrive
  // together.
  static Installation cell;
  return cell;
}

// The installed back end's outcome, without installing.
std::expected<void, std::string> backend_ready() {
  const auto& cell = installation();
  // The acquire pairs with the release store in install_keychain_backend, so a thread that sees
  // done also sees the finished error text.
  if (!cell.done.load(std::memory_order_acquire))
    return std::unexpected(std::string("no credential back end is installed"));
  if (cell.error) return std::unexpected(*cell.error);
  return {};
}

}  // namespace

// ---- MemoryStore ---------------------------------------------------------

template <class Op>
auto MemoryStore::locked(Op op) -> decltype(op()) {
  // The mutex isn't recursive: an op passed in must not call another method of the same store.
  std::lock_guard guard(lock_);
  if (broken_) return std::unexpected(std::string(kBrokenLock));
  try {
    return op();
  } catch (const std::exception&) {
    // An exception, such as running out of memory, may have interrupted a change to the map. The
    // flag is never reset, so every later call on this store fails with the same text.
    broken_ = true;
    return std::unexpected(std::string(kBrokenLock));
  }
}

std::expected<std::optional<std::string>, std::string> MemoryStore::get(std::string_view id) {
  return locked([&]() -> std::expected<std::optional<std::string>, std::string> {
    auto it = secrets_.find(id);
    // Nothing stored is a success holding an empty optional, which lets FallbackStore tell it from
    // a failure and go on to the keychain.
    if (it == secrets_.end()) return std::optional<std::string>{};
    // Returns a copy, since the entry may change once the lock is released.
    return std::optional<std::string>{it->second};
  });
}

std::expected<Kept, std::string> MemoryStore::set(std::string_view id, std::string_view secret) {
  return locked([&]() -> std::expected<Kept, std::string> {
    auto it = secrets_.find(id);
    if (it != secrets_.end())
      it->second.assign(secret);
    else
      secrets_.emplace(std::string(id), std::string(secret));
    return Kept::InStore;
  });
}

std::expected<void, std::string> MemoryStore::remove(std::string_view id) {
  return locked([&]() -> std::expected<void, std::string> {
    if (auto it = secrets_.find(id); it != secrets_.end()) secrets_.erase(it);
    return {};
  });
}

}  // namespace quell

namespace quell {

// ---- KeychainStore -------------------------------------------------------

std::expected<std::optional<std::string>, std::string> KeychainStore::get(std::string_view id) {
  if (auto ready = backend_ready(); !ready) return std::unexpected(ready.error());
  return platform::keychain_read(KEYCHAIN_SERVICE, id);
}

std::expected<Kept, std::string> KeychainStore::set(std::string_view id, std::string_view secret) {
  if (auto ready = backend_ready(); !ready) return std::unexpected(ready.error());
  if (auto written = platform::keychain_write(KEYCHAIN_SERVICE, id, secret); !written)
    return std::unexpected(written.error());
  return Kept::InStore;
}

std::expected<void, std::string> KeychainStore::remove(std::string_view id) {
  if (auto ready = backend_ready(); !ready) return ready;
  return platform::keychain_erase(KEYCHAIN_SERVICE, id);
}

std::string_view KeychainStore::name() const {
  return platform::keychain_display_name();
}

// ---- FallbackStore -------------------------------------------------------

std::expected<std::optional<std::string>, std::string> FallbackStore::get(std::string_view id) {
  auto kept = memory_.get(id);
  // Both a memory failure and a found secret end the search; only a clean "nothing stored" asks
  // the keychain.
  if (!kept || *kept) return kept;
  return system_->get(id);
}

std::expected<Kept, std::string> FallbackStore::set(std::string_view id, std::string_view secret) {
  auto stored = system_->set(id, secret);
  if (stored) {
    // A copy from an earlier refusal would hide the new secret.
    (void)memory_.remove(id);
    return stored;
  }
  // When memory fails too, the caller gets the keychain's error, not the one from memory.
  if (!memory_.set(id, secret)) return stored;
  log_line(fmt::format("credential store: the {} refused the secret of {} ({}); kept in memory "
                       "for this run",
                       system_->name(), id, stored.error()));
  return Kept::ForThisRun;
}

std::expected<void, std::string> FallbackStore::remove(std::string_view id) {
  // Both deletions run before either result is looked at, so a failure in memory doesn't leave the
  // keychain's copy untouched. If both fail, the error from memory is the one returned.
  auto forgotten = memory_.remove(id);
  auto erased = system_->remove(id);
  return forgotten ? erased : forgotten;
}

// ---- installation and choice ----------------------------------------------

std::expected<void, std::string> install_keychain_backend() {
  auto& cell = installation();
  // A returned connection error still uses up the once flag, so it stands for the rest of the
  // process and isn't retried.
  std::call_once(cell.once, [&] {
    if (auto connected = platform::keychain_connect(); !connected) cell.error = connected.error();
    // Set on failure as well: done means the attempt is over, and error tells how it went.
    cell.done.store(true, std::memory_order_release);
  });
  return backend_ready();
}

std::shared_ptr<CredentialStore> choose_credential_store(bool leave_no_trace) {
  // Returns before the installation, so such a run doesn't connect to the keychain.
  if (leave_no_trace) return std::make_shared<MemoryStore>();
  if (auto installed = install_keychain_backend(); !installed) {
    log_line(fmt::format("credential store unavailable ({}); sign-ins won't be remembered",
                         installed.error()));
    return std::make_shared<MemoryStore>();
  }
  // Each call builds a new store with its own empty memory, so secrets kept for this run are lost
  // with the store object.
  return std::make_shared<FallbackStore>(std::make_shared<KeychainStore>());
}

}  // namespace quell
