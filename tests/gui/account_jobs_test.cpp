/*
 * Runs the launcher's account jobs (sign-in, launch request, refresh and sign-out) against HTTP
 * servers on this machine, then checks the replies they send through a channel and the request
 * bodies the server recorded. The run_ functions work on the calling thread, so their replies can
 * be drained as soon as they return; the start_ functions work on threads of their own, so those
 * tests have to wait. Two parameterized tables feed in malformed and oversized answers. The last
 * test runs in a child process, because what it checks happens while that process exits.
 */
#include "launcher/gui/work/account_jobs.hpp"

#include <sys/socket.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "launcher/paths.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/counting_repainter.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/loopback.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell::gui {
namespace {

using test::AccountService;
using test::CountingRepainter;
using test::HttpServer;
using test::Reply;

// The status is 0 although the malformed answers below arrive with HTTP 200: a code here would
// suggest that the service had refused the request.
const AuthError kUnexpected{"The login server sent something unexpected. Please try again.", 0};

// A demo account service with one account, a reply channel and a counter.
class AccountJobs : public ::testing::Test {
 protected:
  // The password has a space at each end on purpose: a job that trimmed it would be refused, as
  // the test with "pass word" shows.
  AccountJobs() { id_ = service_.add_account("ada@example.org", " pass word ", "Ada"); }

  // Runs a job body here and takes its one reply.
  template <class Variant>
  Variant only_reply() {
    // Draining empties the channel, and the repaint count covers the whole test, so this suits a
    // test that has run exactly one job.
    auto replies = receiver_.drain();
    EXPECT_EQ(replies.size(), 1u);
    EXPECT_EQ(repainter_->count(), 1u);
    // The checks above record a failure but carry on, and an ASSERT can't be used in a function
    // that returns a value. This guard keeps the access below from reading an empty list or the
    // wrong alternative.
    if (replies.size() != 1 || !std::holds_alternative<Variant>(replies[0])) {
      ADD_FAILURE() << "no single reply of the expected kind";
      return Variant{};
    }
    return std::get<Variant>(std::move(replies[0]));
  }

  // Needs at least one recorded request, and throws if its body is not JSON. Comparing parsed
  // values leaves key order and spacing out of the tests that use it.
  nlohmann::json last_body() const { return nlohmann::json::parse(server_.requests().back().body); }

