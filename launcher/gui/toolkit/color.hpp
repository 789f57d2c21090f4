// The toolkit's colour: 8-bit RGBA with premultiplied alpha, the launcher's
// convention. Conversion to what the renderer blends (straight alpha) happens
// once, inside the painter.
#pragma once

#include <cstdint>

namespace quell::gui::ui {

struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  // An opaque colour.
  static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
  // A colour given by its premultiplied bytes, as the palette writes them.
  static constexpr Color premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return {r, g, b, a};
  }
  // Every byte scaled by `factor` (clamped to 0..1), plus 0.5, truncated: the
  // colour at that opacity.
  Color scaled(float factor) const;

  friend constexpr bool operator==(Color, Color) = default;
};

inline constexpr Color TRANSPARENT{0, 0, 0, 0};
inline constexpr Color WHITE{255, 255, 255, 255};
inline constexpr Color BLACK{0, 0, 0, 255};

// Straight-alpha 0xAABBGGRR (Dear ImGui's packing) of a premultiplied colour.
// A fully transparent colour keeps the colour of `hint`, so that a fade
// from `hint` to transparent keeps its hue all the way.
std::uint32_t to_straight(Color c, Color hint = TRANSPARENT);

}  // namespace quell::gui::ui
