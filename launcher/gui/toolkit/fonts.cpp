#include "launcher/gui/toolkit/fonts.hpp"

#include <algorithm>
#include <cmath>
#include <imgui.h>
#include <imgui_freetype.h>
#include <ranges>

#include "launcher/gui/toolkit/icons.hpp"

namespace quell::assets {
std::span<const unsigned char> font_barlow();
std::span<const unsigned char> font_barlow_semi();
std::span<const unsigned char> font_barlow_cond();
std::span<const unsigned char> font_bebas();
std::span<const unsigned char> font_tabler();
std::span<const unsigned char> font_tabler_filled();
}  // namespace quell::assets

namespace quell::gui::ui {

namespace assets_font {
std::span<const unsigned char> barlow() { return quell::assets::font_barlow(); }
std::span<const unsigned char> barlow_semi() { return quell::assets::font_barlow_semi(); }
std::span<const unsigned char> barlow_cond() { return quell::assets::font_barlow_cond(); }
std::span<const unsigned char> bebas() { return quell::assets::font_bebas(); }
std::span<const unsigned char> tabler() { return quell::assets::font_tabler(); }
std::span<const unsigned char> tabler_filled() { return quell::assets::font_tabler_filled(); }
}  // namespace assets_font

namespace {

// The code points baked from the start: printable ASCII, the punctuation
// the screens write (dashes, quotes, bullet, ellipsis) and the close icon,
// which is on every frame and keeps the icon fonts from ever being built
// with no glyph at all.
constexpr char32_t BASE_RANGES[][2] = {
    {0x0020, 0x007E}, {0x00B7, 0x00B7}, {0x2013, 0x2014}, {0x2018, 0x201D},
    {0x2022, 0x2022}, {0x2026, 0x2026}, {Icons::close, Icons::close},
};

// The characters that draw nothing (invisible_code_point).
constexpr char32_t INVISIBLE_RANGES[][2] = {
    {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2060},
    {0x2066, 0x2069}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF},
};

// At most this many unlisted icons are remembered (unlisted_icons).
constexpr std::size_t MAX_UNLISTED_ICONS = 64;

// The filled icons (a solid star, say) have code points of their own and
// follow the outline icons in every chain.
enum class Source { Barlow, BarlowSemi, BarlowCond, Bebas, Tabler, TablerFilled, Default };

std::vector<Source> chain(Family family) {
  switch (family) {
    case Family::Proportional: return {Source::Barlow, Source::Tabler, Source::TablerFilled};
    case Family::Strong: return {Source::BarlowSemi, Source::Tabler, Source::TablerFilled};
    case Family::Cond: return {Source::BarlowCond, Source::Tabler, Source::TablerFilled};
    case Family::Display: return {Source::Bebas, Source::BarlowCond, Source::Tabler, Source::TablerFilled};
    case Family::Icons: return {Source::Tabler, Source::TablerFilled};
    case Family::Monospace: return {Source::Default, Source::Tabler, Source::TablerFilled};
  }
  return {Source::Barlow};
}

std::span<const unsigned char> bytes_of(Source s) {
  switch (s) {
    case Source::Barlow: return assets_font::barlow();
    case Source::BarlowSemi: return assets_font::barlow_semi();
    case Source::BarlowCond: return assets_font::barlow_cond();
    case Source::Bebas: return assets_font::bebas();
    case Source::Tabler: return assets_font::tabler();
    case Source::TablerFilled: return assets_font::tabler_filled();
    case Source::Default: return {};
  }
  return {};
}

// Icons merged after a text font sit this far (in em) lower, so that they
// stand on the text's line rather than above it.
constexpr float MERGED_ICON_DROP = 0.06f;

// The zero-terminated pairs of ranges of `points` (sorted).
template <class Points>
std::vector<std::uint16_t> ranges_of(Points&& points) {
  std::vector<std::uint16_t> out;
  char32_t start = 0, prev = 0;
  bool open = false;
  for (char32_t c : points) {
    if (open && c == prev + 1) {
      prev = c;
      continue;
    }
    if (open)
      out.insert(out.end(), {static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(prev)});
    start = prev = c;
    open = true;
  }
  if (open)
    out.insert(out.end(), {static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(prev)});
  out.push_back(0);
  return out;
}

// The code points each source is asked for: the icon fonts get only the
// icon code points among them.
struct SourceRanges {
  const ImWchar* text;
  const ImWchar* icons;
};

ImFont* add_family(ImFontAtlas& atlas, Family family, float pixels, SourceRanges sources_ranges) {
  ImFont* font = nullptr;
  bool merge = false;
  const std::vector<Source> sources = chain(family);
  const bool icons_after_text = sources.front() != Source::Tabler;
  for (Source s : sources) {
    const bool icon_source = s == Source::Tabler || s == Source::TablerFilled;
    const ImWchar* ranges = icon_source ? sources_ranges.icons : sources_ranges.text;
    ImFontConfig cfg;
    cfg.SizePixels = pixels;
    cfg.MergeMode = merge;
    cfg.GlyphRanges = ranges;
    cfg.OversampleH = pixels < 30 ? 2 : 1;
    cfg.OversampleV = 1;
    cfg.PixelSnapH = false;
    if (icon_source && icons_after_text) cfg.GlyphOffset.y = std::round(pixels * MERGED_ICON_DROP);
    if (s == Source::Default) {
      font = atlas.AddFontDefault(&cfg);
    } else {
      auto bytes = bytes_of(s);
      cfg.FontDataOwnedByAtlas = false;
      ImFont* added = atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data()),
                                                 static_cast<int>(bytes.size()), pixels, &cfg, ranges);
      if (!merge) font = added;
    }
    merge = true;
  }
  return font;
}

