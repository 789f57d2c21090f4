/*
 * Plays an account server from memory: a POST body is parsed as JSON, must be an object, and goes
 * under one mutex to the endpoint's handler, which answers with a Reply. Accounts are keyed by
 * lower-case e-mail and tokens refer to them by that same key. Signing in or creating an account
 * issues a token, which the other three endpoints resolve through session. The handlers, session
 * and new_token expect the lock to be held already, since a std::mutex can't be taken twice by one
 * thread; the public methods that touch the tables take it themselves.
 */
#include "tests/support/account_service.hpp"
#include "tarn_shared/text.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <functional>

namespace quell::test {
namespace {

using Json = nlohmann::ordered_json;

// Writes the high half of each byte first: 0xA7 gives index 10, 'a', and then '7'.
std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// The result has two characters per byte, so 16 bytes give 32 characters.
std::string random_hex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes));
  return hex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

// The salt goes in front, as its hexadecimal text. Storing and checking a password both come
// through here, so a change of order or digest applies to both sides.
std::string password_hash(const std::string& salt, const std::string& password) {
  const std::string input = salt + password;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(input.data(), input.size(), digest, &size, EVP_sha256(), nullptr);
  return hex(digest, size);
}

// CRYPTO_memcmp takes a time that does not depend on where the texts differ. It reads the same
// length from both, so the sizes must be compared first.
bool same_text(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The string member `key` of a request, or nothing.
std::optional<std::string> text_member(const nlohmann::json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  auto it = body.find(key);
  // A member of another type counts as missing: {"email": 5} gives nothing for "email".
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The launcher's create-account form asks for at least this many
// characters; the service holds new passwords to the same rule.
constexpr std::size_t MIN_PASSWORD_CHARACTERS = 6;

// Characters (code points) of UTF-8 text: every byte that does not continue
// a character. A parsed JSON string is well-formed UTF-8.
std::size_t characters(std::string_view text) {
  // Continuation bytes have the top bits 10. For "\xC3\xA9" the mask gives 0xC0 and then 0x80, so
  // the two bytes count as one character.
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

Reply error_reply(int status, std::string_view message) {
  return Reply::json(status, Json{{"error", message}}.dump());
}

Reply bad_request() {
  return error_reply(400, "The request was not understood.");
}
Reply expired() {
  return error_reply(401, "Your session has expired. Please sign in again.");
}

Json new_profile(std::uint64_t id, const std::string& email, const std::string& name) {
  return Json{{"id", "acct-" + std::to_string(id)},
              {"name", name},
              {"email", email},
              {"combat", 3},
              {"total_level", 32},
              {"member", false},
              {"member_until", 0},
              {"mode", "survivor"},
              {"mode_name", "Survivor"},
              {"last_world", 0},
              {"online_world", 0},
              {"fresh", true},
              {"banned", nullptr}};
}

}  // namespace

AccountService::AccountService(HttpServer& server, std::string prefix)
    : server_(server), prefix_(std::move(prefix)) {
  // Handlers share one signature, so a new endpoint needs only a method and a row here.
  const std::pair<const char*, Reply (AccountService::*)(const nlohmann::json&)> endpoints[] = {
      {"/signin", &AccountService::sign_in},
      {"/create", &AccountService::create},
      {"/account", &AccountService::account},
      {"/launch", &AccountService::launch},
      {"/signout", &AccountService::sign_out}};
  for (const auto& [path, handler] : endpoints) {
    server_.route("POST", prefix_ + path, [this, handler](const RecordedRequest& request) {
      // With exceptions off, malformed JSON parses to a discarded value. That is not an object, so
      // it gets the same 400 as a body holding an array or a number.
      const auto body = nlohmann::json::parse(request.body, nullptr, /*allow_exceptions=*/false);
      if (!body.is_object()) return bad_request();
      std::lock_guard guard(lock_);
      return std::invoke(handler, this, body);
    });
  }
}

std::string AccountService::base_url() const {
  return server_.url(prefix_);
}

std::string AccountService::add_account(std::string email, std::string password, std::string name,
                                        const Json& profile) {
  std::lock_guard guard(lock_);
  Account account;
  account.salt = random_hex(16);
  account.password_hash = password_hash(account.salt, password);
  account.profile = new_profile(next_id_++, email, name);
  // Runs after the defaults are in place so that the caller's members win. The id is read back
  // afterwards because `profile` may replace it too; it must then still be a string.
  for (const auto& [key, value] : profile.items()) account.profile[key] = value;
  std::string id = account.profile["id"].get<std::string>();
  // The key comes from the `email` argument, even if `profile` replaces the "email" member. An
  // account already under that key is overwritten, whereas create answers 409.
  accounts_[tarn_shared::ascii_lower(email)] = std::move(account);
  return id;
}

// The account is not looked up: a token for an unknown e-mail is issued, but session finds no
// account for it.
std::string AccountService::issue_token(std::string_view email) {
  std::lock_guard guard(lock_);
  return new_token(tarn_shared::ascii_lower(email));
}

// Tokens are marked and stay in the table; session and live_tokens both skip marked ones.
void AccountService::expire_tokens(std::string_view email) {
  std::lock_guard guard(lock_);
  for (auto& [token, entry] : tokens_)
    if (entry.email == tarn_shared::ascii_lower(email)) entry.expired = true;
}

Json AccountService::profile(std::string_view email) const {
  std::lock_guard guard(lock_);
  auto it = accounts_.find(tarn_shared::ascii_lower(email));
  return it == accounts_.end() ? Json() : it->second.profile;
}

std::size_t AccountService::live_tokens() const {
  std::lock_guard guard(lock_);
  return static_cast<std::size_t>(std::count_if(tokens_.begin(), tokens_.end(),
                                                [](const auto& t) { return !t.second.expired; }));
}

// `email` must already be in lower case, because session looks it up in accounts_ as it stands.
std::string AccountService::new_token(const std::string& email) {
  std::string token = random_hex(24);
  tokens_[token] = Token{email, false};
  return token;
}

// Missing, unknown and expired tokens all give nullptr, as does a token without an account. The
// result points into accounts_, so use it only while the lock is held.
AccountService::Account* AccountService::session(const nlohmann::json& body) {
  const auto token = text_member(body, "token");
  if (!token) return nullptr;
  auto it = tokens_.find(*token);
  if (it == tokens_.end() || it->second.expired) return nullptr;
  auto account = accounts_.find(it->second.email);
  return account == accounts_.end() ? nullptr : &account->second;
}

Reply AccountService::sign_in(const nlohmann::json& body) {
  const auto email = text_member(body, "email");
  const auto password = text_member(body, "password");
  // The device must be present as a string, but its value is not used.
  if (!email || !password || !text_member(body, "device")) return bad_request();
  auto it = accounts_.find(tarn_shared::ascii_lower(*email));
  // An unknown e-mail and a wrong password get the same answer. The end test must come first,
  // since the second half dereferences the iterator.
  if (it == accounts_.end() ||
      !same_text(password_hash(it->second.salt, *password), it->second.password_hash))
    return error_reply(401, "Wrong e-mail address or password.");
  return Reply::json(200,
                     Json{{"token", new_token(it->first)}, {"account", it->second.profile}}.dump());
}

Reply AccountService::create(const nlohmann::json& body) {
  const auto email = text_member(body, "email");
  const auto name = text_member(body, "name");
  const auto password = text_member(body, "password");
  if (!email || !name || !password || !text_member(body, "device")) return bad_request();
  if (email->find('@') == std::string::npos)
    return error_reply(400, "That e-mail address looks wrong.");
  if (name->empty()) return error_reply(400, "Choose a name for your character.");
  // Counts characters, not bytes: three two-byte letters fill six bytes but are still too short.
  if (characters(*password) < MIN_PASSWORD_CHARACTERS)
    return error_reply(400, "Choose a password of at least 6 characters.");
  if (accounts_.contains(tarn_shared::ascii_lower(*email)))
    return error_reply(409, "An account with this e-mail address already exists.");

  // All checks are done by now, so a refused request uses up no id and leaves no entry.
  Account account;
  account.salt = random_hex(16);
  account.password_hash = password_hash(account.salt, *password);
  account.profile = new_profile(next_id_++, *email, *name);
  // `account` is moved from here, so the reply reads the profile through the stored copy.
  auto& stored = accounts_[tarn_shared::ascii_lower(*email)] = std::move(account);
  return Reply::json(
      200, Json{{"token", new_token(tarn_shared::ascii_lower(*email))}, {"account", stored.profile}}
               .dump());
}

Reply AccountService::account(const nlohmann::json& body) {
  Account* account = session(body);
  if (!account) return expired();
  return Reply::json(200, Json{{"account", account->profile}}.dump());
}

Reply AccountService::launch(const nlohmann::json& body) {
  Account* account = session(body);
  if (!account) return expired();
  auto world = body.find("world");
  // The type test comes before the conversion and turns away -1, 1.5 and "1". 65535 is accepted,
  // 65536 is not.
  if (world == body.end() || !world->is_number_unsigned() || world->get<std::uint64_t>() > 65535)
    return bad_request();
  // Changes the stored profile, so later replies show it too. The two tokens below are not entered
  // in tokens_ and can't be used as session tokens.
  account->profile["last_world"] = world->get<std::uint64_t>();
  account->profile["fresh"] = false;
  return Reply::json(200, Json{{"launch_token", random_hex(24)},
                               {"resume_token", random_hex(24)},
                               {"account", account->profile}}
                              .dump());
}

Reply AccountService::sign_out(const nlohmann::json& body) {
  // A session implies that "token" is a string member, so the optional dereferenced below holds a
  // value.
  if (!session(body)) return expired();
  tokens_.erase(*text_member(body, "token"));
  return Reply::json(200, "{}");
}

}  // namespace quell::test
