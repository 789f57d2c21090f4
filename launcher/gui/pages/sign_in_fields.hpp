// The sign-in screen's two widgets: a labelled text field (EMAIL, DISPLAY
// NAME, PASSWORD, PASSWORD AGAIN) and a one-row text link.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "launcher/gui/chrome/palette.hpp"
#include "launcher/gui/pages/sign_in_form.hpp"
#include "launcher/gui/toolkit/area.hpp"

namespace quell::gui {

enum class FieldKind : std::uint8_t { Email = 0, Name = 1, Password = 2, PasswordAgain = 3 };

// What every field of one frame shares: where the form's column lies, the
// form it edits, and what the fields report back to the screen.
struct SignInFields {
  ui::Area& area;
  float left = 0;
  float width = 0;
  SignInForm& form;
  bool submit = false;                  // Enter ended an edit this frame
  std::optional<ui::Id> first_empty;    // the first field drawn empty
  std::optional<float> password_label;  // the PASSWORD label's top
};

// The text edit id of a field kind.
ui::Id signin_field_id(FieldKind kind);

// Draws one labelled field at `y` and advances `y` by 70.
void signin_field(SignInFields& fields, float& y, std::string_view label, FieldKind kind,
                  std::string_view hint);

// A one-row link in "strong" 13.5 pt with its top-left at `pos`; hot and
// underlined while hovered. True when clicked while the form is not busy.
bool signin_link(ui::Area& area, bool busy, std::string_view text, std::string_view salt, ui::Vec2 pos,
                 Color color);
// The width a link's text takes.
float signin_link_width(const ui::Area& area, std::string_view text);

}  // namespace quell::gui
