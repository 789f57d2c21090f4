// The look and behaviour the world picker and the character list share:
// a shadowed panel floating above the play bar on the overlay layer, its
// title, its rows with their hover and current looks, row ids that stay
// apart for repeated keys, and closing on a press outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "launcher/gui/toolkit/area.hpp"

namespace quell::gui {

// The panel's rectangle: `left`, `width` and `height` given, its bottom 10
// above the play bar of the window `window`.
ui::Rect panel_above_play_bar(ui::Rect window, float left, float width, float height);

// Shadow, ground, border and title; also makes the panel one hover area,
// so nothing beneath it reacts to the pointer.
void paint_panel(ui::Area& overlay, ui::Rect panel, ui::Id id, std::string_view title);

struct PanelRow {
  ui::Response response;
  float hover = 0;  // 0..1, over 0.1 s while the pointer is over the row
};
// An interactive row: the current look (accent tint and a bar at the left,
// `bar_inset` from the row's top and bottom) or the hover look. The pointer
// counts as over the row also while it is over a control inside it.
PanelRow panel_row(ui::Area& overlay, ui::Rect row, ui::Id id, bool current, float bar_inset);

// How many earlier keys equal each key: the occurrence that salts the id of
// a row whose key repeats, so two rows never share an id.
template <class Key>
std::vector<std::size_t> key_occurrences(const std::vector<Key>& keys) {
  std::vector<std::size_t> out(keys.size(), 0);
  for (std::size_t i = 0; i < keys.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (keys[j] == keys[i]) ++out[i];
  return out;
}

// The id of a row: the salt and the key, and for a repeated key its
// occurrence too.
ui::Id row_id(std::string_view salt, std::uint64_t key, std::size_t occurrence);
ui::Id row_id(std::string_view salt, std::string_view key, std::size_t occurrence);

// Whether a pointer button went down this frame outside both rectangles.
bool pressed_outside(const ui::Ui& ui, ui::Rect panel, ui::Rect chip);

}  // namespace quell::gui
