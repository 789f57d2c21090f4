// Feeds arbitrary text to the readers of the account service's answers, as
// the account client does: the body is parsed (null when it is not JSON),
// then read by answer_text, summary_from_response and parse_session.
// Besides the sanitizers' checks: a refusal is the fixed "unexpected"
// message with no status; a session has a token and an account id; an
// account that reads, written out by summary_json and read back, is the
// same account.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "launcher/accounts/auth_answer.hpp"

using namespace quell;

namespace {

void check_refusal(const AuthError& error) {
  fuzz::check(error.message == AUTH_UNEXPECTED);
  fuzz::check(error.status == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const json::Value answer = json::parse(text).value_or(json::Value{json::Null{}});

  const std::string token = answer_text(answer, "token");
  const auto summary = summary_from_response(answer);
  const auto session = parse_session(answer);
  if (!summary) {
    check_refusal(summary.error());
    fuzz::check(!session.has_value());
  }
  if (!session) {
    check_refusal(session.error());
  } else {
    fuzz::check(!session->token.empty());
    fuzz::check(session->token == token);
    fuzz::check(!session->account.id.empty());
    fuzz::check(summary.has_value() && session->account == *summary);
  }
  if (!summary) return 0;

  nlohmann::ordered_json wrapped = nlohmann::ordered_json::object();
  wrapped["account"] = summary_json(*summary);
  const auto reparsed = json::parse(wrapped.dump());
  fuzz::check(reparsed.has_value());
  const auto back = summary_from_response(*reparsed);
  fuzz::check(back.has_value());
  fuzz::check(*back == *summary);
  return 0;
}
