#include "launcher/gui/toolkit/text_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <imgui.h>

namespace quell::gui::ui {

namespace {

constexpr char32_t ELLIPSIS = 0x2026;
constexpr float FIT_SLACK = 0.01f;  // rounding room when comparing widths

struct Item {
  const ImFontGlyph* glyph = nullptr;
  float scale = 1;
  float advance = 0;
  std::uint16_t section = 0;
  std::size_t offset = 0;  // of its code point in the sections' texts
  bool space = false;
  bool newline = false;
};

struct Row {
  std::vector<Item> items;
  std::size_t begin = 0;  // first item of the row in the whole text
};

struct Flow {
  Fonts& fonts;
  std::span<const TextSection> sections;
  // Each section's font and scale, looked up once rather than per glyph.
  std::vector<ImFont*> section_fonts;
  std::vector<float> section_scales;

  Flow(Fonts& f, std::span<const TextSection> s) : fonts(f), sections(s) {
    for (const TextSection& section : sections) {
      section_fonts.push_back(fonts.font(section.format.font));
      section_scales.push_back(fonts.scale(section.format.font));
    }
  }

  const TextFormat& format(std::uint16_t s) const { return sections[s].format; }

  Item make(char32_t cp, std::uint16_t s) const {
    ImFont* font = section_fonts[s];
    Item it;
    it.section = s;
    it.scale = section_scales[s];
    it.newline = cp == '\n';
    it.space = cp == ' ' || cp == '\t' || cp == 0x3000;
    if (it.newline) return it;
    it.glyph = fonts.glyph(font, cp == '\t' ? ' ' : cp);
    it.advance = it.glyph ? it.glyph->AdvanceX * it.scale : 0;
    return it;
  }

  float spacing_after(const Item& it) const { return format(it.section).letter_spacing; }

  float width(std::span<const Item> items) const {
    float w = 0;
    for (std::size_t i = 0; i < items.size(); ++i) w += (i ? spacing_after(items[i - 1]) : 0) + items[i].advance;
    return w;
  }

