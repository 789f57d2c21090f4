/*
 * Sends small JSON requests to the account service and turns each outcome into either a value or
 * an AuthError with a text for the user. The public calls go through post_json, which checks the
 * address, sends, parses and picks the message; the callers only shape the body and read the
 * result. Status 0 marks failures without an HTTP status, and log lines carry the path but not the
 * request body.
 */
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

// The service's own "error" text, whole, or the fixed message for the status.
std::string failure_text(const json::Value& answer, std::uint16_t status) {
  // An "error" that is missing or not a string falls through to the messages chosen by status.
  if (const auto* error = answer_member(answer, "error"))
    if (const auto* text = std::get_if<std::string>(&error->data)) return *text;
  if (status == 429) return "Too many attempts. Please wait a minute and try again.";
  if (status == 502 || status == 503 || status == 504)
    return "The login server is restarting. Please try again in a minute.";
  return fmt::format("The login server answered {}. Please try again.", status);
}

}  // namespace

std::optional<std::string> resolve_auth_url(const std::optional<std::string>& option,
                                            const Manifest* manifest) {
  std::optional<std::string> candidates[3];
  candidates[0] = option;
  // A value that isn't valid UTF-8 counts as unset, so the manifest can still supply the address.
  if (const char* env = std::getenv("QUELL_AUTH_URL"); env && tarn_shared::valid_utf8(env))
    candidates[1] = env;
  if (manifest) candidates[2] = manifest->auth_url;
  for (const auto& candidate : candidates) {
    if (!candidate) continue;
    // White space goes first, since a space after the last "/" would hide it from ends_with. An
    // option of " / " becomes "/", then "", and the loop moves on to the environment variable.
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
  // Passwords and tokens travel in these bodies: never in the clear to
  // another machine (plain http stays for a service on this one).
  if (http::in_clear_off_this_machine(url)) {
    log_line(fmt::format("auth {}: refused an address that is neither https nor loopback", path));
    return std::unexpected(AuthError{std::string(AUTH_NOT_SECURE), 0});
  }
  // With the replace handler, invalid UTF-8 in a body becomes U+FFFD; the default handler would
  // throw from dump.
  const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  auto response = http_.post_json(url, text, MAX_AUTH_ANSWER);
  if (!response) {
    log_line(fmt::format("auth {}: {}", path, response.error().text));
    return std::unexpected(AuthError{
        std::string(response.error().for_safety ? AUTH_REDIRECT_REFUSED : AUTH_UNREACHABLE), 0});
  }
  // Copied out now because the next line moves the response away.
  const std::uint16_t status = response->status;
  // An unreadable body becomes "" and a text that doesn't parse becomes null, so an HTML error
  // page with status 503 still reaches the fixed "restarting" message.
  const std::string answer_body = http::body_text(std::move(*response)).value_or(std::string());
  json::Value answer = json::parse(answer_body).value_or(json::Value{json::Null{}});
  // Only 200 is success: a 204 without an "error" text gives "The login server answered 204.
  // Please try again."
  if (status == 200) return answer;

  // The log keeps what the shown message leaves out of a long text.
  const std::string error = failure_text(answer, status);
  log_line(fmt::format("auth {}: {} {}", path, status,
                       tarn_shared::cut_text(error, MAX_AUTH_LOGGED_MESSAGE)));
  return std::unexpected(AuthError{tarn_shared::cut_text(error, MAX_AUTH_MESSAGE), status});
}

std::expected<Summary, AuthError> AuthClient::fetch_account(std::string_view token) {
  // The inner braces hold one key and value pair, which the JSON library builds into an object.
  auto answer = post_json("account", {{"token", std::string(token)}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  // A 200 answer can still fail here, with status 0, when its account doesn't read.
  return summary_from_response(*answer);
}

std::expected<void, AuthError> AuthClient::sign_out(std::string_view token) {
  auto answer = post_json("signout", {{"token", std::string(token)}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  return {};
}

}  // namespace quell
