// A vertical scroll area: its content is laid out from the top of a
// viewport and scrolled by the wheel or by dragging the floating bar. The bar
// floats over the content (6 points wide, 10 while the pointer is on it) and
// shows only while the pointer is in the area; the content fades towards an
// edge beyond which it can still scroll (half strength over 20 points).
// Each id keeps its own scroll position.
#pragma once

#include <functional>

#include "launcher/gui/toolkit/area.hpp"

namespace quell::gui::ui {

struct ScrollOptions {
  // The ground the content fades into at a scrollable edge.
  Color fade_color = Color::rgb(12, 11, 10);
};

struct ScrollState {
  float offset = 0;          // points scrolled from the top
  float content_height = 0;  // as measured on the last frame
};

// Runs `content` with an area as wide as `viewport` starting at its top
// (shifted by the scroll offset) and clipped to it. Returns the state after
// this frame's input.
ScrollState scroll_area(Area& parent, Rect viewport, Id id, const std::function<void(Area&)>& content,
                        const ScrollOptions& options = {});

}  // namespace quell::gui::ui
