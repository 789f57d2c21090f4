/*
 * Holds the launcher's one shared Style and copies it onto Dear ImGui's style. apply_style starts
 * from ImGui's dark colours and overwrites chosen entries, so a colour not named here keeps its
 * dark value. Theme colours pass through vec on the way, because they are stored premultiplied
 * while ImGui takes straight alpha.
 */
#include "launcher/gui/theme.hpp"

#include <imgui.h>

namespace quell::gui {

namespace {

ImVec4 vec(ui::Color c) {
  return ImGui::ColorConvertU32ToFloat4(ui::to_straight(c));
}

}  // namespace

const Style& launcher_style() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const Style style;
  return style;
}

void apply_style(ImGuiStyle& s, const Style& style) {
  // Has to come first: it writes ImGui's colour table and would undo the assignments below.
  ImGui::StyleColorsDark(&s);
  const Theme& t = style.theme;
  s.Colors[ImGuiCol_Text] = vec(t.text);
  s.Colors[ImGuiCol_Separator] = vec(t.noninteractive_stroke.color);
  s.Colors[ImGuiCol_Border] = vec(t.inactive_stroke.color);
  s.Colors[ImGuiCol_SeparatorHovered] = vec(t.hovered_stroke.color);
  for (ImGuiCol c : {ImGuiCol_FrameBg, ImGuiCol_Button, ImGuiCol_Header})
    s.Colors[c] = vec(t.inactive_fill);
  for (ImGuiCol c : {ImGuiCol_FrameBgHovered, ImGuiCol_ButtonHovered, ImGuiCol_HeaderHovered})
    s.Colors[c] = vec(t.hovered_fill);
  for (ImGuiCol c : {ImGuiCol_FrameBgActive, ImGuiCol_ButtonActive, ImGuiCol_HeaderActive,
                     ImGuiCol_CheckMark, ImGuiCol_SliderGrabActive})
    s.Colors[c] = vec(t.active_fill);
  s.Colors[ImGuiCol_TextSelectedBg] = vec(t.selection);
  s.Colors[ImGuiCol_NavHighlight] = vec(t.selection_stroke.color);
  s.Colors[ImGuiCol_WindowBg] = vec(t.window_fill);
  s.Colors[ImGuiCol_PopupBg] = vec(t.window_fill);
  s.Colors[ImGuiCol_ChildBg] = vec(t.panel_fill);
  s.Colors[ImGuiCol_MenuBarBg] = vec(t.panel_fill);
  s.Colors[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
  s.FrameBorderSize = t.inactive_stroke.width;
  s.FrameRounding = t.widget_radius;
  s.GrabRounding = t.widget_radius;
  s.PopupRounding = t.widget_radius;
  s.TabRounding = t.widget_radius;
  s.WindowRounding = t.window_radius;
  s.ChildRounding = t.window_radius;
  s.ItemSpacing = ImVec2(style.item_spacing.x, style.item_spacing.y);
  s.ScrollbarSize = style.scroll.bar_width;
  s.GrabMinSize = style.scroll.handle_min_length;
  // Half the width gives fully round ends: a bar 10 wide gets radius 5.
  s.ScrollbarRounding = style.scroll.bar_width * 0.5f;
}

}  // namespace quell::gui
