/*
 * Runs the account service requests for signing in, launching, refreshing and signing out away
 * from the window's thread. A start function copies what the job needs into a detached thread, and
 * the run function there makes its own AuthClient, waits for the answer and sends it as a typed
 * message through the ReplySender. The jobs never touch the App: they own their strings and share
 * only the reply channel and the repainter, so they may outlast the caller. A job that can't start
 * is answered with a failure of the same message type, except sign-out, which has no reply.
 */
#include "launcher/gui/account_jobs.hpp"

#include <fmt/format.h>

#include <system_error>
#include <thread>

#include "launcher/paths.hpp"
#include "launcher/platform/desktop.hpp"
#include "launcher/version.hpp"
#include "tarn_shared/text.hpp"

namespace quell::gui {
namespace {

// The message goes first: a frame drawn between a repaint request and a later send would find
// nothing, and no further request would wake the window for it.
void reply(const ReplySender& replies, AccountReply message, Repainter& repainter) {
  replies.send(std::move(message));  // a closed window drops it
  repainter.request_repaint();
}

// Only the launch token is required. An empty resume token is passed on as it is, and an answer
// without an account summary leaves the grant's account at its default.
std::expected<LaunchGrant, AuthError> read_grant(const json::Value& answer) {
  LaunchGrant grant;
  grant.launch_token = answer_text(answer, "launch_token");
  grant.resume_token = answer_text(answer, "resume_token");
  if (grant.launch_token.empty())
    return std::unexpected(AuthError{std::string(AUTH_UNEXPECTED), 0});
  if (auto account = summary_from_response(answer)) grant.account = std::move(*account);
  return grant;
}

// Runs `job` on a detached thread. When the system can't make one, the
// job's failure is answered in its place, so the window never waits for an
// answer that can't come.
template <class Job>
void detach_job(Job&& job, const ReplySender& replies, AccountReply failure,
                Repainter& repainter) {
  // The catch covers only the making of the thread, which happens here; the job itself runs on the
  // other thread, and nothing joins it.
  try {
    std::thread(std::forward<Job>(job)).detach();
  } catch (const std::system_error& error) {
    log_line(fmt::format("account job not started: {}", error.what()));
    reply(replies, std::move(failure), repainter);
  }
}

AuthError not_started() {
  return AuthError{"The account service request couldn't start. Try again.", 0};
}

}  // namespace

std::string device_text() {
  return fmt::format("Quellmoor Launcher {} ({})", LAUNCHER_VERSION, platform::device_name());
}

void run_sign_in_job(ReplySender replies, std::string base, SignInRequest request,
                     std::shared_ptr<Repainter> repainter) {
  // The email is trimmed, but the password is sent exactly as typed, since a space at its end may
  // belong to it.
  nlohmann::json body = {{"device", device_text()},
                         {"email", std::string(tarn_shared::trim_white_space(request.email))},
                         {"password", request.password}};
  if (request.create) body["name"] = std::string(tarn_shared::trim_white_space(request.name));

  std::expected<Session, AuthError> outcome;
  {
    // The client lives only in this block, so it is gone before the window hears of the outcome.
    AuthClient client(base);
    auto answer = client.post_json(request.create ? "create" : "signin", body);
    outcome = answer ? parse_session(*answer) : std::unexpected(std::move(answer.error()));
  }
  reply(replies, SignedIn{std::move(outcome)}, *repainter);
}

void run_launch_request_job(ReplySender replies, std::string base, std::string token,
                            std::string account, std::uint16_t world,
                            std::shared_ptr<Repainter> repainter) {
  std::expected<LaunchGrant, AuthError> outcome;
  {
    AuthClient client(base);
    auto answer = client.post_json("launch", {{"token", token}, {"world", world}});
    outcome = answer ? read_grant(*answer) : std::unexpected(std::move(answer.error()));
  }
  // Account and world travel back with the outcome, so the receiver can tell which launch it
  // answers even if the selection has changed meanwhile.
  reply(replies, Launched{std::move(account), world, std::move(outcome)}, *repainter);
}

void run_refresh_job(ReplySender replies, std::string base, std::string token, std::string account,
                     std::shared_ptr<Repainter> repainter) {
  std::expected<Summary, AuthError> outcome;
  {
    AuthClient client(base);
    outcome = client.fetch_account(token);
  }
  reply(replies, Refreshed{std::move(account), std::move(outcome)}, *repainter);
}

void run_sign_out_job(std::string base, std::string token) {
  AuthClient client(base);
  (void)client.sign_out(token);  // a failure is already in the log
}

void start_sign_in_job(ReplySender replies, std::string base, SignInRequest request,
                       std::shared_ptr<Repainter> repainter) {
  // The failure path works with these copies, which the job's moves can't empty; the second also
  // keeps the repainter alive during the call.
  const ReplySender answer = replies;
  const auto window = repainter;
  // The lambda is mutable so that it can move its captured copies on; it can therefore run only
  // once.
  detach_job([=, request = std::move(request)]() mutable {
    run_sign_in_job(std::move(replies), std::move(base), std::move(request), std::move(repainter));
  }, answer, SignedIn{std::unexpected(not_started())}, *window);
}

void start_launch_request_job(ReplySender replies, std::string base, std::string token,
                              std::string account, std::uint16_t world,
                              std::shared_ptr<Repainter> repainter) {
  const ReplySender answer = replies;
  const auto window = repainter;
  // Carries the same account and world as a real answer would, so the receiver handles both alike.
  Launched failure{account, world, std::unexpected(not_started())};
  detach_job([=]() mutable {
    run_launch_request_job(std::move(replies), std::move(base), std::move(token),
                           std::move(account), world, std::move(repainter));
  }, answer, std::move(failure), *window);
}

void start_refresh_job(ReplySender replies, std::string base, std::string token,
                       std::string account, std::shared_ptr<Repainter> repainter) {
  const ReplySender answer = replies;
  const auto window = repainter;
  Refreshed failure{account, std::unexpected(not_started())};
  detach_job([=]() mutable {
    run_refresh_job(std::move(replies), std::move(base), std::move(token), std::move(account),
                    std::move(repainter));
  }, answer, std::move(failure), *window);
}

// With no reply to send, a thread that can't start leaves only a log line, and the service isn't
// told of the sign-out.
void start_sign_out_job(std::string base, std::string token) {
  try {
    std::thread(run_sign_out_job, std::move(base), std::move(token)).detach();
  } catch (const std::system_error& error) {
    log_line(fmt::format("account job not started: {}", error.what()));
  }
}

}  // namespace quell::gui
