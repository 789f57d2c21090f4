/*
 * Derives new colours by arithmetic on the bytes of given ones, and maps tag labels to palette
 * colours.
 */
#include "launcher/gui/chrome/palette.hpp"

#include <algorithm>
#include <cmath>

namespace quell::gui {
namespace {

std::uint8_t clamp_byte(float v) {
  // Converting a float outside the byte's range is undefined, so the clamp comes first. The cast
  // truncates, which is why mix_byte rounds beforehand.
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

std::uint8_t mix_byte(std::uint8_t c, std::uint8_t d, float t) {
  const float from = c, to = d;
  return clamp_byte(std::round(from + (to - from) * t));
}

}  // namespace

Color mix(Color c, Color d, float t) {
  return {mix_byte(c.r, d.r, t), mix_byte(c.g, d.g, t), mix_byte(c.b, d.b, t),
          mix_byte(c.a, d.a, t)};
}

Color scaled_opaque(Color c, float f) {
  // Rebuilding the colour from R, G and B sets its alpha to 255 before the scaling.
  return Color::rgb(c.r, c.g, c.b).scaled(f);
}

Color tag_color(std::string_view label) {
  // The match is exact and case-sensitive, so "new" gets the muted colour.
  if (label == "NEW" || label == "UPDATE") return Palette::accent;
  if (label == "FIX" || label == "PATCH" || label == "HOTFIX") return Palette::good;
  if (label == "LIVE" || label == "EVENT") return Palette::bad;
  if (label == "DEVBLOG" || label == "DEV BLOG") return Palette::steel;
  if (label == "MEMBERS") return Palette::warn;
  if (label == "COMMUNITY") return Palette::lilac;
  return Palette::muted;
}

}  // namespace quell::gui
