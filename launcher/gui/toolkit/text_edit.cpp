#include <cfloat>
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>
#include <string_view>

#include "launcher/gui/toolkit/fonts.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"
#include "launcher/gui/toolkit/widgets.hpp"

namespace quell::gui::ui {

namespace {

std::size_t utf8_offset_of_char(const char* s, std::size_t len, std::size_t chars) {
  std::size_t pos = 0;
  for (std::size_t n = 0; pos < len && n < chars; ++n) {
    ++pos;
    while (pos < len && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) ++pos;
  }
  return pos;
}

int limit_chars(ImGuiInputTextCallbackData* data) {
  const auto limit = *static_cast<const std::size_t*>(data->UserData);
  const auto len = static_cast<std::size_t>(data->BufTextLen);
  const std::size_t cut = utf8_offset_of_char(data->Buf, len, limit);
  if (cut < len) data->DeleteChars(static_cast<int>(cut), static_cast<int>(len - cut));
  return 0;
}

ImVec4 straight(Color c) { return ImGui::ColorConvertU32ToFloat4(to_straight(c)); }

// Hides the pointer from Dear ImGui while a widget of a higher layer, or a
// later one, lies over this edit.
struct HiddenPointer {
  ImVec2 saved;
  bool active;
  explicit HiddenPointer(bool hide) : saved(ImGui::GetIO().MousePos), active(hide) {
    if (active) ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  }
  ~HiddenPointer() {
    if (active) ImGui::GetIO().MousePos = saved;
  }
};

// Dear ImGui draws a masked text with the font's '*' glyph. While a masked
// edit runs, '*' looks up the bullet instead (baked with every font), so the
// field shows a row of bullets; the font is put back right after.
struct BulletMask {
  static constexpr ImWchar kStar = '*';
  static constexpr ImWchar kBullet = 0x2022;
  ImFont* font = nullptr;
  ImWchar saved = 0;
  BulletMask(ImFont* f, bool masked) {
    if (!masked || !f || f->IndexLookup.Size <= kBullet) return;
    const ImWchar bullet = f->IndexLookup[kBullet];
    if (bullet == static_cast<ImWchar>(-1)) return;
    font = f;
    saved = f->IndexLookup[kStar];
    f->IndexLookup[kStar] = bullet;
  }
  ~BulletMask() {
    if (font) font->IndexLookup[kStar] = saved;
  }
  BulletMask(const BulletMask&) = delete;
  BulletMask& operator=(const BulletMask&) = delete;
};

// Dear ImGui's edit draws straight from the font, which holds only the
// characters baked so far. Every character of the field's text (typed
// ones are baked before the frame that takes them; this is for text put in
// the field otherwise) is asked of the fonts as a label asks for it: one
// not baked yet is baked between frames (and the frame drawn again before
// it is shown); one no font holds, and anything past U+FFFF, draws as the
// font's replacement mark, as in labels.
void note_characters(Fonts& fonts, ImFont* font, std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;  // ASCII is baked from the start
      continue;
    }
    fonts.glyph(font, next_code_point(text, pos));
  }
}

// Dear ImGui edits in 16-bit characters, and counts the UTF-8 length of the
// edit from the bytes it was given. A character past U+FFFF, or bytes that
// are not UTF-8, become U+FFFD in the edit, whose UTF-8 is of another
// length; so what it writes back after an edit ends in stray zero bytes, or
// is cut short (even inside a character). After an edit the text is taken
// from the edit's own characters instead.
void take_edited_text(ImGuiID item, std::string& text) {
  const ImGuiInputTextState* state = ImGui::GetInputTextState(item);
  if (!state || state->CurLenW < 0 || state->CurLenW >= state->TextW.Size) return;
  const ImWchar* begin = state->TextW.Data;
  const ImWchar* end = begin + state->CurLenW;
  std::string out(static_cast<std::size_t>(ImTextCountUtf8BytesFromStr(begin, end)) + 1, '\0');
  const int written = ImTextStrToUtf8(out.data(), static_cast<int>(out.size()), begin, end);
  out.resize(static_cast<std::size_t>(written));
  text = std::move(out);
}

}  // namespace

