// A small account service for tests and the local demo: the five endpoints
// of the launcher's account service ("signin", "create", "account",
// "launch", "signout") on a test HTTP server, over an in-memory table of
// accounts and tokens. Unknown or expired tokens get 401.
//
//   HttpServer server;
//   AccountService accounts(server, "/auth");
//   accounts.add_account("ada@example.org", "correct horse", "Ada");
//   AuthClient client(accounts.base_url());
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tests/support/http_server.hpp"

namespace quell::test {

class AccountService {
 public:
  // Mounts the endpoints as POST "{prefix}/signin" and so on. The service
  // must outlive the server's use of it.
  explicit AccountService(HttpServer& server, std::string prefix = "");
  AccountService(const AccountService&) = delete;
  AccountService& operator=(const AccountService&) = delete;

  // The address to give the launcher: the server's URL of the prefix.
  std::string base_url() const;

  // Adds an account that can sign in and answers its id. `profile` members
  // (combat, member, mode, ...) replace the defaults of a new character.
  std::string add_account(std::string email, std::string password, std::string name,
                          const nlohmann::ordered_json& profile = nlohmann::ordered_json::object());
  // Signs the account in as the service would and answers a fresh token.
  std::string issue_token(std::string_view email);
  // Every token of the account now counts as expired.
  void expire_tokens(std::string_view email);
  // The account's profile as the service sends it; null when unknown.
  nlohmann::ordered_json profile(std::string_view email) const;
  // Tokens that still work.
  std::size_t live_tokens() const;

 private:
  struct Account {
    std::string salt;
    std::string password_hash;
    nlohmann::ordered_json profile;
  };
  struct Token {
    std::string email;
    bool expired = false;
  };

  Reply sign_in(const nlohmann::json& body);
  Reply create(const nlohmann::json& body);
  Reply account(const nlohmann::json& body);
  Reply launch(const nlohmann::json& body);
  Reply sign_out(const nlohmann::json& body);
  // The live token's account, or nullptr.
  Account* session(const nlohmann::json& body);
  std::string new_token(const std::string& email);

  HttpServer& server_;
  std::string prefix_;
  mutable std::mutex lock_;
  std::map<std::string, Account> accounts_;  // by lower-case e-mail
  std::map<std::string, Token> tokens_;
  std::uint64_t next_id_ = 1;
};

}  // namespace quell::test
