// The toolkit's own controls: the single-line text edit (Dear ImGui's,
// dressed in the theme), the checkbox, and a wrapped label.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "launcher/gui/toolkit/area.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"

namespace quell::gui::ui {

struct TextEditOptions {
  FontId font{Family::Proportional, 15};
  Color color = Color::rgb(238, 230, 217);
  std::string_view hint;
  Color hint_color = Color::rgb(100, 93, 84);
  std::size_t max_chars = 0;  // in Unicode characters; 0: no limit
  bool password = false;      // shows every character as a bullet
  bool interactive = true;    // false: read-only
  Vec2 margin;                // inner margin left/right and top/bottom
  bool frame = false;         // the theme's field frame around it
  // The form the edit is a field of: Tab and Shift+Tab move the keyboard
  // focus between a form's fields in drawing order (Ui::focus_moving). An
  // edit of no form (0) lets go of the focus on Tab.
  Id form = 0;
};

struct TextEditResponse {
  Response response;
  bool changed = false;
  bool has_focus = false;
  bool gained_focus = false;
  bool lost_focus = false;
  // It lost the focus this frame with Enter among this frame's keys.
  bool submitted = false;
};

// A single-line text edit over `rect` editing `text`.
TextEditResponse text_edit(Area& area, Rect rect, Id id, std::string& text, const TextEditOptions& options = {});

// The theme's checkbox with its label; takes its cell from the layout.
// A click flips `value`; the response says whether it was clicked.
Response checkbox(Area& area, Id id, bool& value, std::string_view label, const TextFormat& format);

// A label wrapped at the area's available width; takes its cell.
Rect wrapped_label(Area& area, std::string_view text, const TextFormat& format, std::uint32_t max_rows = 0);

}  // namespace quell::gui::ui