// Every invisible character gets an empty glyph of no width, so that
// nothing (the text layout, or the toolkit's own text edits) draws a mark
// for it.
void add_invisible_glyphs(ImFont& font) {
  for (auto [lo, hi] : INVISIBLE_RANGES)
    for (char32_t c = lo; c <= hi; ++c)
      font.AddGlyph(nullptr, static_cast<ImWchar>(c), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  font.BuildLookupTable();
}

}  // namespace

bool invisible_code_point(char32_t cp) {
  return std::ranges::any_of(INVISIBLE_RANGES,
                             [cp](const auto& r) { return cp >= r[0] && cp <= r[1]; });
}

bool icon_code_point(char32_t cp) {
  return std::ranges::find(ALL_ICONS, cp) != std::end(ALL_ICONS);
}

Fonts::Fonts(ImFontAtlas& atlas, float pixels_per_point)
    : atlas_(atlas), pixels_per_point_(pixels_per_point > 0 ? pixels_per_point : 1.0f) {
  for (auto [lo, hi] : BASE_RANGES)
    for (char32_t c = lo; c <= hi; ++c) code_points_.insert(c);
  // The first font is Dear ImGui's default: the body text, 15 pt.
  wanted_.insert(key_of({Family::Proportional, 15}));
  dirty_ = true;
}

Fonts::Key Fonts::key_of(FontId id) {
  const float size = std::isfinite(id.size) ? std::clamp(id.size, 1.0f, 400.0f) : 15.0f;
  return {id.family, static_cast<std::int32_t>(std::lround(size * 1000))};
}

void Fonts::preload(FontId id) {
  if (baked_.contains(key_of(id))) return;
  if (wanted_.insert(key_of(id)).second) dirty_ = true;
}

ImFont* Fonts::font(FontId id) {
  const Key key = key_of(id);
  if (auto it = baked_.find(key); it != baked_.end() && it->second->IsLoaded()) return it->second;
  preload(id);
  // Stand-in: the nearest baked size of the family, else any font.
  ImFont* best = nullptr;
  std::int32_t best_gap = 0;
  for (auto& [k, f] : baked_) {
    if (!f->IsLoaded()) continue;  // a font with no glyph baked yet
    std::int32_t gap = std::abs(k.milli_points - key.milli_points) + (k.family == key.family ? 0 : 1'000'000'000);
    if (!best || gap < best_gap) best = f, best_gap = gap;
  }
  return best;
}

float Fonts::scale(FontId id) {
  ImFont* f = font(id);
  if (!f || f->FontSize <= 0) return 1.0f;
  return key_of(id).milli_points / 1000.0f / f->FontSize;
}

namespace {
// Control characters have no glyph (a zero would also end the ranges), nor
// have the invisible ones.
bool without_glyph(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || invisible_code_point(cp);
}
}  // namespace

const ImFontGlyph* Fonts::glyph(ImFont* font, char32_t cp) {
  if (!font || without_glyph(cp)) return nullptr;
  if (cp <= 0xFFFF) {
    if (const ImFontGlyph* g = font->FindGlyphNoFallback(static_cast<ImWchar>(cp))) return g;
    note(cp);
  }
  return font->FallbackGlyph;
}

void Fonts::note(char32_t cp) {
  if (cp <= 0xFFFF && !without_glyph(cp) && code_points_.insert(cp).second) dirty_ = true;
}

void Fonts::note_icon(char32_t cp) {
  if (!icon_code_point(cp) && cp != ' ' && unlisted_icons_.size() < MAX_UNLISTED_ICONS)
    unlisted_icons_.insert(cp);
}

void Fonts::rebuild() {
  ranges_ = ranges_of(code_points_);
  icon_ranges_ = ranges_of(code_points_ | std::views::filter(icon_code_point));

  for (auto& [k, f] : baked_) wanted_.insert(k);
  baked_.clear();
  atlas_.Clear();
  // FreeType rasterises many sizes far faster than the built-in builder.
  atlas_.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas_.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  const SourceRanges ranges{reinterpret_cast<const ImWchar*>(ranges_.data()),
                            reinterpret_cast<const ImWchar*>(icon_ranges_.data())};
  // Dear ImGui's default font is the first one: the body text.
  const Key body = key_of({Family::Proportional, 15});
  baked_[body] = add_family(atlas_, body.family, body.milli_points / 1000.0f * pixels_per_point_, ranges);
  for (const Key& k : wanted_) {
    if (k == body) continue;
    ImFont* f = add_family(atlas_, k.family, k.milli_points / 1000.0f * pixels_per_point_, ranges);
    baked_[k] = f;
  }
  atlas_.Build();
  for (auto& [k, f] : baked_) {
    f->Scale = 1.0f / pixels_per_point_;
    add_invisible_glyphs(*f);
  }
  dirty_ = false;
  ++generation_;
}

}  // namespace quell::gui::ui