  // Must stay above service_, which is constructed from it; members are built in the order they
  // are declared and destroyed in reverse.
  HttpServer server_;
  AccountService service_{server_, "/auth"};
  std::string id_;
  ReplyReceiver receiver_;
  // Shared ownership, because the start_ functions hand it to threads that may still hold it when
  // the test body is done.
  std::shared_ptr<CountingRepainter> repainter_ = std::make_shared<CountingRepainter>();
};

TEST(AccountJobDevice, NamesThePlatformItRunsOn) {
  // Written out literally, here and in the two sign-in bodies below, so a new version number has
  // to be changed in all three places.
  EXPECT_EQ(device_text(), "Quellmoor Launcher 0.3.0 (Linux)");
}

TEST_F(AccountJobs, SignInTrimsTheEmailAndSendsThePasswordAsTyped) {
  // The last field picks signing in (false) or creating an account (true). The name "ignored" must
  // have no effect here.
  run_sign_in_job(receiver_.sender(), service_.base_url(),
                  {"  ada@example.org \t", "ignored", " pass word ", false}, repainter_);
  auto reply = only_reply<SignedIn>();
  ASSERT_TRUE(reply.outcome) << reply.outcome.error().message;
  EXPECT_EQ(reply.outcome->account.id, id_);
  EXPECT_FALSE(reply.outcome->token.empty());

  EXPECT_EQ(server_.requests().back().path, "/auth/signin");
  // Compared as exact text: the keys come in alphabetical order, the e-mail has lost its spaces
  // and tab, the password has kept both spaces, and no name is sent.
  EXPECT_EQ(server_.requests().back().body,
            R"x({"device":"Quellmoor Launcher 0.3.0 (Linux)","email":"ada@example.org",)x"
            R"x("password":" pass word "})x");
}

TEST_F(AccountJobs, CreateSendsTheTrimmedName) {
  // The name starts with a no-break space (U+00A0), which trimming by ASCII white space alone
  // would leave in place.
  run_sign_in_job(receiver_.sender(), service_.base_url(),
                  {" new@example.org", "\u00a0Brannoch ", "long enough", true}, repainter_);
  auto reply = only_reply<SignedIn>();
  ASSERT_TRUE(reply.outcome) << reply.outcome.error().message;
  EXPECT_EQ(reply.outcome->account.name, "Brannoch");
  EXPECT_TRUE(reply.outcome->account.fresh);
  EXPECT_EQ(server_.requests().back().path, "/auth/create");
  EXPECT_EQ(last_body(), (nlohmann::json{{"device", "Quellmoor Launcher 0.3.0 (Linux)"},
                                         {"email", "new@example.org"},
                                         {"name", "Brannoch"},
                                         {"password", "long enough"}}));
}

TEST_F(AccountJobs, ARefusedSignInRepliesWithTheServicesMessage) {
  // The same letters as the real password but without its outer spaces, so the service has to
  // refuse it.
  run_sign_in_job(receiver_.sender(), service_.base_url(),
                  {"ada@example.org", "", "pass word", false}, repainter_);
  auto reply = only_reply<SignedIn>();
  ASSERT_FALSE(reply.outcome);
  EXPECT_EQ(reply.outcome.error(), (AuthError{"Wrong e-mail address or password.", 401}));
}

TEST_F(AccountJobs, LaunchRequestGetsAGrantAndTheRefreshedAccount) {
  const std::string token = service_.issue_token("ada@example.org");
  // The reply carries the account id and the world given here, so whoever receives it can tell
  // which request it answers.
  run_launch_request_job(receiver_.sender(), service_.base_url(), token, id_, 302, repainter_);
  auto reply = only_reply<Launched>();
  EXPECT_EQ(reply.account, id_);
  EXPECT_EQ(reply.world, 302);
  ASSERT_TRUE(reply.outcome) << reply.outcome.error().message;
  EXPECT_FALSE(reply.outcome->launch_token.empty());
  EXPECT_FALSE(reply.outcome->resume_token.empty());
  ASSERT_TRUE(reply.outcome->account);
  // The account in the grant already names the world just asked for, so it describes the state
  // after this request.
  EXPECT_EQ(reply.outcome->account->last_world, 302);
  EXPECT_EQ(last_body(), (nlohmann::json{{"token", token}, {"world", 302}}));
}

TEST_F(AccountJobs, AnExpiredTokenRepliesWithStatus401) {
  const std::string token = service_.issue_token("ada@example.org");
  service_.expire_tokens("ada@example.org");

  // Both jobs run on this thread, one after the other, so the launch reply comes first and the
  // repaint count ends at 2. only_reply would fail on either count.
  run_launch_request_job(receiver_.sender(), service_.base_url(), token, id_, 1, repainter_);
  run_refresh_job(receiver_.sender(), service_.base_url(), token, id_, repainter_);
  auto replies = receiver_.drain();
  ASSERT_EQ(replies.size(), 2u);
  const auto& launched = std::get<Launched>(replies[0]);
  const auto& refreshed = std::get<Refreshed>(replies[1]);
  EXPECT_EQ(launched.account, id_);
  EXPECT_EQ(launched.outcome.error().status, 401);
  // A failed refresh still names its account, since there is no account in the outcome to take the
  // id from.
  EXPECT_EQ(refreshed.account, id_);
  EXPECT_EQ(refreshed.outcome.error(),
            (AuthError{"Your session has expired. Please sign in again.", 401}));
  EXPECT_EQ(repainter_->count(), 2u);
}

TEST_F(AccountJobs, RefreshRepliesWithTheAccount) {
  const std::string token = service_.issue_token("ada@example.org");
  run_refresh_job(receiver_.sender(), service_.base_url(), token, id_, repainter_);
  auto reply = only_reply<Refreshed>();
  EXPECT_EQ(reply.account, id_);
  ASSERT_TRUE(reply.outcome);
  EXPECT_EQ(reply.outcome->email, "ada@example.org");
  EXPECT_EQ(last_body(), (nlohmann::json{{"token", token}}));
}

// ---- launch answers the service should not send ----------------------------------------

struct GrantCase {
  // Also becomes the test's name suffix, so it may hold only letters, digits and underscores.
  const char* name;
  std::string body;
  std::optional<LaunchGrant> grant;  // none: the "unexpected" error
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name where it would
// otherwise dump the object's bytes.
void PrintTo(const GrantCase& c, std::ostream* os) {
  *os << c.name;
}

class LaunchAnswer : public ::testing::TestWithParam<GrantCase> {};

// Serves the case's body with status 200, so the outcome depends on the content alone. The token,
// account and world passed to the job are arbitrary: this server checks none of them.
TEST_P(LaunchAnswer, NeedsALaunchTokenAndNothingElse) {
  HttpServer server;
  server.route("POST", "/launch", [&](const auto&) { return Reply::json(200, GetParam().body); });
  ReplyReceiver receiver;
  run_launch_request_job(receiver.sender(), server.url(""), "tok", "acc-1", 9,
                         std::make_shared<CountingRepainter>());
  auto replies = receiver.drain();
  ASSERT_EQ(replies.size(), 1u);
  const auto& outcome = std::get<Launched>(replies[0]).outcome;
  if (GetParam().grant) {
    ASSERT_TRUE(outcome) << outcome.error().message;
    EXPECT_EQ(*outcome, *GetParam().grant);
  } else {
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), kUnexpected);
  }
}

