#include "launcher/gui/chrome/buttons.hpp"

#include <algorithm>

namespace quell::gui {

ButtonColors button_colors(ButtonStyle style, bool enabled, float h) {
  const float q = std::clamp(h, 0.0f, 1.0f);
  if (!enabled) {
    if (style == ButtonStyle::Member) {
      return {{26, 17, 5, 41}, at_opacity(Palette::warn, 0.35f), at_opacity(Palette::warn, 0.75f)};
    }
    return {rgb(34, 31, 28), Palette::line, Palette::dim};
  }
  switch (style) {
    case ButtonStyle::Primary:
      return {mix(Palette::accent, Palette::hot, std::min(1.0f, 0.6f * h)),
              mix(Palette::hot, rgb(255, 170, 120), q), rgb(24, 12, 6)};
    case ButtonStyle::Member:
      return {mix(Palette::warn, Palette::pale_gold, std::min(1.0f, 0.55f * h)), Palette::pale_gold,
              rgb(34, 22, 6)};
    case ButtonStyle::Secondary:
      return {at_opacity(Palette::line, std::min(1.0f, 0.55f + 0.45f * h)),
              mix(Palette::edge, Palette::accent, q), mix(Palette::muted, Palette::text, q)};
    case ButtonStyle::Quiet:
      break;
  }
  return {mix(rgb(31, 28, 25), rgb(44, 39, 34), q), mix(Palette::edge, rgb(90, 80, 70), q),
          mix(Palette::muted, Palette::text, q)};
}

}  // namespace quell::gui
