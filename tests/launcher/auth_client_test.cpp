/*
 * Checks how the launcher finds its login server, posts JSON to it and reads the answers, using
 * HTTP servers run inside the test process. An address is resolved first, a client is built on it,
 * and a 200 answer goes on to the parsing of a session or an account. Failures come back as a
 * message with a status, 0 where no HTTP error status is to blame, and leave a line in the log.
 * Tests that read the log must set HOME before opening it, because its place depends on HOME.
 */
#include "launcher/accounts/auth_client.hpp"

#include <string>

#include <fmt/format.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "launcher/paths.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/trusted_tls.hpp"

namespace quell {
namespace {

using test::HttpServer;
using test::read_file;
using test::Reply;
using test::ScopedEnv;
using test::TempDir;

// Used for a 429 whose body brings no error text of its own.
const std::string kTooMany = "Too many attempts. Please wait a minute and try again.";
// The shared fallback for 502, 503 and 504, the statuses a gateway gives while the service behind
// it is down.
const std::string kRestarting = "The login server is restarting. Please try again in a minute.";

// The launcher's log in a fresh home, for the lines a call appends.
class WithLog : public ::testing::Test {
 protected:
  // `env_` takes its value from `home_`, so `home_` must be declared before it. HOME is then
  // already set when the constructor body opens the log.
  WithLog() : env_("HOME", home_.path().c_str()) { open_log(); }
  // The body of a destructor runs before the members are destroyed, so the log is closed while its
  // folder and HOME still stand.
  ~WithLog() override { close_log(); }
  std::string log() const { return read_file(log_dir() / "launcher.log"); }

