// The client of the game's account service: small JSON POSTs for sign in,
// create account, refresh, launch tokens and sign out, and every message a
// failure shows. Used by the account jobs on their own threads.
//
// Tokens and passwords travel in request bodies only; they never reach the
// log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "launcher/accounts/auth_answer.hpp"
#include "launcher/accounts/summary.hpp"
#include "launcher/http.hpp"
#include "launcher/json_record.hpp"
#include "launcher/manifest.hpp"

namespace quell {

// Answer bodies are read up to this size; a longer one reads as empty.
inline constexpr std::uint64_t MAX_AUTH_ANSWER = 10 * 1024 * 1024;

// The longest "error" text of the service kept as a message, in
// characters; a longer one is cut, ending in "…". The message is shown in
// two rows at most (one on the status line, two in the sign-in screen's
// error line): 200 is about twice what two rows hold, so their own cut
// still decides what is seen.
inline constexpr std::size_t MAX_AUTH_MESSAGE = 200;
// The longest "error" text written to the log, in characters, cut the same
// way: a long explanation that the status line can't show is kept there
// whole, while an answer of up to MAX_AUTH_ANSWER can't make one line of
// more than this.
inline constexpr std::size_t MAX_AUTH_LOGGED_MESSAGE = 1024 * 1024;

inline constexpr std::string_view AUTH_UNREACHABLE =
    "Couldn't reach the Quellmoor login server. Check your internet connection and try again.";
// An address that would send the request in the clear to another machine.
inline constexpr std::string_view AUTH_NOT_SECURE =
    "The login server's address isn't secure (it must begin with https://), so nothing was "
    "sent to it.";
// The service redirected the request somewhere it may not go: from https to
// http, or from http on this machine to http on another.
inline constexpr std::string_view AUTH_REDIRECT_REFUSED =
    "The login server redirected the request to an address that isn't secure; it was stopped "
    "for safety and nothing was sent there.";

// The service's base address: the first of the --auth-url option, the
// environment variable QUELL_AUTH_URL and the manifest's auth_url that is
// not empty once trimmed of white space and of every trailing "/".
std::optional<std::string> resolve_auth_url(const std::optional<std::string>& option,
                                            const Manifest* manifest);

class AuthClient {
 public:
  // `base` is kept with every trailing "/" removed.
  explicit AuthClient(std::string_view base);

  const std::string& base() const { return base_; }

  // POSTs the compact JSON of `body` (keys in byte order) to "{base}/{path}".
  // Status 200 answers the body's JSON value (null when it is not JSON);
  // anything else fails with the service's "error" text (cut to
  // MAX_AUTH_MESSAGE characters; the log line "auth {path}: {status} {text}"
  // has it up to MAX_AUTH_LOGGED_MESSAGE) or a fixed message.
  std::expected<json::Value, AuthError> post_json(std::string_view path,
                                                  const nlohmann::json& body);

  // The current account profile ("account").
  std::expected<Summary, AuthError> fetch_account(std::string_view token);
  // Ends the token's session ("signout"); the answer's body is ignored.
  std::expected<void, AuthError> sign_out(std::string_view token);

 private:
  std::string base_;
  http::Client http_;
};

}  // namespace quell
