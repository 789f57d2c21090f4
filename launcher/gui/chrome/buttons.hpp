// The launcher's own controls: the four-style action button, the square
// icon button, the rail's navigation tabs, section labels and headers.
// They keep no state: hover, press and selection are the toolkit's boolean
// animations under ids derived from the widget's id.
#pragma once

#include <optional>
#include <string_view>

#include "launcher/gui/chrome/page_switch.hpp"
#include "launcher/gui/chrome/palette.hpp"
#include "launcher/gui/pages/page.hpp"
#include "launcher/gui/toolkit/area.hpp"

namespace quell::gui {

enum class ButtonStyle { Primary, Member, Secondary, Quiet };

struct ButtonColors {
  Color fill, border, label;
  bool operator==(const ButtonColors&) const = default;
};

// The look of an action button of `style` at hover value `h` (0..1).
ButtonColors button_colors(ButtonStyle style, bool enabled, float h);

// The widgets' animation ids: the widget's id hashed with one salt per kind.
ui::Id hover_anim_id(ui::Id widget);
ui::Id select_anim_id(ui::Id widget);
ui::Id rail_button_id(Page page);
ui::Id section_link_id(std::string_view title);

ui::Response action_button(ui::Area& area, ui::Rect rect, ui::Id id, std::string_view label,
                           float font_size, std::optional<char32_t> icon, ButtonStyle style,
                           bool enabled);
ui::Response icon_button(ui::Area& area, ui::Rect rect, ui::Id id, char32_t icon, Color hover_fill,
                         float icon_size, bool enabled);
// A navigation tab of the rail; whether it was clicked.
bool rail_button(Page current, ui::Area& area, ui::Rect rect, Page page, char32_t icon,
                 std::string_view label, float scale);
// A small label taking its place in the area's layout, then 4 points.
void section_label(ui::Area& area, std::string_view text);

struct SectionLink {
  std::string_view label;
  Page target;
};
// A page section's title with an optional link to another page.
void page_section_header(const PageSwitch& app, ui::Area& area, ui::Rect rect,
                         std::string_view title, std::optional<SectionLink> link);

}  // namespace quell::gui
