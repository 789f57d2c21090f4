#include "launcher/accounts/auth_client.hpp"

#include <fmt/format.h>
#include <cstdlib>

#include "launcher/paths.hpp"
#include "tarn_shared/text.hpp"

namespace quell {
namespace {

std::string_view without_trailing_slashes(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  return text;
}

http::Config auth_config() {
  http::Config config;
  config.connect_timeout = std::chrono::seconds(10);
  config.total_timeout = std::chrono::seconds(30);
  return http::with_user_agent(config);
}

// The last member named `key` of an object (a key given twice counts once,
// with its last value); nullptr for anything else.
const json::Value* member(const json::Value& value, std::string_view key) {
  const auto* members = std::get_if<json::Members>(&value.data);
  if (!members) return nullptr;
  const json::Value* found = nullptr;
  for (const auto& [name, item] : *members)
    if (name == key) found = &item;
  return found;
}

std::string failure_message(const json::Value& answer, std::uint16_t status) {
  if (const auto* error = member(answer, "error"))
    if (const auto* text = std::get_if<std::string>(&error->data)) return *text;
  if (status == 429) return "Too many attempts. Please wait a minute and try again.";
  if (status == 502 || status == 503 || status == 504)
    return "The login server is restarting. Please try again in a minute.";
  return fmt::format("The login server answered {}. Please try again.", status);
}

AuthError unexpected_answer() {
  return AuthError{std::string(AUTH_UNEXPECTED), 0};
}

}  // namespace

std::optional<std::string> resolve_auth_url(const std::optional<std::string>& option,
                                            const Manifest* manifest) {
  std::optional<std::string> candidates[3];
  candidates[0] = option;
  if (const char* env = std::getenv("QUELL_AUTH_URL"); env && tarn_shared::valid_utf8(env))
    candidates[1] = env;
  if (manifest) candidates[2] = manifest->auth_url;
  for (const auto& candidate : candidates) {
    if (!candidate) continue;
    const auto address = without_trailing_slashes(tarn_shared::trim_white_space(*candidate));
    if (!address.empty()) return std::string(address);
  }
  return std::nullopt;
}

AuthClient::AuthClient(std::string_view base)
    : base_(without_trailing_slashes(base)), http_(auth_config()) {}

std::expected<json::Value, AuthError> AuthClient::post_json(std::string_view path,
                                                            const nlohmann::json& body) {
  const std::string url = fmt::format("{}/{}", base_, path);
  const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  auto response = http_.post_json(url, text, MAX_AUTH_ANSWER);
  if (!response) {
    log_line(fmt::format("auth {}: {}", path, response.error()));
    return std::unexpected(AuthError{std::string(AUTH_UNREACHABLE), 0});
  }
  const std::uint16_t status = response->status;
  const std::string answer_body = http::body_text(std::move(*response)).value_or(std::string());
  json::Value answer = json::parse(answer_body).value_or(json::Value{json::Null{}});
  if (status == 200) return answer;

  std::string message = failure_message(answer, status);
  log_line(fmt::format("auth {}: {} {}", path, status, message));
  return std::unexpected(AuthError{std::move(message), status});
}

std::expected<Summary, AuthError> AuthClient::fetch_account(std::string_view token) {
  auto answer = post_json("account", {{"token", std::string(token)}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  return summary_from_response(*answer);
}

std::expected<void, AuthError> AuthClient::sign_out(std::string_view token) {
  auto answer = post_json("signout", {{"token", std::string(token)}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  return {};
}

std::string answer_text(const json::Value& answer, std::string_view key) {
  if (const auto* value = member(answer, key))
    if (const auto* text = std::get_if<std::string>(&value->data)) return *text;
  return {};
}

std::expected<Summary, AuthError> summary_from_response(const json::Value& answer) {
  static const json::Value null{json::Null{}};
  const json::Value* account = member(answer, "account");
  Summary summary;
  if (!json::read_value(account ? *account : null, summary, json::Duplicates::LastWins))
    return std::unexpected(unexpected_answer());
  return summary;
}

std::expected<Session, AuthError> parse_session(const json::Value& answer) {
  std::string token = answer_text(answer, "token");
  auto account = summary_from_response(answer);
  if (!account) return std::unexpected(std::move(account.error()));
  if (token.empty() || account->id.empty()) return std::unexpected(unexpected_answer());
  return Session{std::move(token), std::move(*account)};
}

}  // namespace quell
