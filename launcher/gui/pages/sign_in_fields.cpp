/*
 * Draws the sign-in form's labelled text fields and its links, and takes their input in the same
 * call. The caller passes one SignInFields and one running y through the fields from top to
 * bottom. Each field edits the form's own string in place, moves y on to the next field and leaves
 * its findings in the shared struct for the screen to read afterwards. Links stand apart from that
 * column: the caller gives their position and can measure one first to align it.
 */
#include "launcher/gui/pages/sign_in_fields.hpp"

#include <algorithm>

#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/pages/sign_in_submit.hpp"
#include "launcher/gui/toolkit/widgets.hpp"

namespace quell::gui {
namespace {

// A field: label row, box, and the gap to the next field (70 in all).
constexpr float kLabelSize = 12.5f;
constexpr float kLabelSpacing = 1.4f;
constexpr float kLabelAdvance = 18;
constexpr float kBoxHeight = 40;
constexpr float kBoxRadius = 6;
constexpr float kBoxPadding = 12;
// Counted from the box's top: 40 of box and 12 of gap, which with the label's 18 makes the 70.
constexpr float kBoxAdvance = 52;
constexpr float kEditSize = 15.5f;
constexpr Color kBoxFill = rgb(10, 9, 8);

constexpr float kLinkSize = 13.5f;
constexpr float kLinkGrow = 3;

// Returns a reference into the form, so an edit lands there directly with nothing to copy back.
std::string& text_of(SignInForm& form, FieldKind kind) {
  switch (kind) {
    case FieldKind::Email:
      return form.email;
    case FieldKind::Name:
      return form.name;
    case FieldKind::Password:
      return form.password;
    case FieldKind::PasswordAgain:
      break;
  }
  return form.password_again;
}

std::size_t limit_of(FieldKind kind) {
  switch (kind) {
    case FieldKind::Email:
      return EMAIL_LIMIT;
    case FieldKind::Name:
      return NAME_LIMIT;
    case FieldKind::Password:
    case FieldKind::PasswordAgain:
      break;
  }
  return PASSWORD_LIMIT;
}

bool masked(FieldKind kind, const SignInForm& form) {
  const bool password = kind == FieldKind::Password || kind == FieldKind::PasswordAgain;
  return password && !form.show_password;
}

}  // namespace

// The id depends on the kind alone, so a field keeps it when other fields appear above it.
ui::Id signin_field_id(FieldKind kind) {
  return ui::make_id("signin-field", static_cast<std::uint64_t>(kind));
}

void signin_field(SignInFields& f, float& y, std::string_view label, FieldKind kind,
                  std::string_view hint) {
  ui::Area& area = f.area;
  if (kind == FieldKind::Password) f.password_label = y;
  paint_text(area, label, cond(kLabelSize), Palette::subtle, 1, f.left, y, f.width, kLabelSpacing);
  y += kLabelAdvance;

  const ui::Id id = signin_field_id(kind);
  const Rect box = Rect::from_size({f.left, y}, {f.width, kBoxHeight});
  const ui::Painter p = area.painter();
  p.rect_filled(box, Corners::same(kBoxRadius), kBoxFill);
  p.rect_stroke(box, Corners::same(kBoxRadius), 1,
                area.ui().has_focus(id) ? Palette::accent : Palette::edge);

  std::string& text = text_of(f.form, kind);
  // Read before the edit below can change the text, so first_empty goes by what the field held
  // when the frame reached it.
  const bool empty = text.empty();
  ui::TextEditOptions o;
  o.font = body(kEditSize);
  o.color = Palette::text;
  o.hint = hint;
  o.hint_color = Palette::dim;
  o.max_chars = limit_of(kind);
  o.password = masked(kind, f.form);
  o.interactive = !f.form.busy;
  o.form = ui::make_id("signin-form");
  const Rect inner{{box.left() + kBoxPadding, box.top()}, {box.right() - kBoxPadding, box.bottom()}};
  const ui::TextEditResponse r = ui::text_edit(area, inner, id, text, o);

  if (empty && !f.first_empty) f.first_empty = id;
  // Only ever set here, so a later field cannot undo an earlier one's Enter.
  if (r.submitted) f.submit = true;
  y += kBoxAdvance;
}

// Uses the same font and no-wrap layout as signin_link, so the two widths agree; the colour plays
// no part.
float signin_link_width(const ui::Area& area, std::string_view text) {
  return layout_run(area, text, strong(kLinkSize), Palette::text, 0, kNoWrap, 1).size.x;
}

bool signin_link(ui::Area& area, bool busy, std::string_view text, std::string_view salt, Vec2 pos,
                 Color color) {
  const ui::TextLayout layout = layout_run(area, text, strong(kLinkSize), color, 0, kNoWrap, 1);
  const Rect rect = Rect::from_size(pos, layout.size);
  const ui::Response r = area.interact(rect.expand(kLinkGrow), ui::make_id(salt), ui::Sense::Click);
  const ui::Painter p = area.painter();
  if (r.hovered) {
    p.text(pos, layout, Palette::hot);
    p.line({rect.left(), rect.bottom() + 1}, {rect.right(), rect.bottom() + 1}, 1, Palette::hot);
    area.ui().set_cursor(ui::Cursor::PointingHand);
  } else {
    p.text(pos, layout);
  }
  // A busy form still shows the hover, but the click is dropped.
  return r.clicked && !busy;
}

}  // namespace quell::gui