TextEditResponse text_edit(Area& area, Rect rect, Id id, std::string& text, const TextEditOptions& o) {
  Ui& ui = area.ui();
  TextEditResponse out;
  ui.note_field(o.form, id);
  out.response = area.interact(rect, id, Sense::Click, o.interactive);
  const bool was_focused = ui.has_focus(id);
  if (out.response.hovered && o.interactive) ui.set_cursor(Cursor::Text);

  const Painter painter = area.painter();
  if (o.frame) {
    painter.rect_filled(rect, Corners::same(4), Color::rgb(8, 7, 6));
    painter.rect_stroke(rect, Corners::same(4), 1,
                        was_focused ? Color::rgb(255, 128, 64) : Color::rgb(66, 58, 50));
  }
  ImFont* font = ui.fonts().font(o.font);
  if (!font) return out;

  area.ui().canvas().select(area.layer());
  const Rect clip = area.clip();
  ImGui::PushClipRect(ImVec2(clip.min.x, clip.min.y), ImVec2(std::max(clip.min.x, clip.max.x), std::max(clip.min.y, clip.max.y)), false);
  ImGui::PushFont(font);
  const float inner_h = rect.height() - 2 * o.margin.y;
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, std::max(0.0f, (inner_h - o.font.size) * 0.5f)));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, area.opacity());
  ImGui::PushStyleColor(ImGuiCol_Text, straight(o.color));
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, straight(o.hint_color));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
  ImGui::SetCursorScreenPos(ImVec2(rect.min.x + o.margin.x, rect.min.y + o.margin.y));
  ImGui::SetNextItemWidth(std::max(1.0f, rect.width() - 2 * o.margin.x));
  if (ui.take_focus_request(id) && o.interactive) ImGui::SetKeyboardFocusHere();

  ImGuiInputTextFlags flags = ImGuiInputTextFlags_None;
  if (o.password) flags |= ImGuiInputTextFlags_Password;
  if (!o.interactive) flags |= ImGuiInputTextFlags_ReadOnly;
  std::size_t limit = o.max_chars;
  if (limit) flags |= ImGuiInputTextFlags_CallbackEdit;
  const std::string label = fmt::format("##edit{:016x}", id);
  {
    const bool pointer_elsewhere = ui.pointer() && rect.intersect(clip).contains(*ui.pointer()) && !out.response.hovered;
    HiddenPointer hide(pointer_elsewhere || !o.interactive);
    BulletMask bullets(font, o.password);
    const std::string hint(o.hint);
    out.changed = ImGui::InputTextWithHint(label.c_str(), hint.c_str(), &text, flags, limit ? limit_chars : nullptr,
                                           limit ? &limit : nullptr);
    if (out.changed) take_edited_text(ImGui::GetItemID(), text);
  }
  out.has_focus = ImGui::IsItemActive();
  out.lost_focus = ImGui::IsItemDeactivated();
  out.gained_focus = ImGui::IsItemActivated();
  if (out.has_focus && ui.consume_key(Key::Tab)) {
    // The focus moves on to the form's next field; this one lets go of it
    // now, so that nothing typed after the Tab reaches it.
    ImGui::ClearActiveID();
    ui.move_focus(id, o.form, ui.shift());
    out.has_focus = false;
    out.lost_focus = true;
  }
  out.submitted = out.lost_focus && ui.key_pressed(Key::Enter);
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar(3);
  ImGui::PopFont();
  ImGui::PopClipRect();
  if (limit) {
    const std::size_t cut = utf8_offset_of_char(text.data(), text.size(), limit);
    if (cut < text.size()) text.resize(cut);
  }
  note_characters(ui.fonts(), font, text.empty() ? o.hint : std::string_view(text));
  ui.note_focus(id, out.has_focus);
  return out;
}

}  // namespace quell::gui::ui
