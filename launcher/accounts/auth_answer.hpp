// Reading the account service's answers (parsed JSON) into records. Kept
// apart from the HTTP calls of the account client, so it needs no libcurl.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "launcher/accounts/summary.hpp"
#include "launcher/json_record.hpp"

namespace quell {

inline constexpr std::string_view AUTH_UNEXPECTED =
    "The login server sent something unexpected. Please try again.";

// A failed account service call: the message shown to the user, and the
// HTTP status (0 when no usable answer came).
struct AuthError {
  std::string message;
  std::uint16_t status = 0;

  bool operator==(const AuthError&) const = default;
};

// A sign-in or a new account: the secret for later calls and the account.
struct Session {
  std::string token;  // never empty
  Summary account;    // with a non-empty id

  bool operator==(const Session&) const = default;
};

// The last member named `key` of an object answer (a key given twice counts
// once, with its last value); nullptr for anything else.
const json::Value* answer_member(const json::Value& answer, std::string_view key);

// The top-level string member `key` of an object answer; "" otherwise.
std::string answer_text(const json::Value& answer, std::string_view key);

// The answer's "account" as a Summary with its texts cut to what they may
// hold (fit_summary_texts), or the "unexpected" error, also for an id over
// MAX_ACCOUNT_ID bytes.
std::expected<Summary, AuthError> summary_from_response(const json::Value& answer);
// A sign-in answer: a non-empty "token" and an "account" with an id.
std::expected<Session, AuthError> parse_session(const json::Value& answer);

}  // namespace quell
