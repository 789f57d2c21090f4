// The launcher's dark theme and text styles, and their mapping onto Dear
// ImGui's style (which the toolkit's text edits and the window root use).
// Colours are premultiplied, as the palette writes them.
#pragma once

#include "launcher/gui/toolkit/color.hpp"
#include "launcher/gui/toolkit/fonts.hpp"
#include "launcher/gui/toolkit/geometry.hpp"

struct ImGuiStyle;

namespace quell::gui {

struct Stroke {
  float width = 1.0f;
  ui::Color color;
};

// The launcher's changes to the toolkit's dark theme; everything else stays as
// the dark theme has it. Widget fills stand for both the fill and the weak
// fill.
struct Theme {
  ui::Color text = ui::Color::rgb(238, 230, 217);
  Stroke noninteractive_stroke{1.0f, ui::Color::rgb(40, 36, 32)};
  ui::Color inactive_fill = ui::Color::rgb(31, 28, 25);
  Stroke inactive_stroke{1.0f, ui::Color::rgb(66, 58, 50)};
  ui::Color hovered_fill = ui::Color::rgb(44, 39, 34);
  Stroke hovered_stroke{1.0f, ui::Color::premultiplied(162, 69, 27, 179)};  // the accent at 0.7
  ui::Color active_fill = ui::Color::rgb(232, 98, 38);
  float widget_radius = 4;  // inactive, hovered, active and open widgets
  ui::Color selection = ui::Color::premultiplied(128, 54, 21, 140);  // the accent at 0.55
  Stroke selection_stroke{1.0f, ui::Color::rgb(255, 128, 64)};
  ui::Color hyperlink = ui::Color::rgb(232, 98, 38);
  ui::Color text_edit_background = ui::Color::rgb(8, 7, 6);
  float window_radius = 10;
  ui::Color window_fill = ui::Color::rgb(22, 20, 18);
  ui::Color panel_fill = ui::Color::rgb(12, 11, 10);
};

// The text styles the screens name.
struct TextStyles {
  ui::FontId body{ui::Family::Proportional, 15};
  ui::FontId button{ui::Family::Strong, 14};
  ui::FontId small{ui::Family::Proportional, 12};
};

// The floating scroll bar.
struct ScrollStyle {
  bool floating = true;
  float bar_width = 10;
  float handle_min_length = 12;
  float inner_margin = 4;
  float outer_margin = 0;
  float floating_width = 6;
  float floating_allocated_width = 0;
  float background_opacity[3] = {0, 0.4f, 0.7f};  // dormant, active, interacting
  float handle_opacity[3] = {0, 0.6f, 1.0f};
  float fade_strength = 0.5f;
  float fade_size = 20;
};

struct Style {
  Theme theme;
  TextStyles text;
  ui::Vec2 item_spacing{8, 6};
  ScrollStyle scroll;
  float animation_time = 0.18f;
};

// The launcher's look.
const Style& launcher_style();

// Writes the style onto Dear ImGui's dark style: colours (translucent ones
// converted to straight alpha), roundings, borders, spacing, scroll bar.
void apply_style(ImGuiStyle& imgui, const Style& style);

}  // namespace quell::gui
