/*
 * Checks the sign-in form, words its messages and starts the job that signs in. A submit passes
 * through the local checks, then the lookup of the service's address, and a failure in either puts
 * a message in the form and ends there. Only after both is the form marked busy and a copy of its
 * values handed to the job. Nothing here clears the busy mark, so whoever takes the job's reply
 * must do it before another submit can start.
 */
#include "launcher/gui/pages/sign_in_submit.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "launcher/accounts/auth_client.hpp"
#include "launcher/gui/app.hpp"
#include "tarn_shared/protocol/player_rules.hpp"
#include "tarn_shared/text.hpp"

namespace quell::gui {
namespace {

using tarn_shared::trim_white_space;
using tarn_shared::protocol::valid_email;
using tarn_shared::protocol::valid_name;

}  // namespace

// Bytes of the form 10xxxxxx continue a character and are skipped: "é" is the two bytes C3 A9 and
// counts as one.
std::size_t char_count(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::optional<std::string_view> check_sign_in(const SignInForm& form) {
  if (!valid_email(trim_white_space(form.email))) return BAD_EMAIL_TEXT;
  if (!form.create) {
    if (form.password.empty()) return NO_PASSWORD_TEXT;
    return std::nullopt;
  }
  if (!valid_name(trim_white_space(form.name))) return BAD_NAME_TEXT;
  // Counted in characters, so six "é" pass although they take 12 bytes.
  if (char_count(form.password) < MIN_PASSWORD_CHARS) return SHORT_PASSWORD_TEXT;
  if (form.password != form.password_again) return PASSWORD_MISMATCH_TEXT;
  return std::nullopt;
}

std::string_view no_service_text(bool has_manifest) {
  return has_manifest ? NO_SERVICE_TEXT : NO_SERVER_TEXT;
}

std::string forgot_address(const Manifest* manifest) {
  if (manifest && manifest->forgot_url && !trim_white_space(*manifest->forgot_url).empty())
    return *manifest->forgot_url;
  return std::string(DEFAULT_FORGOT_URL);
}

std::string sign_in_footer(std::string_view store_name,
                           std::optional<std::string_view> refused_by) {
  // A refusal goes before the store's name, since the store exists but does not hold this sign-in.
  if (refused_by)
    return fmt::format(
        "The {} didn't keep your last sign-in, so you'll sign in again next time. The launcher "
        "never asks for payment details.",
        *refused_by);
  if (store_name.starts_with("memory"))
    return "This computer has no credential store, so you'll sign in again next time. The "
           "launcher never asks for payment details.";
  return fmt::format(
      "Your sign-in is kept in the {}, never in a file. The launcher never asks for payment "
      "details.",
      store_name);
}

std::string sign_in_footer(const App& app) {
  std::optional<std::string_view> refused_by;
  if (app.sign_in_refused_by) refused_by = *app.sign_in_refused_by;
  // Having no store at all is passed on as "memory", which selects the text about a computer
  // without a credential store.
  return sign_in_footer(app.accounts.store ? app.accounts.store->name() : "memory", refused_by);
}

std::string kept_for_this_run_notice(std::string_view name, std::string_view store_name) {
  return fmt::format(
      "Signed in as {} until you quit: the {} didn't keep the sign-in, so you'll sign in again "
      "next time.",
      name, store_name);
}

SignInRequest sign_in_request(const SignInForm& form) {
  return SignInRequest{std::string(trim_white_space(form.email)),
                       std::string(trim_white_space(form.name)), form.password, form.create};
}

bool submit_sign_in(App& app, const FrameSnapshot& snapshot) {
  SignInForm& form = app.sign_in;
  if (form.busy) return false;
  if (auto failed = check_sign_in(form)) {
    form.error = std::string(*failed);
    return false;
  }
  const Manifest* manifest = snapshot.manifest.get();
  const auto address = resolve_auth_url(app.auth_url_override, manifest);
  if (!address) {
    form.error = std::string(no_service_text(manifest != nullptr));
    return false;
  }
  // Set before the job starts, so a submit in a following frame is turned away at the top.
  form.busy = true;
  form.error.reset();
  start_sign_in_job(app.replies_tx, *address, sign_in_request(form), app.ctx);
  return true;
}

}  // namespace quell::gui
