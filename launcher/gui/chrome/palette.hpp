// The window's one set of colours and the ways the screens derive
// translucent colours from them: a colour at an opacity (ui::Color::scaled),
// a mixture of two, and an opaque colour scaled into a translucent one.
#pragma once

#include <cstdint>
#include <string_view>

#include "launcher/gui/toolkit/color.hpp"

namespace quell::gui {

using ui::Color;

constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return Color::rgb(r, g, b);
}

struct Palette {
  static constexpr Color text = rgb(238, 230, 217);
  static constexpr Color muted = rgb(196, 186, 172);
  static constexpr Color subtle = rgb(146, 136, 123);
  static constexpr Color dim = rgb(100, 93, 84);
  static constexpr Color accent = rgb(232, 98, 38);
  static constexpr Color hot = rgb(255, 128, 64);
  static constexpr Color good = rgb(112, 190, 92);
  static constexpr Color warn = rgb(222, 168, 66);
  static constexpr Color bad = rgb(214, 72, 56);
  static constexpr Color steel = rgb(98, 146, 178);
  static constexpr Color lilac = rgb(170, 132, 214);
  static constexpr Color pale_gold = rgb(250, 212, 120);
  static constexpr Color on_accent = rgb(26, 12, 4);
  static constexpr Color ink = rgb(20, 14, 10);
  static constexpr Color line = rgb(40, 36, 32);
  static constexpr Color edge = rgb(66, 58, 50);
  static constexpr Color placeholder = rgb(22, 20, 18);
  static constexpr Color panel = rgb(17, 15, 13);
  static constexpr Color ground = rgb(12, 11, 10);
};

// Each byte c + (d - c) * t, rounded half away from zero, clamped to 0..255.
Color mix(Color c, Color d, float t);
// White at the opacity alpha/255, written as its premultiplied bytes.
constexpr Color white_alpha(std::uint8_t alpha) {
  return {alpha, alpha, alpha, alpha};
}
// The colour's R, G, B scaled by `f` with alpha 255 * f (each plus 0.5,
// truncated); the colour's own alpha is not used. Glows and hover fills.
Color scaled_opaque(Color c, float f);

// The colour of a news or patch tag, by its (upper-cased) label.
Color tag_color(std::string_view label);

}  // namespace quell::gui
