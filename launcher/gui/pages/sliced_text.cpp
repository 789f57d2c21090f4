#include "launcher/gui/pages/sliced_text.hpp"

#include <algorithm>
#include <string_view>

namespace quell::gui {
namespace {

// Where the slice from `begin` ends: `max_bytes` on, or sooner so as not to
// cut a UTF-8 sequence.
std::size_t slice_end(std::string_view text, std::size_t begin, std::size_t max_bytes) {
  if (text.size() - begin <= max_bytes) return text.size();
  std::size_t end = begin + max_bytes;
  while (end > begin + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

void drop_last_row(ui::TextLayout& layout, float row_height) {
  layout.glyphs.resize(layout.row_first_glyphs.back());
  layout.row_first_glyphs.pop_back();
  layout.row_offsets.pop_back();
  layout.row_widths.pop_back();
  layout.size.x = layout.row_widths.empty() ? 0 : std::ranges::max(layout.row_widths);
  layout.size.y = static_cast<float>(layout.row_widths.size()) * row_height;
}

}  // namespace

void lay_out_next_slice(ui::Fonts& fonts, SlicedText& t, const ui::TextFormat& format, float width,
                        std::size_t max_bytes) {
  if (t.done) return;
  const std::string_view text = t.text;
  std::size_t end = 0;
  ui::TextLayout layout;
  // A slice that makes one row only may have cut it short: it grows until
  // it makes two, or reaches the end of the text.
  for (std::size_t bytes = std::max<std::size_t>(max_bytes, 1);; bytes *= 2) {
    end = slice_end(text, t.laid, bytes);
    layout = ui::layout_text(fonts, text.substr(t.laid, end - t.laid), format,
                             {.max_width = width, .max_rows = 0});
    if (end == text.size() || layout.rows() > 1) break;
  }
  std::size_t laid = end;
  if (end < text.size() && layout.rows() > 1) {
    laid = t.laid + layout.row_offsets.back();
    drop_last_row(layout, format.line_height.value_or(format.font.size));
  }
  t.laid = laid;
  t.done = laid >= text.size();
  const float height = layout.size.y;
  t.slices.push_back({t.height, std::move(layout)});
  t.height += height;
}

}  // namespace quell::gui
