// A stand-in for the system keychain that refuses to store secrets, as a
// Secret Service with no default collection does (or a locked keyring
// whose unlock prompt was dismissed), while it still reads and deletes what
// it holds: a secret from an earlier run, say. Safe to call from any
// thread. Header only: the interface comes from the launcher's library.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/accounts/credential_store.hpp"

namespace quell::test {

class RefusingKeyring final : public CredentialStore {
 public:
  // The Secret Service's own answer when its default collection is missing.
  static constexpr std::string_view REFUSAL =
      "Object does not exist at path \u201c/org/freedesktop/secrets/collection/login\u201d";

  std::expected<std::optional<std::string>, std::string> get(std::string_view id) override {
    return held(id);
  }
  std::expected<Kept, std::string> set(std::string_view id, std::string_view secret) override {
    std::lock_guard guard(lock_);
    if (refusing_) return std::unexpected(std::string(REFUSAL));
    secrets_[std::string(id)] = secret;
    return Kept::InStore;
  }
  std::expected<void, std::string> remove(std::string_view id) override {
    std::lock_guard guard(lock_);
    if (auto it = secrets_.find(id); it != secrets_.end()) secrets_.erase(it);
    return {};
  }
  std::string_view name() const override { return "system keyring"; }

  // Whether set refuses (it does at first).
  void refuse(bool on) {
    std::lock_guard guard(lock_);
    refusing_ = on;
  }
  // Puts a secret in place as an earlier run would have.
  void hold(std::string_view id, std::string_view secret) {
    std::lock_guard guard(lock_);
    secrets_[std::string(id)] = secret;
  }
  std::optional<std::string> held(std::string_view id) const {
    std::lock_guard guard(lock_);
    auto it = secrets_.find(id);
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
  }

 private:
  mutable std::mutex lock_;
  bool refusing_ = true;
  std::map<std::string, std::string, std::less<>> secrets_;
};

}  // namespace quell::test