  float section_height(std::uint16_t s) const {
    const TextFormat& f = format(s);
    return f.line_height.value_or(f.font.size);
  }
};

// What of the text is laid out. A text that can show only so many rows, or
// whose lines never wrap, is read only as far as those rows could reach, so
// that one overlong text costs no more than what its place can show.
struct Budget {
  std::size_t chars = std::numeric_limits<std::size_t>::max();  // in all
  std::size_t line_chars = std::numeric_limits<std::size_t>::max();  // in one line
  bool cut_short = false;  // the text went on past `chars`
  bool line_cut = false;   // a line went on past `line_chars`
};

Budget budget_of(const Wrap& wrap) {
  Budget b;
  if (wrap.max_rows > 0) b.chars = std::size_t{wrap.max_rows} * MAX_ROW_CHARS;
  if (std::isinf(wrap.max_width)) b.line_chars = MAX_ROW_CHARS;
  return b;
}

std::vector<Item> itemize(const Flow& flow, Budget& budget) {
  std::vector<Item> items;
  std::size_t base = 0;
  std::size_t line = 0;  // characters of the current line so far
  for (std::uint16_t s = 0; s < flow.sections.size(); ++s) {
    std::string_view text = flow.sections[s].text;
    for (std::size_t pos = 0; pos < text.size();) {
      if (items.size() == budget.chars) {
        budget.cut_short = true;
        return items;
      }
      const std::size_t at = pos;
      char32_t cp = next_code_point(text, pos);
      // Invisible characters take no room, not even letter spacing.
      if (cp == '\r' || invisible_code_point(cp)) continue;
      if (cp == '\n') {
        line = 0;
      } else if (++line > budget.line_chars) {
        // A line that never wraps ends in the ellipsis where it is cut; the
        // text goes on at the next line.
        items.push_back(flow.make(ELLIPSIS, s));
        items.back().offset = base + at;
        const std::size_t next = text.find('\n', pos);
        pos = next == std::string_view::npos ? text.size() : next;
        line = 0;
        budget.line_cut = true;
        continue;
      }
      if (flow.format(s).font.family == Family::Icons) flow.fonts.note_icon(cp);
      items.push_back(flow.make(cp, s));
      items.back().offset = base + at;
    }
    base += text.size();
  }
  return items;
}

void trim_trailing_spaces(std::vector<Item>& row) {
  while (!row.empty() && row.back().space) row.pop_back();
}

// Greedy wrapping: a row breaks at its last space, or inside a word that
// alone is wider than the row.
std::vector<Row> wrap_rows(const Flow& flow, const std::vector<Item>& items, float max_width) {
  std::vector<Row> rows;
  std::size_t start = 0;
  const std::size_t n = items.size();
  while (start < n) {
    std::size_t i = start, brk = n;
    float x = 0;
    bool overflow = false;
    for (; i < n && !items[i].newline; ++i) {
      float nx = i == start ? items[i].advance : x + flow.spacing_after(items[i - 1]) + items[i].advance;
      if (i > start && !items[i].space && nx > max_width + FIT_SLACK) {
        overflow = true;
        break;
      }
      if (items[i].space) brk = i;
      x = nx;
    }
    std::size_t end = i, next = i;
    if (!overflow) {
      next = i + 1;  // past the newline, or past the end
    } else if (brk != n && brk > start) {
      end = brk;
      next = brk + 1;
    }
    Row row{{items.begin() + static_cast<std::ptrdiff_t>(start), items.begin() + static_cast<std::ptrdiff_t>(end)}, start};
    trim_trailing_spaces(row.items);
    rows.push_back(std::move(row));
    start = next;
  }
  return rows;
}

// The last allowed row takes as much of the rest of its paragraph as fits
// before the ellipsis, then the ellipsis.
void elide(const Flow& flow, const std::vector<Item>& items, Row& row, float max_width) {
  row.items.clear();
  float w = 0;
  for (std::size_t i = row.begin; i < items.size() && !items[i].newline; ++i) {
    w += (row.items.empty() ? 0 : flow.spacing_after(row.items.back())) + items[i].advance;
    if (w > max_width + FIT_SLACK) break;
    row.items.push_back(items[i]);
  }
  const std::uint16_t section = row.items.empty() ? (row.begin < items.size() ? items[row.begin].section : 0)
                                                  : row.items.back().section;
  Item dots = flow.make(ELLIPSIS, section);
  trim_trailing_spaces(row.items);
  // The row's width is kept up to date while glyphs come off its end: a
  // long run of zero-width marks (combining accents, controls) before the
  // cut would otherwise be measured again for every mark taken off.
  float width = flow.width(row.items);
  auto fits = [&] {
    const float gap = row.items.empty() ? 0 : flow.spacing_after(row.items.back());
    return width + gap + dots.advance <= max_width + FIT_SLACK;
  };
  while (!row.items.empty() && !fits()) {
    width -= row.items.back().advance;
    row.items.pop_back();
    width = row.items.empty() ? 0 : width - flow.spacing_after(row.items.back());
  }
  trim_trailing_spaces(row.items);
  row.items.push_back(dots);
}

void place(const Flow& flow, const std::vector<Item>& items, const std::vector<Row>& rows,
           TextLayout& out) {
  std::size_t text_size = 0;
  for (const TextSection& s : flow.sections) text_size += s.text.size();
  float y = 0;
  for (const Row& row : rows) {
    out.row_offsets.push_back(row.begin < items.size() ? items[row.begin].offset : text_size);
    out.row_first_glyphs.push_back(out.glyphs.size());
    float row_h = row.items.empty() ? flow.section_height(0) : 0;
    for (const Item& it : row.items) row_h = std::max(row_h, flow.section_height(it.section));
    float x = 0;
    for (std::size_t i = 0; i < row.items.size(); ++i) {
      const Item& it = row.items[i];
      if (i) x += flow.spacing_after(row.items[i - 1]);
      const TextFormat& f = flow.format(it.section);
      const float box_h = flow.section_height(it.section);
      float top = y;
      if (f.valign == VAlign::Bottom) top += row_h - box_h;
      if (f.valign == VAlign::Center) top += (row_h - box_h) / 2;
      top += (box_h - f.font.size) / 2;
      if (it.glyph && it.glyph->Visible) {
        const ImFontGlyph& g = *it.glyph;
        out.glyphs.push_back({{{x + g.X0 * it.scale, top + g.Y0 * it.scale}, {x + g.X1 * it.scale, top + g.Y1 * it.scale}},
                              {g.U0, g.V0},
                              {g.U1, g.V1},
                              it.section});
      }
      x += it.advance;
    }
    out.row_widths.push_back(x);
    out.size.x = std::max(out.size.x, x);
    y += row_h;
  }
  out.size.y = y;
}

}  // namespace

char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = byte(pos);
  int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || pos + len > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? c : c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char cc = byte(pos + k);
    if ((cc & 0xC0) != 0x80) {
      pos += k;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  static constexpr char32_t MIN_FOR_LEN[] = {0, 0, 0x80, 0x800, 0x10000};
  pos += len;
  if (cp < MIN_FOR_LEN[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

TextLayout layout_text(Fonts& fonts, std::span<const TextSection> sections, const Wrap& wrap) {
  TextLayout out;
  if (sections.empty()) return out;
  Flow flow{fonts, sections};
  for (const TextSection& s : sections) out.colors.push_back(s.format.color);
  const float max_width = std::max(wrap.max_width, 0.0f);

  Budget budget = budget_of(wrap);
  const std::vector<Item> items = itemize(flow, budget);
  std::vector<Row> rows = wrap_rows(flow, items, max_width);
  if (rows.empty()) rows.emplace_back();
  const bool too_many_rows = wrap.max_rows > 0 && rows.size() > wrap.max_rows;
  if (too_many_rows || budget.cut_short) {
    // More rows than allowed, or a text cut short by its budget: the last
    // row shown ends in the ellipsis.
    if (too_many_rows) rows.resize(wrap.max_rows);
    elide(flow, items, rows.back(), max_width);
    out.elided = true;
  } else if (budget.line_cut) {
    out.elided = true;  // a line cut where it would never wrap
  }
  place(flow, items, rows, out);
  return out;
}

TextLayout layout_text(Fonts& fonts, std::string_view text, const TextFormat& format, const Wrap& wrap) {
  const TextSection section{text, format};
  return layout_text(fonts, std::span<const TextSection>(&section, 1), wrap);
}

}  // namespace quell::gui::ui
