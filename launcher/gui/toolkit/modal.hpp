// A modal dialog: a backdrop over the whole window that takes every press
// beneath it, and a framed box centred in the window on the modal layer,
// sized to its content (measured on the previous frame).
#pragma once

#include <functional>

#include "launcher/gui/toolkit/area.hpp"

namespace quell::gui::ui {

struct ModalStyle {
  Color backdrop = Color::premultiplied(0, 0, 0, 150);
  Color fill = Color::rgb(22, 20, 18);
  Color border = Color::rgb(66, 58, 50);
  float border_width = 1;
  float radius = 12;
  float margin = 26;
  Shadow shadow{{0, 12}, 40, 0, Color::premultiplied(0, 0, 0, 170)};
  float content_width = 560;
};

struct ModalResponse {
  bool backdrop_clicked = false;
  // Escape was pressed while this modal was the top-most one and no popup
  // was open; the key press is taken.
  bool escape = false;
  Rect frame;
};

ModalResponse modal(Ui& ui, Id id, const ModalStyle& style, const std::function<void(Area&)>& content);

}  // namespace quell::gui::ui
