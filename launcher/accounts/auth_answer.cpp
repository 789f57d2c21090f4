/*
 * Reads answers in layers: one lookup finds a member, and the readers for texts, accounts and
 * sessions build on it. A missing or wrongly typed token becomes "", and a refused account becomes
 * the one fixed error with status 0. Nothing here does any I/O.
 */
#include "launcher/accounts/auth_answer.hpp"

namespace quell {
namespace {

AuthError unexpected_answer() {
  return AuthError{std::string(AUTH_UNEXPECTED), 0};
}

}  // namespace

const json::Value* answer_member(const json::Value& answer, std::string_view key) {
  const auto* members = std::get_if<json::Members>(&answer.data);
  if (!members) return nullptr;
  const json::Value* found = nullptr;
  // No early exit, so the last duplicate wins, as with Duplicates::LastWins below. The result
  // points into the answer and must not outlive it.
  for (const auto& [name, item] : *members)
    if (name == key) found = &item;
  return found;
}

std::string answer_text(const json::Value& answer, std::string_view key) {
  if (const auto* value = answer_member(answer, key))
    if (const auto* text = std::get_if<std::string>(&value->data)) return *text;
  return {};
}

std::expected<Summary, AuthError> summary_from_response(const json::Value& answer) {
  const json::Value null{json::Null{}};
  const json::Value* account = answer_member(answer, "account");
  Summary summary;
  if (!json::read_value(account ? *account : null, summary, json::Duplicates::LastWins) ||
      !fit_summary_texts(summary))
    return std::unexpected(unexpected_answer());
  return summary;
}

std::expected<Session, AuthError> parse_session(const json::Value& answer) {
  std::string token = answer_text(answer, "token");
  auto account = summary_from_response(answer);
  if (!account) return std::unexpected(std::move(account.error()));
  // One empty check covers a token that is missing, not a string, or "".
  if (token.empty() || account->id.empty()) return std::unexpected(unexpected_answer());
  return Session{std::move(token), std::move(*account)};
}

}  // namespace quell
