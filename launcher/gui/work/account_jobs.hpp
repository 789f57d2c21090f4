// The account jobs: every call to the account service from the window runs
// on a detached thread of its own. Sign in (or create), launch request and
// refresh each send exactly one AccountReply over the window's channel and
// then request a repaint; sign out answers nothing. Jobs never touch the
// saved accounts, the credential store or the shared state.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "launcher/accounts/auth_client.hpp"
#include "launcher/accounts/summary.hpp"
#include "launcher/gui/work/channel.hpp"
#include "launcher/gui/work/repaint.hpp"

namespace quell::gui {

// The "launch" endpoint's answer as the launcher keeps it.
struct LaunchGrant {
  std::string launch_token;        // never empty
  std::string resume_token;        // empty when the answer has none
  std::optional<Summary> account;  // when the answer carries a readable one

  bool operator==(const LaunchGrant&) const = default;
};

// A finished sign-in or account creation.
struct SignedIn {
  std::expected<Session, AuthError> outcome;
};
// A refreshed account, by id.
struct Refreshed {
  std::string account;
  std::expected<Summary, AuthError> outcome;
};
// A finished launch request: the account that asked and the world.
struct Launched {
  std::string account;
  std::uint16_t world = 0;
  std::expected<LaunchGrant, AuthError> outcome;
};

using AccountReply = std::variant<SignedIn, Refreshed, Launched>;
using ReplySender = Sender<AccountReply>;
using ReplyReceiver = Receiver<AccountReply>;

// What the sign-in form hands to the sign-in job.
struct SignInRequest {
  std::string email;
  std::string name;      // used when creating
  std::string password;  // sent exactly as typed
  bool create = false;
};

// "Quellmoor Launcher 0.3.0 (macOS)", with the platform this runs on.
std::string device_text();

// The jobs' bodies, run on the calling thread.
void run_sign_in_job(ReplySender replies, std::string base, SignInRequest request,
                     std::shared_ptr<Repainter> repainter);
void run_launch_request_job(ReplySender replies, std::string base, std::string token,
                            std::string account, std::uint16_t world,
                            std::shared_ptr<Repainter> repainter);
void run_refresh_job(ReplySender replies, std::string base, std::string token, std::string account,
                     std::shared_ptr<Repainter> repainter);
void run_sign_out_job(std::string base, std::string token);

// The same jobs, each started on a detached thread of its own.
void start_sign_in_job(ReplySender replies, std::string base, SignInRequest request,
                       std::shared_ptr<Repainter> repainter);
void start_launch_request_job(ReplySender replies, std::string base, std::string token,
                              std::string account, std::uint16_t world,
                              std::shared_ptr<Repainter> repainter);
void start_refresh_job(ReplySender replies, std::string base, std::string token,
                       std::string account, std::shared_ptr<Repainter> repainter);
void start_sign_out_job(std::string base, std::string token);

}  // namespace quell::gui
