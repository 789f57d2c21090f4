/*
 * Moves account requests off the calling thread and brings their outcomes back as channel
 * messages. A start function copies its arguments into a closure for a background thread, where
 * the matching run function makes one client call and turns the answer or the error into a single
 * outcome. If the thread can't be started, the calling thread sends the same kind of reply with an
 * error in it, so the receiver handles both cases alike. Signing out follows the same path but
 * sends no reply.
 */
#include "launcher/gui/work/account_jobs.hpp"

#include <fmt/format.h>

#include <system_error>

#include "launcher/background_threads.hpp"
#include "launcher/paths.hpp"
#include "launcher/platform/desktop.hpp"
#include "launcher/version.hpp"
#include "tarn_shared/text.hpp"

namespace quell::gui {
namespace {

// The message must be queued before the repaint request: the other way round, the window could
// wake, find the channel empty and go idle again with the reply still unread.
void reply(const ReplySender& replies, AccountReply message, Repainter& repainter) {
  replies.send(std::move(message));  // a closed window drops it
  repainter.request_repaint();
}

// Only the launch token is required. An empty resume token is kept as it is, and an account that
// can't be read leaves grant.account empty without failing the launch.
std::expected<LaunchGrant, AuthError> read_grant(const json::Value& answer) {
  LaunchGrant grant;
  grant.launch_token = answer_text(answer, "launch_token");
  grant.resume_token = answer_text(answer, "resume_token");
  if (grant.launch_token.empty())
    return std::unexpected(AuthError{std::string(AUTH_UNEXPECTED), 0});
  if (auto account = summary_from_response(answer)) grant.account = std::move(*account);
  return grant;
}

// Runs `job` on a background thread. When the system can't make one,
// `on_failure` runs instead: a job with a reply answers its failure, so the
// window never waits for an answer that can't come.
template <class Job, class OnFailure>
void detach_job(Job&& job, OnFailure&& on_failure) {
  // Only std::system_error is handled here; another exception passes to the caller. on_failure
  // runs on the calling thread before this function returns, so it may use the caller's locals by
  // reference.
  try {
    start_background_thread("account", std::forward<Job>(job));
  } catch (const std::system_error& error) {
    log_line(fmt::format("account job not started: {}", error.what()));
    on_failure();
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
  nlohmann::json body = {{"device", device_text()},
                         {"email", std::string(tarn_shared::trim_white_space(request.email))},
                         {"password", request.password}};
  if (request.create) body["name"] = std::string(tarn_shared::trim_white_space(request.name));

  // The inner block destroys the client and its answer before the reply goes out, so nothing of
  // the request is left when the window hears of it.
  std::expected<Session, AuthError> outcome;
  {
    AuthClient client(base);
    auto answer = client.post_json(request.create ? "create" : "signin", body);
    outcome = answer ? parse_session(*answer) : std::unexpected(std::move(answer.error()));
  }
  reply(replies, SignedIn{std::move(outcome)}, *repainter);
}

// The account id isn't sent to the service, which gets only the token and the world. It travels
// back in the reply to tell the receiver whose launch this was.
void run_launch_request_job(ReplySender replies, std::string base, std::string token,
                            std::string account, std::uint16_t world,
                            std::shared_ptr<Repainter> repainter) {
  std::expected<LaunchGrant, AuthError> outcome;
  {
    AuthClient client(base);
    auto answer = client.post_json("launch", {{"token", token}, {"world", world}});
    // An answered request can still fail in read_grant, so outcome carries both service errors and
    // unusable answers.
    outcome = answer ? read_grant(*answer) : std::unexpected(std::move(answer.error()));
  }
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
  // The job captures copies because it outlives this call. Copying also leaves the parameters
  // intact for the failure handler, which could not use them had they been moved into the job.
  detach_job([=] { run_sign_in_job(replies, base, request, repainter); },
             [&] { reply(replies, SignedIn{std::unexpected(not_started())}, *repainter); });
}

void start_launch_request_job(ReplySender replies, std::string base, std::string token,
                              std::string account, std::uint16_t world,
                              std::shared_ptr<Repainter> repainter) {
  detach_job([=] { run_launch_request_job(replies, base, token, account, world, repainter); },
             [&] {
               reply(replies, Launched{account, world, std::unexpected(not_started())}, *repainter);
             });
}

void start_refresh_job(ReplySender replies, std::string base, std::string token,
                       std::string account, std::shared_ptr<Repainter> repainter) {
  detach_job([=] { run_refresh_job(replies, base, token, account, repainter); },
             [&] {
               reply(replies, Refreshed{account, std::unexpected(not_started())}, *repainter);
             });
}

void start_sign_out_job(std::string base, std::string token) {
  // Nobody waits for a sign-out, so a failed start needs no reply and leaves only the log line.
  detach_job([=] { run_sign_out_job(base, token); }, [] {});
}

}  // namespace quell::gui
