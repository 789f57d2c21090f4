/*
 * Scales premultiplied colours and converts them to straight-alpha words, dividing the alpha back
 * out of each colour byte.
 */
#include "launcher/gui/toolkit/color.hpp"

#include <algorithm>
#include <cmath>

namespace quell::gui::ui {

namespace {

std::uint8_t scale_byte(std::uint8_t v, float f) {
  return static_cast<std::uint8_t>(std::clamp(static_cast<float>(v) * f + 0.5f, 0.0f, 255.0f));
}

std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}

std::uint32_t unpremultiply(Color c) {
  // Adding half the alpha rounds to nearest: 60 at alpha 120 gives (15300 + 60) / 120 = 128. A
  // byte above its alpha would pass 255, hence the cap. Callers must rule out alpha 0, the
  // divisor.
  auto channel = [&](std::uint8_t v) {
    return std::min<std::uint32_t>(255, (static_cast<std::uint32_t>(v) * 255 + c.a / 2) / c.a);
  };
  return pack(channel(c.r), channel(c.g), channel(c.b), c.a);
}

}  // namespace

Color Color::scaled(float factor) const {
  // clamp lets NaN through, and casting NaN to a byte is undefined.
  const float f = std::isnan(factor) ? 0.0f : std::clamp(factor, 0.0f, 1.0f);
  return {scale_byte(r, f), scale_byte(g, f), scale_byte(b, f), scale_byte(a, f)};
}

std::uint32_t to_straight(Color c, Color hint) {
  if (c.a != 0) return unpremultiply(c);
  if (hint.a == 0) return 0;
  return unpremultiply(hint) & 0x00FFFFFFu;
}

}  // namespace quell::gui::ui