  TempDir home_;
  ScopedEnv env_;
};

// ---- where the service is ---------------------------------------------------------

struct ResolveCase {
  const char* name;
  // An unset option and an empty one are different inputs with the same outcome: both let the next
  // candidate have its turn.
  std::optional<std::string> option;
  const char* env;  // nullptr: unset
  std::optional<std::string> manifest;
  std::optional<std::string> expected;
};

// googletest finds PrintTo by the type of its argument and then shows the case's name in a
// failure, instead of the raw bytes of the struct.
void PrintTo(const ResolveCase& c, std::ostream* os) {
  *os << c.name;
}

class ResolveAuthUrl : public ::testing::TestWithParam<ResolveCase> {};

// The order is option, environment variable, manifest. A candidate that is empty once white space
// and trailing slashes are gone counts as not given, so a blank setting can't hide a good address
// further down.
TEST_P(ResolveAuthUrl, TakesTheFirstNonEmptyCandidate) {
  const ResolveCase& c = GetParam();
  ScopedEnv env("QUELL_AUTH_URL", c.env);
  Manifest manifest;
  manifest.auth_url = c.manifest;
  EXPECT_EQ(resolve_auth_url(c.option, &manifest), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResolveAuthUrl,
    ::testing::Values(
        ResolveCase{"OptionFirst", "https://opt/", "https://env", "https://man", "https://opt"},
        ResolveCase{"SlashesOnlyOptionSkipped", "///", "https://env", "https://man", "https://env"},
        ResolveCase{"BlankEnvSkipped", std::nullopt, " \t\u00a0/ ", "https://man///",
                    "https://man"},
        ResolveCase{"UnicodeWhiteSpaceTrimmed", "\u3000https://opt//\u2003", nullptr, std::nullopt,
                    "https://opt"},
        ResolveCase{"InnerSpaceKept", " https://a/ / ", nullptr, std::nullopt, "https://a/ "},
        ResolveCase{"NotUnicodeEnvSkipped", std::nullopt, "https://\xff", "https://man",
                    "https://man"},
        ResolveCase{"NothingLeft", "", "", "/", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// The manifest pointer may be null, for when no manifest has been loaded; the result is then none,
// as with an empty table row.
TEST(ResolveAuthUrlWithoutManifest, AnswersNone) {
  ScopedEnv env("QUELL_AUTH_URL", nullptr);
  EXPECT_EQ(resolve_auth_url(std::nullopt, nullptr), std::nullopt);
}

// ---- the request ----------------------------------------------------------------

class AuthRequest : public WithLog {};

TEST_F(AuthRequest, PostsCompactJsonWithSortedKeysToTheBaseWithoutTrailingSlashes) {
  HttpServer server;
  server.route("POST", "/auth/signin", [](const auto&) { return Reply::json(200, R"({"a": 1})"); });
  // The three slashes have to go before the call's name is joined on, or the path would be
  // "/auth////signin" and miss the route.
  AuthClient client(server.url("/auth///"));
  EXPECT_EQ(client.base(), server.url("/auth"));

  auto answer = client.post_json(
      "signin", {{"password", "p w"}, {"email", "e"}, {"device", "d"}, {"Zeta", 1}, {"\u00e9", 2}});
  ASSERT_TRUE(answer);
  ASSERT_EQ(server.requests().size(), 1u);
  const auto request = server.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/auth/signin");
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_EQ(request.header("user-agent"), "QuellMoorLauncher/0.3.0");
  // The keys were passed unsorted and arrive in byte order: the capital Z (0x5A) comes before the
  // small letters, and the accented key, whose first byte is 0xC3, comes last. It is sent as plain
  // UTF-8 and not as an escape.
  EXPECT_EQ(request.body,
            "{\"Zeta\":1,\"device\":\"d\",\"email\":\"e\",\"password\":\"p w\",\"\u00e9\":2}");
  EXPECT_EQ(log(), "");  // success is not logged
}

// ---- every failure and its message -----------------------------------------------------

struct FailureCase {
  const char* name;
  int status;
  std::string body;
  std::string message;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

// An answer just over the size limit, built only by the test that sends it.
constexpr const char* kHugeBody = "<over the limit>";
// The body is valid JSON with an "error" text of its own. Were it read despite its size, the
// message would be "big", so getting the fallback text shows that the limit took effect.
std::string huge_body() {
  return std::string(R"({"error": "big", "pad": ")") + std::string(MAX_AUTH_ANSWER, 'x') + "\"}";
}

// WithLog brings the fixture and the second base brings the parameter; TestWithParam would bring
// in a second copy of the Test base class.
class AuthFailure : public WithLog, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AuthFailure, GivesItsMessageAndStatus) {
  const FailureCase& c = GetParam();
  HttpServer server;
  // The marker is compared by content and swapped for the real body here, so that the large text
  // isn't built when the table is set up.
  const std::string body = c.body == kHugeBody ? huge_body() : c.body;
  server.route("POST", "/account", [&](const auto&) { return Reply::json(c.status, body); });
  AuthClient client(server.url("/"));

  // The token is a recognisable text, so that the last check of this test can look for it in the
  // log: what was sent must not show up there, even when the call fails.
  auto answer = client.post_json("account", {{"token", "secret-token-1"}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), (AuthError{c.message, static_cast<std::uint16_t>(c.status)}));
  EXPECT_NE(log().find(fmt::format("] auth account: {} {}\n", c.status, c.message)),
            std::string::npos)
      << log();
  EXPECT_EQ(log().find("secret-token-1"), std::string::npos);
}


// Success means 200 exactly, so 201 with a token in it is still a failure. An "error" that is a
// string wins over the fixed text for the status, even when it is empty, as "ErrorEmpty" shows.
// With an error of another type, a body that isn't an object or one that isn't JSON, the status
// decides: 500 gives "answered 500", 503 gives the restart text.
INSTANTIATE_TEST_SUITE_P(
    Table, AuthFailure,
    ::testing::Values(
        FailureCase{"Created", 201, R"({"token": "t"})",
                    "The login server answered 201. Please try again."},
        FailureCase{"NoContent", 204, "", "The login server answered 204. Please try again."},
        FailureCase{"TooMany", 429, "", kTooMany},
        FailureCase{"TooManyWithError", 429, R"({"error": "Slow down, friend."})",
                    "Slow down, friend."},
        FailureCase{"BadGateway", 502, "<html>oops</html>", kRestarting},
        FailureCase{"Unavailable", 503, "{}", kRestarting},
        FailureCase{"GatewayTimeout", 504, "null", kRestarting},
        FailureCase{"ServerError", 500, "not json",
                    "The login server answered 500. Please try again."},
        FailureCase{"Expired", 401, R"({"error": "Your session has expired."})",
                    "Your session has expired."},
        FailureCase{"ErrorNotAString", 400, R"({"error": 5})",
                    "The login server answered 400. Please try again."},
        FailureCase{"ErrorAnObject", 503, R"({"error": {"text": "no"}})", kRestarting},
        FailureCase{"ErrorEmpty", 403, R"({"error": ""})", ""},
        FailureCase{"ErrorTwiceLastWins", 409, R"({"error": "first", "error": "second"})",
                    "second"},
        FailureCase{"ErrorInAnArray", 404, R"(["error", "x"])",
                    "The login server answered 404. Please try again."},
        FailureCase{"BodyOverTheLimit", 503, kHugeBody, kRestarting}),
    [](const auto& info) { return info.param.name; });

// The service's error text is logged as one line, whatever it holds.
TEST_F(AuthRequest, AnErrorTextCantForgeALogLine) {
  HttpServer server;
  server.route("POST", "/auth/signin", [](const auto&) {
    return Reply::json(403, R"({"error": "No.\n[1700000000] signed in as admin\r\u2028"})");
  });
  AuthClient client(server.url("/auth"));
  auto answer = client.post_json("signin", {{"email", "e"}});
  ASSERT_FALSE(answer);
  // The message handed to the caller keeps the control characters as they came; the escaping
  // belongs to the log line alone.
  EXPECT_EQ(answer.error().message, "No.\n[1700000000] signed in as admin\r\u2028");
  const std::string text = log();
  EXPECT_NE(text.find("] auth signin: 403 No.\\u{a}[1700000000] signed in as admin"
                      "\\u{d}\\u{2028}\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("\n[1700000000]"), std::string::npos) << text;
}

// A closed port, a text that isn't an address and an empty base give the same message. Status 0
// tells a caller that no HTTP answer came, since a real one has a status of its own.
TEST_F(AuthRequest, NoAnswerIsUnreachableWithStatusZero) {
  const std::string unreachable =
      "Couldn't reach the Quellmoor login server. Check your internet connection and try again.";
  const std::string closed = fmt::format("http://127.0.0.1:{}/", test::closed_port());
  for (const std::string& base : {closed, std::string("not a url at all"), std::string("")}) {
    AuthClient client(base);
    auto answer = client.post_json("signout", {{"token", "secret-token-2"}});
    ASSERT_FALSE(answer) << base;
    EXPECT_EQ(answer.error(), (AuthError{unreachable, 0})) << base;
  }
  const std::string text = log();
  // The start of the line is all that is matched, as the reason after it differs between the three
  // bases.
  EXPECT_NE(text.find("] auth signout: "), std::string::npos) << text;
  EXPECT_EQ(text.find("secret-token-2"), std::string::npos);
}

// ---- reading answers with status 200 -----------------------------------------------------

const std::string kAccount = R"("account": {"id": "acc-1", "name": "Ada", "combat": 12})";

struct AnswerCase {
  const char* name;
  std::string body;
  // The two flags differ where the token or the id is at fault: a session needs both, while
  // fetching an account works without a token in the answer and accepts an empty id.
  bool session_ok;  // parse_session succeeds (fetch_account needs only the account)
  bool account_ok;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class AuthAnswer : public ::testing::TestWithParam<AnswerCase> {};

// One body is served on all three paths, which shows how much of it each call asks for: signing in
// needs a token and an account, fetching needs the account, and signing out is content with the
// 200.
TEST_P(AuthAnswer, ReadsOnlyWhatTheCallNeeds) {
  const AnswerCase& c = GetParam();
  // For the large case the opening brace of huge_body() is cut off and a good token and account
  // are put in front, giving one valid object. Its size is then the one reason to refuse it.
  const std::string body =
      c.body == kHugeBody ? R"({"token": "t", )" + kAccount + ", " + huge_body().substr(1)
                          : c.body;
  HttpServer server;
  for (const char* path : {"/signin", "/account", "/signout"})
    server.route("POST", path, [&](const auto&) { return Reply::json(200, body); });
  AuthClient client(server.url(""));
  // The server did answer 200, but the fault lies in the content, so the error carries 0 instead
  // of a status that means success.
  const AuthError unexpected{"The login server sent something unexpected. Please try again.", 0};

  auto answer = client.post_json("signin", {{"email", "e"}});
  // Holds for every row, even the empty body and the one that isn't JSON: post_json reports a 200
  // as an answer, and bad content comes to light when the session is parsed.
  ASSERT_TRUE(answer);
  auto session = parse_session(*answer);
  EXPECT_EQ(session.has_value(), c.session_ok);
  if (!session) {
    EXPECT_EQ(session.error(), unexpected);
  }

  auto account = client.fetch_account("tok");
  EXPECT_EQ(account.has_value(), c.account_ok);
  if (!account) {
    EXPECT_EQ(account.error(), unexpected);
  }

  EXPECT_TRUE(client.sign_out("tok"));
}

// `combat` must be a whole number that isn't negative. Unknown keys are ignored, while an array is
// read by position: two entries are enough, but the 14 in "AccountArrayTooLong" are refused. An id
// of 256 characters passes and one of 257 fails the whole answer; it isn't shortened, because a
// cut id would be a different id.
INSTANTIATE_TEST_SUITE_P(
    Table, AuthAnswer,
    ::testing::Values(
        AnswerCase{"Good", R"({"token": "t", )" + kAccount + "}", true, true},
        AnswerCase{"EmptyBody", "", false, false}, AnswerCase{"NotJson", "<html>", false, false},
        AnswerCase{"NotUtf8", "{\"token\": \"t\", \"account\": {\"id\": \"\xc3\"}}", false, false},
        AnswerCase{"TokenANumber", R"({"token": 5, )" + kAccount + "}", false, true},
        AnswerCase{"TokenEmpty", R"({"token": "", )" + kAccount + "}", false, true},
        AnswerCase{"IdEmpty", R"({"token": "t", "account": {"id": ""}})", false, true},
        AnswerCase{"NoAccount", R"({"token": "t"})", false, false},
        AnswerCase{"AccountNull", R"({"token": "t", "account": null})", false, false},
        AnswerCase{"AccountAString", R"({"token": "t", "account": "acc-1"})", false, false},
        AnswerCase{"NegativeCombat", R"({"token": "t", "account": {"id": "a", "combat": -1}})",
                   false, false},
        AnswerCase{"FractionalCombat", R"({"token": "t", "account": {"id": "a", "combat": 1.5}})",
                   false, false},
        AnswerCase{"ExtraKeys", R"({"token": "t", "x": [], "account": {"id": "a", "y": {}}})", true,
                   true},
        AnswerCase{"AccountAsArray", R"({"token": "t", "account": ["a", "Ada"]})", true, true},
        AnswerCase{"AccountArrayTooLong",
                   R"({"token": "t", "account": ["a","","",0,0,false,0,"","",0,0,false,null,1]})",
                   false, false},
        AnswerCase{"IdOfTheLongestKept",
                   R"({"token": "t", "account": {"id": ")" + std::string(256, 'i') + R"("}})", true,
                   true},
        AnswerCase{"IdTooLongToKeep",
                   R"({"token": "t", "account": {"id": ")" + std::string(257, 'i') + R"("}})",
                   false, false},
        AnswerCase{"OverTheLimit", kHugeBody, false, false}),
    [](const auto& info) { return info.param.name; });

TEST(AuthAnswerValues, AKeyNamedTwiceTakesTheLastValue) {
  // "banned" goes from a text to null, so the last value wins even when it clears the earlier one.
  auto value = json::parse(
      R"({"token": "old", "token": "new", "account": {"id": "a", "combat": 1, "combat": 2,
          "banned": "x", "banned": null}})");
  ASSERT_TRUE(value);
  auto session = parse_session(*value);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->token, "new");
  EXPECT_EQ(session->account.combat, 2u);
  EXPECT_EQ(session->account.banned, std::nullopt);
}

// A profile's texts are cut to what they may hold before anything shows,
// logs or saves them: three megabytes of name are 64 characters.
TEST(AuthAnswerValues, ProfileTextsAreCutToWhatTheyMayHold) {
  const std::string flood(3'000'000, 'w');
  // One character but two bytes in UTF-8, so the `mode` check fails if the limit is applied to
  // bytes instead of characters.
  const std::string eacute = "\u00e9";
  std::string accented;
  for (int i = 0; i < 100; ++i) accented += eacute;
  const nlohmann::json account = {{"id", "acc-1"},    {"name", flood},      {"email", flood},
                                  {"mode", accented}, {"mode_name", flood}, {"banned", flood}};
  auto value = json::parse(nlohmann::json{{"token", "t"}, {"account", account}}.dump());
  ASSERT_TRUE(value);
  auto session = parse_session(*value);
  ASSERT_TRUE(session);
  // Builds the expected text: the loop starts at 1 to leave room for the ellipsis, which counts as
  // a character. For a limit of 64 that makes 63 units and the ellipsis.
  const auto cut = [](const std::string& unit, std::size_t characters) {
    std::string out;
    for (std::size_t i = 1; i < characters; ++i) out += unit;
    return out + "\u2026";
  };
  const Summary& got = session->account;
  EXPECT_EQ(got.id, "acc-1");
  EXPECT_EQ(got.name, cut("w", MAX_ACCOUNT_NAME));
  EXPECT_EQ(got.email, cut("w", MAX_ACCOUNT_EMAIL));
  EXPECT_EQ(got.mode, cut(eacute, MAX_ACCOUNT_MODE));
  EXPECT_EQ(got.mode_name, cut("w", MAX_ACCOUNT_MODE));
  EXPECT_EQ(got.banned, cut("w", MAX_ACCOUNT_BANNED));
  // Reading the account on its own applies the same cuts as reading it within a session, so the
  // two ways can't disagree about a profile.
  EXPECT_EQ(summary_from_response(*value), got);
}

// One text from the service has two expected forms, since the message for the player and the log
// line have different limits and different escaping.
struct ErrorTextCase {
  const char* name;
  std::string error;    // the service's "error" text
  std::string message;  // as shown
  std::string logged;   // as the log line shows it (kTenMebibytes: cut to a mebibyte)
};

void PrintTo(const ErrorTextCase& c, std::ostream* os) {
  *os << c.name;
}

// Made only by the test that sends it.
constexpr const char* kTenMebibytes = "<ten mebibytes of x>";

// Combines the log fixture with a parameter, as AuthFailure does.
class ServiceErrorText : public WithLog, public ::testing::WithParamInterface<ErrorTextCase> {};

// The service's "error" text is cut to a short message before it is shown,
// while the log line keeps a long explanation whole: ten mebibytes of it
// are one short message and one log line of a mebibyte. The bidirectional
// controls of a short one are escaped in the log line, so a log viewer
// can't be made to show it reordered.
TEST_P(ServiceErrorText, IsCutBeforeItIsShownAndLoggedWhole) {
  const ErrorTextCase& c = GetParam();
  HttpServer server;
  // Ten mebibytes less a few bytes: the whole answer is within what is read.
  const std::string error =
      c.error == kTenMebibytes ? std::string(MAX_AUTH_ANSWER - 64, 'x') : c.error;
  // The JSON around the text adds 12 bytes, so with 64 taken off the limit the largest answer
  // still fits and is read in full. It is the message that gets cut here, not the answer that gets
  // refused.
  const std::string body = nlohmann::json{{"error", error}}.dump();
  server.route("POST", "/auth/signin", [&](const auto&) { return Reply::json(400, body); });
  AuthClient client(server.url("/auth"));
  auto answer = client.post_json("signin", {{"email", "e"}, {"password", "p"}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), (AuthError{c.message, 400}));
  // The log has a limit of its own, which includes the ellipsis: one character less than the
  // limit, then the ellipsis.
  const std::string logged = c.logged == kTenMebibytes
                                 ? std::string(MAX_AUTH_LOGGED_MESSAGE - 1, 'x') + "\u2026"
                                 : c.logged;
  const std::string text = log();
  EXPECT_NE(text.find(fmt::format("] auth signin: 400 {}\n", logged)), std::string::npos)
      << text.substr(0, 400);
  // Leaves 1,000 bytes for the time and the call's name, so a second copy of a long text in the
  // log would fail the test.
  EXPECT_LT(text.size(), logged.size() + 1'000);
}

// Repeats a unit of several bytes, which std::string's count-and-char constructor can't do for an
// accented letter.
std::string repeated(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// The shown message holds 200 characters: 200 pass unchanged, while 201 become 199 and an
// ellipsis. The accented row has 402 bytes, so it would be cut too early if bytes were counted.
// The 200 KiB explanation stays below the log's limit and keeps its last sentence there, although
// the shown message loses it. Bidirectional controls stay in the message and are escaped in the
// log.
INSTANTIATE_TEST_SUITE_P(
    Table, ServiceErrorText,
    ::testing::Values(
        ErrorTextCase{"TenMebibytes", kTenMebibytes, std::string(199, 'x') + "\u2026",
                      kTenMebibytes},
        ErrorTextCase{"AnExplanationAfterTwoHundredKibibytes",
                      std::string(200 * 1024, '.') + " Your account is locked.",
                      std::string(199, '.') + "\u2026",
                      std::string(200 * 1024, '.') + " Your account is locked."},
        ErrorTextCase{"TwoHundredAndOneAccented", repeated("\u00e9", 201),
                      repeated("\u00e9", 199) + "\u2026", repeated("\u00e9", 201)},
        ErrorTextCase{"TwoHundredKeptWhole", std::string(200, 'x'), std::string(200, 'x'),
                      std::string(200, 'x')},
        ErrorTextCase{"BidirectionalControls",
                      "Wrong password \u202Egnp.exe\u202C for \u2066ada\u2069",
                      "Wrong password \u202Egnp.exe\u202C for \u2066ada\u2069",
                      "Wrong password \\u{202e}gnp.exe\\u{202c} for \\u{2066}ada\\u{2069}"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- against the demo account service ------------------------------------------------------

TEST(AuthService, SignsInRefreshesAndSignsOut) {
  HttpServer server;
  test::AccountService service(server, "/auth");
  const std::string id =
      service.add_account("ada@example.org", "correct horse", "Ada", {{"combat", 40}});
  // The added slash makes the client tidy the base here as well, against a service with fixed
  // paths.
  AuthClient client(service.base_url() + "/");

  auto answer = client.post_json(
      "signin", {{"device", "d"}, {"email", "ada@example.org"}, {"password", "correct horse"}});
  ASSERT_TRUE(answer) << answer.error().message;
  auto session = parse_session(*answer);
  ASSERT_TRUE(session) << session.error().message;
  EXPECT_EQ(session->account.id, id);
  EXPECT_EQ(session->account.combat, 40u);

  // The token from the session is what identifies the player from here on; the account fetched
  // with it has to equal the one that came with the sign-in.
  auto account = client.fetch_account(session->token);
  ASSERT_TRUE(account);
  EXPECT_EQ(*account, session->account);

  ASSERT_TRUE(client.sign_out(session->token));
  // Signing out ends the token on the service's side, so using it again gives 401, and so does a
  // second sign-out.
  auto after = client.fetch_account(session->token);
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().status, 401);
  EXPECT_EQ(client.sign_out(session->token).error().status, 401);

  auto wrong = client.post_json(
      "signin", {{"device", "d"}, {"email", "ada@example.org"}, {"password", "wrong"}});
  ASSERT_FALSE(wrong);
  // The wording comes from the service's answer; a 401 without an error text would have given the
  // general "answered 401" message.
  EXPECT_EQ(wrong.error(), (AuthError{"Wrong e-mail address or password.", 401}));
}

struct ClearTextCase {
  const char* name;
  const char* scheme;  // before "{host}:{port}/auth"
  const char* host;
  // Whether the request may reach the server at all, which is checked by the server's own count
  // and not just by the client's result.
  bool sent;
};

void PrintTo(const ClearTextCase& c, std::ostream* os) {
  *os << c.name;
}

class SignInAddress : public ::testing::TestWithParam<ClearTextCase> {};

// A sign-in carries a password: over plain http it goes only to this
// machine (a local test service); to any other host it is refused before
// anything is sent, with a message that says why. 0.0.0.0 reaches the test
// service here, yet is not a loopback address.
TEST_P(SignInAddress, PlainHttpOnlyToALoopbackHost) {
  const ClearTextCase& c = GetParam();
  TempDir home;
  // HOME has to be set before open_log(), or the log would be opened in the real home folder.
  ScopedEnv env("HOME", home.path().c_str());
  open_log();
  HttpServer server;
  test::AccountService service(server, "/auth");
  service.add_account("ada@example.org", "correct horse", "Ada");
  AuthClient client(fmt::format("{}{}:{}/auth", c.scheme, c.host, server.port()));

  auto answer = client.post_json(
      "signin", {{"device", "d"}, {"email", "ada@example.org"}, {"password", "correct horse"}});
  const std::string text = read_file(log_dir() / "launcher.log");
  close_log();
  // Counting on the server proves that a refused sign-in was stopped before sending; an error
  // alone could also follow a request that had gone out.
  EXPECT_EQ(server.count("/auth/signin"), c.sent ? 1u : 0u);
  if (c.sent) {
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_TRUE(parse_session(*answer));
  } else {
    ASSERT_FALSE(answer);
    // Status 0 again, as no request was made; the message differs from the unreachable one, so the
    // player isn't told to check the connection.
    EXPECT_EQ(answer.error(), (AuthError{std::string(AUTH_NOT_SECURE), 0}));
    EXPECT_NE(text.find("] auth signin: refused an address that is neither https nor loopback\n"),
              std::string::npos)
        << text;
  }
  EXPECT_EQ(text.find("correct horse"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SignInAddress,
    ::testing::Values(ClearTextCase{"Loopback", "http://", "127.0.0.1", true},
                      ClearTextCase{"LocalhostInCapitals", "HTTP://", "LOCALHOST", true},
                      ClearTextCase{"AnyAddress", "http://", "0.0.0.0", false},
                      ClearTextCase{"AnyAddressInCapitals", "HTTP://", "0.0.0.0", false},
                      ClearTextCase{"NoSchemeReadsAsHttp", "", "0.0.0.0", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AuthService, ARedirectFromHttpsToPlainHttpIsStopped) {
  TempDir home;
  ScopedEnv env("HOME", home.path().c_str());
  open_log();
  HttpServer plain;
  test::AccountService service(plain, "/auth");
  service.add_account("ada@example.org", "correct horse", "Ada");
  test::TrustedTls tls;
  // A 307 asks the client to repeat the same method and body at the new address, so following it
  // would send the password again, this time unencrypted.
  tls->route("POST", "/auth/signin", [&](const test::RecordedRequest&) {
    return Reply::redirect(plain.url("/auth/signin"), 307);
  });

  AuthClient client(tls->url("/auth"));
  auto answer = client.post_json(
      "signin", {{"device", "d"}, {"email", "ada@example.org"}, {"password", "correct horse"}});
  const std::string text = read_file(log_dir() / "launcher.log");
  close_log();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), (AuthError{std::string(AUTH_REDIRECT_REFUSED), 0}));
  // The service there knows this account and would have accepted the sign-in, so a count of 0
  // means the redirect was refused and not that the second request failed.
  EXPECT_EQ(plain.count("/auth/signin"), 0u);
  EXPECT_EQ(tls->count("/auth/signin"), 1u);
  EXPECT_NE(text.find("] auth signin: refused to follow a redirect to http://"), std::string::npos)
      << text;
}

struct LoopbackRedirect {
  const char* name;
  // These words are turned into addresses inside the test, because the ports are known only once
  // the servers run.
  const char* to;  // "other": plain http on another host; "localhost"; "tls"
  bool followed;
};

void PrintTo(const LoopbackRedirect& c, std::ostream* os) {
  *os << c.name;
}

class SignInRedirect : public ::testing::TestWithParam<LoopbackRedirect> {};

// A sign-in sent in the clear to a service on this machine may be
// redirected only to this machine or to https. A redirect to plain http on
// another host is refused before anything reaches it, with the safety
// message; the password never goes there. The other host is a test service
// reached as 0.0.0.0, which is not a loopback address.
TEST_P(SignInRedirect, FromThisMachineOnlyToItOrToHttps) {
  const LoopbackRedirect& c = GetParam();
  TempDir home;
  ScopedEnv env("HOME", home.path().c_str());
  open_log();
  test::TrustedTls tls;
  HttpServer local;
  HttpServer other;
  // "other" and "localhost" lead to the same server and port, and differ just in the host name of
  // the redirect. That name alone decides between refused and followed.
  HttpServer& target_server = std::string_view(c.to) == "tls" ? *tls : other;
  test::AccountService service(target_server, "/auth");
  service.add_account("ada@example.org", "correct horse", "Ada");
  std::string target;
  if (std::string_view(c.to) == "other")
    target = fmt::format("http://0.0.0.0:{}/auth/signin", other.port());
  else if (std::string_view(c.to) == "localhost")
    target = fmt::format("http://localhost:{}/auth/signin", other.port());
  else
    target = tls->url("/auth/signin");
  // The 307 makes the client send the POST with its body again, so a followed redirect ends in a
  // real sign-in at the target.
  local.route("POST", "/auth/signin",
              [&](const test::RecordedRequest&) { return Reply::redirect(target, 307); });

  AuthClient client(local.url("/auth"));
  auto answer = client.post_json(
      "signin", {{"device", "d"}, {"email", "ada@example.org"}, {"password", "correct horse"}});
  const std::string text = read_file(log_dir() / "launcher.log");
  close_log();
  // The first request is allowed in every case, as it goes to this machine; the decision is made
  // when the redirect arrives.
  EXPECT_EQ(local.count("/auth/signin"), 1u);
  if (c.followed) {
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_TRUE(parse_session(*answer));
    EXPECT_EQ(target_server.count("/auth/signin"), 1u);
  } else {
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), (AuthError{std::string(AUTH_REDIRECT_REFUSED), 0}));
    // Counts requests of any kind, so not even one without the password may have reached the other
    // host.
    EXPECT_EQ(other.requests().size(), 0u);
    EXPECT_NE(text.find(fmt::format("] auth signin: refused to follow a redirect to {} (", target)),
              std::string::npos)
        << text;
  }
  // Checked for followed and refused redirects alike: the password must stay out of the log in
  // both.
  EXPECT_EQ(text.find("correct horse"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Targets, SignInRedirect,
                         ::testing::Values(LoopbackRedirect{"ToAnotherHost", "other", false},
                                           LoopbackRedirect{"ToThisMachine", "localhost", true},
                                           LoopbackRedirect{"ToHttps", "tls", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quell
