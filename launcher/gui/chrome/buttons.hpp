// The launcher's own controls: the four-style action button, the square
// icon button, the rail's navigation tabs, section labels and headers.
#pragma once

#include "launcher/gui/chrome/palette.hpp"

namespace quell::gui {

enum class ButtonStyle { Primary, Member, Secondary, Quiet };

struct ButtonColors {
  Color fill, border, label;
  bool operator==(const ButtonColors&) const = default;
};

// The look of an action button of `style` at hover value `h` (0..1).
ButtonColors button_colors(ButtonStyle style, bool enabled, float h);

}  // namespace quell::gui
