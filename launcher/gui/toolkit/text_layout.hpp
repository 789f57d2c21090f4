// Text layout: several sections (family, size, colour, letter spacing, line
// height) flowed into rows under a wrap width, with a row limit that ends in
// the ellipsis "…". A layout is measured before it is painted and can be
// painted again in another colour (Painter::text).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/gui/toolkit/color.hpp"
#include "launcher/gui/toolkit/fonts.hpp"
#include "launcher/gui/toolkit/geometry.hpp"

namespace quell::gui::ui {

// Where a section's glyphs sit in a row taller than themselves.
enum class VAlign : std::uint8_t { Bottom, Center, Top };

struct TextFormat {
  FontId font;
  Color color = WHITE;
  // Extra points between two glyphs (not after the last one).
  float letter_spacing = 0;
  // A fixed row height; the font's own height (its size) otherwise. The
  // glyphs sit in the middle of the taller row.
  std::optional<float> line_height;
  VAlign valign = VAlign::Bottom;
};

struct TextSection {
  std::string_view text;
  TextFormat format;
};

struct Wrap {
  float max_width = std::numeric_limits<float>::infinity();
  // 0: no limit. Text beyond the last allowed row is cut and the row ends
  // in "…".
  std::uint32_t max_rows = 0;
};

struct LaidGlyph {
  Rect rect;  // relative to the layout's top-left corner
  Vec2 uv0;
  Vec2 uv1;
  std::uint16_t section = 0;
};

struct TextLayout {
  std::vector<LaidGlyph> glyphs;
  std::vector<Color> colors;  // one per section
  std::vector<float> row_widths;
  // Where each row starts: a byte offset into the sections' texts taken one
  // after another, and the index of its first glyph. A long text can be laid
  // out a slice at a time from the start of a slice's last row, which the
  // end of the slice may have cut short.
  std::vector<std::size_t> row_offsets;
  std::vector<std::size_t> row_first_glyphs;
  Vec2 size;
  bool elided = false;

  std::size_t rows() const { return row_widths.size(); }
  bool empty() const { return glyphs.empty(); }
};

// The most characters one row is given. A text with a row limit is laid out
// up to `max_rows` times as many characters, and a line without a wrap
// width up to this many: what is cut ends in "…" (no row that a window can
// show holds that many characters at the sizes the screens use).
inline constexpr std::size_t MAX_ROW_CHARS = 1024;

TextLayout layout_text(Fonts& fonts, std::span<const TextSection> sections, const Wrap& wrap = {});
TextLayout layout_text(Fonts& fonts, std::string_view text, const TextFormat& format, const Wrap& wrap = {});

// Decodes one code point from UTF-8 at `pos` and advances it; invalid bytes
// give U+FFFD.
char32_t next_code_point(std::string_view s, std::size_t& pos);

}  // namespace quell::gui::ui
