// What the sign-in screen does besides drawing: the local checks of the
// form in both modes, the message shown when the account service's address
// is unknown, the forgot-password address, and the submit that starts the
// sign-in job.
//
// The e-mail address and the display name are checked as they are sent:
// trimmed of white space at both ends. The password is sent exactly as
// typed and never logged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/gui/pages/sign_in_form.hpp"
#include "launcher/gui/work/account_jobs.hpp"
#include "launcher/manifest.hpp"

namespace quell::gui {

struct App;

// The fields' limits in Unicode characters. The text edits keep every
// text within them, whatever is typed or pasted.
inline constexpr std::size_t EMAIL_LIMIT = 80;
inline constexpr std::size_t NAME_LIMIT = 12;
inline constexpr std::size_t PASSWORD_LIMIT = 64;
inline constexpr std::size_t MIN_PASSWORD_CHARS = 6;

inline constexpr std::string_view BAD_EMAIL_TEXT = "Please enter a valid email address.";
inline constexpr std::string_view BAD_NAME_TEXT =
    "Display names are 1-12 letters, numbers, spaces, - or _.";
inline constexpr std::string_view SHORT_PASSWORD_TEXT = "Passwords need at least 6 characters.";
inline constexpr std::string_view PASSWORD_MISMATCH_TEXT = "The passwords don't match.";
inline constexpr std::string_view NO_PASSWORD_TEXT = "Please enter your password.";
inline constexpr std::string_view NO_SERVER_TEXT =
    "Can't reach the update server yet, so sign-in isn't available. Check your connection.";
inline constexpr std::string_view NO_SERVICE_TEXT = "Sign-in isn't available for this release yet.";

// Where "Forgot password?" leads when the manifest names no address.
inline constexpr std::string_view DEFAULT_FORGOT_URL = "https://quellmoor.example/account/forgot/";

// The number of Unicode characters in UTF-8 text (bytes that do not
// continue a character).
std::size_t char_count(std::string_view text);

// The first local check that fails for the form in its mode, or none.
// Create mode: e-mail, display name, password length, repeated password;
// sign-in mode: e-mail, password present.
std::optional<std::string_view> check_sign_in(const SignInForm& form);

// The message shown when no service address is known: the update server
// has not answered yet (no manifest), or the release names no service.
std::string_view no_service_text(bool has_manifest);

// The manifest's `forgot_url` when present and not blank once trimmed (the
// text unchanged), else the built-in address.
std::string forgot_address(const Manifest* manifest);

// The footer under the form, naming the credential store by its display
// name; a store whose name begins with "memory" keeps nothing past the run.
// `refused_by` names the store that refused the last sign-in of this run:
// then the footer says so instead of claiming the sign-in is kept there.
std::string sign_in_footer(std::string_view store_name,
                           std::optional<std::string_view> refused_by = std::nullopt);

// The footer for the application's store, and the store that refused its
// last sign-in, if any.
std::string sign_in_footer(const App& app);

// The status line's notice after a sign-in that `store_name` refused to
// keep: the sign-in lasts until the launcher quits.
std::string kept_for_this_run_notice(std::string_view name, std::string_view store_name);

// What the sign-in job is given: e-mail and name trimmed, password as typed.
SignInRequest sign_in_request(const SignInForm& form);

// The submit: runs the checks and resolves the service's address; on a
// failure puts its message into the form's `error`, else sets `busy`,
// clears `error` and starts the sign-in job. Does nothing while busy.
// Whether a job was started.
bool submit_sign_in(App& app, const FrameSnapshot& snapshot);

}  // namespace quell::gui
