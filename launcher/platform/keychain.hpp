// The system's store of secrets, reduced to what the launcher needs:
// generic passwords addressed by a service name and an account name.
//
// macOS: the Keychain through the Security framework.
// Linux: the desktop Secret Service through libsecret, with the same
// service and account as item attributes.
//
// Error texts are the back end's own descriptions, passed on unchanged.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quell::platform {

// Connects to the back end once for the process (the Security framework
// needs nothing; the Secret Service must answer on the session bus).
// Called once, by the credential store's once-only installation.
std::expected<void, std::string> keychain_connect();

// The stored secret; none when no item exists.
std::expected<std::optional<std::string>, std::string> keychain_read(std::string_view service,
                                                                     std::string_view account);
// Creates the item or replaces its secret.
std::expected<void, std::string> keychain_write(std::string_view service, std::string_view account,
                                                std::string_view secret);
// Deletes the item; a missing item is success.
std::expected<void, std::string> keychain_erase(std::string_view service, std::string_view account);

// How texts name this back end: "macOS Keychain" or "system keyring".
const char* keychain_display_name();

}  // namespace quell::platform