// The account that kAda describes. The fields left at their defaults take part in the comparison
// too, so parsing must leave them alone when the answer omits them.
Summary ada() {
  Summary s;
  s.id = "acc-1";
  s.name = "Ada";
  return s;
}

// A member without the enclosing braces, so that each case can place it after its own tokens.
const std::string kAda = R"("account": {"id": "acc-1", "name": "Ada"})";

// A launch token that is missing, empty or not text fails the whole answer. The rest is optional:
// a resume token of 7 becomes an empty one, and an account with a combat of -3 is dropped while
// the grant stands.
INSTANTIATE_TEST_SUITE_P(
    Table, LaunchAnswer,
    ::testing::Values(
        GrantCase{"Whole", R"({"launch_token": "L", "resume_token": "R", )" + kAda + "}",
                  LaunchGrant{"L", "R", ada()}},
        GrantCase{"NoResumeToken", R"({"launch_token": "L", )" + kAda + "}",
                  LaunchGrant{"L", "", ada()}},
        GrantCase{"ResumeTokenNotText", R"({"launch_token": "L", "resume_token": 7})",
                  LaunchGrant{"L", "", std::nullopt}},
        GrantCase{"MalformedAccount",
                  R"({"launch_token": "L", "account": {"id": "acc-1", "combat": -3}})",
                  LaunchGrant{"L", "", std::nullopt}},
        GrantCase{"NoLaunchToken", R"({"resume_token": "R", )" + kAda + "}", std::nullopt},
        GrantCase{"EmptyLaunchToken", R"({"launch_token": "", )" + kAda + "}", std::nullopt},
        GrantCase{"LaunchTokenANumber", R"({"launch_token": 12, )" + kAda + "}", std::nullopt},
        GrantCase{"EmptyBody", "", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// ---- texts the service should not send ---------------------------------------------------

enum class Job { SignIn, Launch, Refresh };

// One job, the status its answer gets, and which of the two oversized texts that answer carries.
struct HostileTextCase {
  const char* name;
  Job job;
  int status;
  bool huge_name;  // else a 10 MiB "error" text
};

void PrintTo(const HostileTextCase& c, std::ostream* os) {
  *os << c.name;
}

class HostileText : public ::testing::TestWithParam<HostileTextCase> {};

// Whatever the job, a 10 MiB error text or a 3 MB display name reaches the
// window only cut: as a message of MAX_AUTH_MESSAGE characters, as a name
// of MAX_ACCOUNT_NAME.
TEST_P(HostileText, ReachesTheWindowCut) {
  const HostileTextCase& c = GetParam();
  // An error of ten mebibytes less a few bytes: the whole answer is read.
  const std::string flood(c.huge_name ? 3'000'000 : MAX_AUTH_ANSWER - 64, 'x');
  // One body serves all three jobs: sign-in finds its token, launch its launch_token, and each of
  // them the account. The JSON around the error text takes 12 bytes, so that body ends 52 bytes
  // below MAX_AUTH_ANSWER.
  const std::string body = c.huge_name
                               ? nlohmann::json{{"token", "t"},
                                                {"launch_token", "L"},
                                                {"account", {{"id", "acc-1"}, {"name", flood}}}}
                                     .dump()
                               : nlohmann::json{{"error", flood}}.dump();
  // Each of the three paths gives the same answer, so the switch below alone decides what is
  // tested.
  HttpServer server;
  for (const char* path : {"/signin", "/launch", "/account"})
    server.route("POST", path, [&](const auto&) { return Reply::json(c.status, body); });
  ReplyReceiver receiver;
  const auto repainter = std::make_shared<CountingRepainter>();
  switch (c.job) {
    case Job::SignIn:
      run_sign_in_job(receiver.sender(), server.url(""), {"a@example.org", "", "pw", false},
                      repainter);
      break;
    case Job::Launch:
      run_launch_request_job(receiver.sender(), server.url(""), "tok", "acc-1", 1, repainter);
      break;
    case Job::Refresh:
      run_refresh_job(receiver.sender(), server.url(""), "tok", "acc-1", repainter);
      break;
  }
  auto replies = receiver.drain();
  ASSERT_EQ(replies.size(), 1u);
  // The reply's text: the error message, or the account's name.
  const std::string text = std::visit(
      [](const auto& reply) -> std::string {
        const auto& outcome = reply.outcome;
        if (!outcome) return outcome.error().message;
        using Outcome = std::decay_t<decltype(*outcome)>;
        // Chosen at compile time, because the lambda is instantiated for each kind of reply and
        // the way to the name differs with the outcome's type.
        if constexpr (std::is_same_v<Outcome, Session>) return outcome->account.name;
        if constexpr (std::is_same_v<Outcome, Summary>) return outcome->name;
        if constexpr (std::is_same_v<Outcome, LaunchGrant>)
          return outcome->account ? outcome->account->name : "";
        return "";
      },
      replies[0]);
  const std::size_t limit = c.huge_name ? MAX_ACCOUNT_NAME : MAX_AUTH_MESSAGE;
  // The ellipsis counts towards the limit: a limit of 5 would give four x's and the ellipsis, five
  // characters though seven bytes.
  EXPECT_EQ(text, std::string(limit - 1, 'x') + "\u2026");
}

// Each job appears once with each text: the error text goes with a refusing status, the long name
// with 200.
INSTANTIATE_TEST_SUITE_P(Table, HostileText,
                         ::testing::Values(HostileTextCase{"SignInError", Job::SignIn, 400, false},
                                           HostileTextCase{"LaunchError", Job::Launch, 400, false},
                                           HostileTextCase{"RefreshError", Job::Refresh, 503,
                                                           false},
                                           HostileTextCase{"SignInName", Job::SignIn, 200, true},
                                           HostileTextCase{"LaunchName", Job::Launch, 200, true},
                                           HostileTextCase{"RefreshName", Job::Refresh, 200, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- threads and the channel ------------------------------------------------------------

TEST_F(AccountJobs, JobsOnTheirOwnThreadsShareOneChannel) {
  // Filled as the jobs start. The ids come from the service, so they can't be written down
  // beforehand.
  std::set<std::string> expected;
  for (const char* who : {"a", "b", "c"}) {
    const std::string email = std::string(who) + "@example.org";
    const std::string id = service_.add_account(email, "password", who);
    start_refresh_job(receiver_.sender(), service_.base_url(), service_.issue_token(email), id,
                      repainter_);
    expected.insert(id);
  }
  start_sign_in_job(receiver_.sender(), service_.base_url(),
                    {"ada@example.org", "", " pass word ", false}, repainter_);

  std::set<std::string> refreshed;
  int signed_in = 0;
  // Four replies are due, three refreshes and one sign-in. The threads finish in no fixed order,
  // so the loop sorts replies by kind and expects no sequence.
  for (int i = 0; i < 4; ++i) {
    AccountReply reply = receiver_.receive();
    if (auto* r = std::get_if<Refreshed>(&reply)) {
      ASSERT_TRUE(r->outcome) << r->outcome.error().message;
      // The id in the service's answer must equal the id the job was started with, which shows
      // that no two jobs have mixed up their answers.
      EXPECT_EQ(r->outcome->id, r->account);
      refreshed.insert(r->account);
    } else {
      ASSERT_TRUE(std::get<SignedIn>(reply).outcome);
      ++signed_in;
    }
  }
  // A set, so an account that replied twice would leave it one short of the expected three.
  EXPECT_EQ(refreshed, expected);
  EXPECT_EQ(signed_in, 1);
}

TEST_F(AccountJobs, AReplyToAClosedWindowIsDropped) {
  // The receiver is destroyed when the lambda returns, which leaves a sender whose channel has no
  // reader.
  ReplySender sender = [] {
    ReplyReceiver gone;
    return gone.sender();
  }();
  run_refresh_job(sender, service_.base_url(), "unknown-token", id_, repainter_);
  // A send reports the missing receiver by returning false. It asks for no repaint itself, so the
  // count of 1 below comes from the job, which repaints even when its reply is lost.
  EXPECT_FALSE(sender.send(Refreshed{}));
  EXPECT_EQ(repainter_->count(), 1u);
}

TEST_F(AccountJobs, SignOutEndsTheSessionAndAnswersNothing) {
  const std::string token = service_.issue_token("ada@example.org");
  // Adding the account issued no token, so the one from the line above is the only live one and
  // the later zero is down to the sign-out.
  ASSERT_EQ(service_.live_tokens(), 1u);
  run_sign_out_job(service_.base_url(), token);
  EXPECT_EQ(service_.live_tokens(), 0u);
  EXPECT_EQ(last_body(), (nlohmann::json{{"token", token}}));

  run_sign_out_job(fmt::format("http://127.0.0.1:{}", test::closed_port()),
                   token);  // unreachable: ends quietly
  EXPECT_TRUE(receiver_.drain().empty());
  EXPECT_EQ(repainter_->count(), 0u);
}

// ---- the end of the process ------------------------------------------------------------

// The window closes and the process ends while an account job still waits
// for its answer: the job is detached, so it goes on during the process's
// exit-time destruction. The end here is made slow on purpose (an exit
// handler that waits for the job's reply, registered first so that it runs
// after every exit-time destructor); the job must still read its answer
// whole.
namespace process_end {

// Null until exit_with_a_job_in_flight sets it. The exit handler is registered before that but
// reads it only once std::exit runs.
ReplyReceiver* replies = nullptr;  // never destroyed: outlives the exit

// Runs as an exit handler and turns the first reply into the exit code: 0 for the whole expected
// account, 3 for anything else, 4 when ten seconds pass without one. It leaves through std::_Exit,
// since calling std::exit again from a handler is undefined.
void wait_for_the_reply() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // Polls, so that the deadline is still checked when no reply ever comes.
    for (AccountReply& reply : replies->drain()) {
      const auto* refreshed = std::get_if<Refreshed>(&reply);
      const bool whole = refreshed && refreshed->outcome && refreshed->outcome->id == "late" &&
                         refreshed->outcome->name == "Ada";
      std::_Exit(whole ? 0 : 3);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::_Exit(4);
}

// Answers one request on `listener` after `delay`. Plain sockets: the
// server must itself use nothing that exit-time destruction takes away.
void answer_late(test::LoopbackListener* listener, std::chrono::milliseconds delay) {
  test::Socket client = listener->accept();
  std::string request;
  char buffer[4096];
  for (;;) {
    const auto head_end = request.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      const auto length_at = request.find("Content-Length: ");
      // When the header is absent, find returns npos, which is not below head_end, so the length
      // is 0; a match inside the body is passed over the same way. The 16 skips "Content-Length:
      // ", and stoul stops at the line's end.
      const std::size_t length =
          length_at < head_end ? std::stoul(request.substr(length_at + 16)) : 0;
      // The 4 is the blank line that ends the head: with head_end at 100 and a body of 17 bytes,
      // the request is complete at 121.
      if (request.size() >= head_end + 4 + length) break;
    }
    const ssize_t n = ::recv(client.fd(), buffer, sizeof buffer, 0);
    // The peer has closed the connection or the read failed, so there is nobody to answer.
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  // Waits only after the whole request is in, so the job is already waiting for its answer while
  // the process exits.
  std::this_thread::sleep_for(delay);
  const std::string body = R"({"account":{"id":"late","name":"Ada"}})";
  const std::string reply = fmt::format(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: {}\r\n"
      "Connection: close\r\n\r\n{}",
      body.size(), body);
  (void)test::send_quietly(client.fd(), reply.data(), reply.size());
}

void exit_with_a_job_in_flight() {
  // Has to come before the calls below: exit handlers and static destructors run in reverse order
  // of registration, so whatever those calls build statically is destroyed before this handler
  // starts waiting.
  std::atexit(wait_for_the_reply);
  // An answer read before the exit, as the window does with the saved
  // accounts at start.
  const auto earlier = json::parse(R"({"account":{"id":"now","name":"Ada"}})");
  // Code 5 tells a failure of this early parse apart from the handler's codes. std::_Exit skips
  // the handler, which would otherwise use `replies` while it is still null.
  if (!earlier || !summary_from_response(*earlier)) std::_Exit(5);

  // This and the listener are never deleted, because the detached threads and the exit handler use
  // them until the process ends.
  replies = new ReplyReceiver;
  auto* listener = new test::LoopbackListener;
  std::thread(answer_late, listener, std::chrono::milliseconds(300)).detach();
  start_refresh_job(replies->sender(), fmt::format("http://127.0.0.1:{}", listener->port()),
                    "token", "late", std::make_shared<CountingRepainter>());
  // Runs the exit handlers and static destructors on this thread while the two detached threads
  // carry on.
  std::exit(0);
}

}  // namespace process_end

TEST(AccountJobsAtExit, AJobAnsweredWhileTheProcessEndsReadsItsAnswerWhole) {
  // This style starts the test program afresh for the child instead of only forking it, so the
  // child doesn't inherit a process in which earlier tests have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(process_end::exit_with_a_job_in_flight(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quell::gui
