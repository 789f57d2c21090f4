// Font families and their baked sizes.
//
// Each family is a fallback chain of the six embedded fonts; a glyph comes
// from the first font of the chain that has it. The icon fonts answer only
// for the launcher's icons (icon_code_point), and the invisible characters
// (invisible_code_point) have an empty glyph in every font. Every (family, size) that the
// screens ask for is baked crisp into the one glyph atlas: a size or a code
// point that is not baked yet is noted on first use and baked between frames
// (the window shell then draws the frame again before showing it).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

struct ImFont;
struct ImFontAtlas;
struct ImFontGlyph;

namespace quell::gui::ui {

enum class Family : std::uint8_t {
  Proportional,  // "barlow", then the icons ("tabler", "tabler-filled")
  Strong,        // "barlow-semi", then the icons
  Cond,          // "barlow-cond", then the icons
  Display,       // "bebas", "barlow-cond", then the icons
  Icons,         // the icons only
  Monospace,     // the toolkit's own monospace font, then the icons
};

// A family at a size in points.
struct FontId {
  Family family = Family::Proportional;
  float size = 15;

  friend bool operator==(const FontId&, const FontId&) = default;
};

namespace assets_font {
// The embedded font files, by the launcher's font keys.
std::span<const unsigned char> barlow();
std::span<const unsigned char> barlow_semi();
std::span<const unsigned char> barlow_cond();
std::span<const unsigned char> bebas();
std::span<const unsigned char> tabler();
std::span<const unsigned char> tabler_filled();
}  // namespace assets_font

// The characters that draw nothing and take no room: variation selectors
// (the emoji-style selector after a heart, say), zero-width spaces and
// joiners, direction marks and embeddings, the word joiner and the byte
// order mark.
bool invisible_code_point(char32_t cp);

// Whether the icon fonts answer for `cp`: exactly the icons the launcher
// draws (ALL_ICONS, icons.hpp). Every other character, in the private-use
// area or among the ordinary ones the icon font also numbers its icons
// over, comes from the text fonts or shows their replacement mark; so text
// from outside never draws an icon, nor bakes the whole icon font.
bool icon_code_point(char32_t cp);

class Fonts {
 public:
  // `atlas` is Dear ImGui's atlas; glyphs are baked at size ×
  // `pixels_per_point` and measured in points.
  Fonts(ImFontAtlas& atlas, float pixels_per_point);

  // The baked font for `id`. Until it is baked, the nearest baked size of
  // the family stands in (scaled) and the id is queued for baking.
  ImFont* font(FontId id);
  // The factor from the font's baked pixels to `id`'s points.
  float scale(FontId id);
  // The glyph for `cp` in `font`; a code point never baked is queued, and
  // the font's fallback glyph stands in until then. Control and invisible
  // characters have none.
  const ImFontGlyph* glyph(ImFont* font, char32_t cp);
  // Queues `cp` for baking unless it was asked for before (typed characters
  // are noted before the frame that takes them is drawn). Control and
  // invisible characters, and those past U+FFFF, are never baked.
  void note(char32_t cp);

  // Notes a code point that text in the icon family asks for; one that the
  // icon fonts do not answer for draws as the replacement mark, and is
  // remembered (a few at most) for checks that every icon drawn is listed.
  void note_icon(char32_t cp);
  const std::set<char32_t>& unlisted_icons() const { return unlisted_icons_; }

  // Bakes everything asked for so far, up front (a screen may call it at
  // start for its known sizes).
  void preload(FontId id);

  // Whether a size or code point is waiting to be baked.
  bool needs_rebuild() const { return dirty_; }
  // Rebuilds the atlas (between frames only); the caller uploads it again.
  void rebuild();

  float pixels_per_point() const { return pixels_per_point_; }
  // Counts the atlas rebuilds: a text layout kept across frames is stale
  // once it changes (its glyphs' places in the atlas moved).
  std::uint64_t generation() const { return generation_; }
  std::size_t baked_fonts() const { return baked_.size(); }

 private:
  struct Key {
    Family family;
    std::int32_t milli_points;
    auto operator<=>(const Key&) const = default;
  };
  static Key key_of(FontId id);

  ImFontAtlas& atlas_;
  float pixels_per_point_;
  std::map<Key, ImFont*> baked_;
  std::set<Key> wanted_;
  std::set<char32_t> code_points_;
  std::set<char32_t> unlisted_icons_;
  std::vector<std::uint16_t> ranges_;       // zero-terminated pairs; outlives the build
  std::vector<std::uint16_t> icon_ranges_;  // the icon code points among them
  bool dirty_ = false;
  std::uint64_t generation_ = 0;
};

}  // namespace quell::gui::ui
