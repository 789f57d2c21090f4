// The sign-in and create-account form's state, kept by the window
// application between frames, and the two operations that several screens
// share: opening the form and writing the status line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quell::gui {

struct App;

struct SignInForm {
  std::string email;  // as typed
  std::string name;   // create mode only
  std::string password;
  std::string password_again;        // create mode only
  std::optional<std::string> error;  // shown above the submit button
  bool open = false;                 // the sign-in screen shows in place of Home
  bool create = false;               // create-account mode
  bool show_password = false;        // password fields unmasked
  bool busy = false;                 // a sign-in or create request is in flight
  bool focus = false;                // next frame: focus the first empty field

  // Empties every field and clears every flag: the screen closes.
  void reset() { *this = SignInForm{}; }
};

// Opens the form in sign-in mode and shows it: the page becomes Home (the
// only page the screen shows on) and an open article closes; error
// cleared, both password fields emptied, the e-mail replaced when one is
// given, focus requested, the world picker and the character list closed.
// The name and the show-password and busy flags stay as they are.
void open_sign_in(App& app, const std::optional<std::string>& email = std::nullopt);

// The same, leaving the page and an open article as they are: at start the
// form waits behind the start page that was asked for.
void open_sign_in_form(App& app, const std::optional<std::string>& email = std::nullopt);

// Replaces the shared status text and its error flag under the shared
// state's lock; a notice it replaces ends. Requests no repaint.
void set_status(App& app, std::string_view text, bool error);

// Puts a notice on the status line: not an error, and kept there in place
// of the primary action's text until another status replaces it or
// end_notice is called. Requests no repaint.
void show_notice(App& app, std::string_view text);

// Ends a notice: the status line shows the primary action's text again.
void end_notice(App& app);

}  // namespace quell::gui
