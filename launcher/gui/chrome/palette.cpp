#include "launcher/gui/chrome/palette.hpp"

#include <algorithm>
#include <cmath>

namespace quell::gui {
namespace {

std::uint8_t clamp_byte(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

std::uint8_t scale_byte(std::uint8_t v, float f) {
  return clamp_byte(std::trunc(static_cast<float>(v) * f + 0.5f));
}

std::uint8_t mix_byte(std::uint8_t c, std::uint8_t d, float t) {
  const float from = c, to = d;
  return clamp_byte(std::round(from + (to - from) * t));
}

}  // namespace

Color at_opacity(Color c, float f) {
  return {scale_byte(c.r, f), scale_byte(c.g, f), scale_byte(c.b, f), scale_byte(c.a, f)};
}

Color mix(Color c, Color d, float t) {
  return {mix_byte(c.r, d.r, t), mix_byte(c.g, d.g, t), mix_byte(c.b, d.b, t),
          mix_byte(c.a, d.a, t)};
}

Color scaled_opaque(Color c, float f) {
  return {scale_byte(c.r, f), scale_byte(c.g, f), scale_byte(c.b, f), scale_byte(255, f)};
}

Color tag_color(std::string_view label) {
  if (label == "NEW" || label == "UPDATE") return Palette::accent;
  if (label == "FIX" || label == "PATCH" || label == "HOTFIX") return Palette::good;
  if (label == "LIVE" || label == "EVENT") return Palette::bad;
  if (label == "DEVBLOG" || label == "DEV BLOG") return Palette::steel;
  if (label == "MEMBERS") return Palette::warn;
  if (label == "COMMUNITY") return Palette::lilac;
  return Palette::muted;
}

}  // namespace quell::gui
