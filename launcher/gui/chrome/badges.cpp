/*
 * Turns a character's name into an avatar and a world's status into a coloured line of text.
 * Colour and initials are computed from the name alone, so nothing has to be stored and a
 * character looks the same in every run. avatar_badge joins the two and paints them in layers.
 */
#include "launcher/gui/chrome/badges.hpp"

#include <fmt/format.h>

#include <array>

#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"
#include "launcher/gui/toolkit/upper_case.hpp"
#include "tarn_shared/text.hpp"

namespace quell::gui {
namespace {

// Indexed by avatar_color_index, so the length must match its modulus of 6, and a new order would
// give existing characters other colours.
constexpr std::array<Color, 6> kAvatarColors = {Palette::accent,    Palette::steel,
                                                Palette::warn,      Palette::good,
                                                rgb(176, 112, 196), rgb(208, 128, 96)};

bool is_separator(char c) {
  return c == ' ' || c == '-' || c == '_';
}

}  // namespace

// For "Al", h goes from 7 to 7 * 31 + 97 = 314, then to 314 * 31 + 108 = 9842, and 9842 % 6 is 2,
// the `warn` colour; "AL" gives the same. Long names wrap around in 32 bits, which is well defined
// for unsigned numbers.
unsigned avatar_color_index(std::string_view name) {
  if (name.empty()) return 1;
  std::uint32_t h = 7;
  for (char ch : name) {
    // Unsigned, because plain char may be negative for bytes above 127 and the index would then
    // differ between platforms.
    auto byte = static_cast<unsigned char>(ch);
    if (byte >= 'A' && byte <= 'Z') byte += 'a' - 'A';
    h = h * 31u + byte;
  }
  return h % 6;
}

Color avatar_color(std::string_view name, bool dimmed) {
  const Color c = kAvatarColors[avatar_color_index(name)];
  return dimmed ? mix(c, Palette::dim, 0.7f) : c;
}

// "mara-of the fen" gives "MO": the third piece is never reached. Separators in a row count as
// one, and a name of separators only gives "?".
std::string avatar_initials(std::string_view name) {
  std::string firsts;
  int pieces = 0;
  std::size_t i = 0;
  while (i < name.size() && pieces < 2) {
    if (is_separator(name[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    // Moves `end` past a whole code point, so a first letter of several bytes isn't cut.
    ui::next_code_point(name, end);
    firsts += name.substr(i, end - i);
    ++pieces;
    while (i < name.size() && !is_separator(name[i])) ++i;
  }
  return pieces == 0 ? std::string("?") : ui::to_upper(firsts);
}

ui::Rect avatar_badge(const ui::Area& area, std::string_view name, bool dimmed, ui::Vec2 center,
                      float radius) {
  const Color color = avatar_color(name, dimmed);
  const ui::Painter p = area.painter();
  p.circle_filled(center, radius + 2, color.scaled(0.22f));
  p.circle_filled(center, radius, mix(color, ui::BLACK, 0.55f));
  p.circle_stroke(center, radius, 1.5f, color);
  const ui::TextLayout initials =
      layout_run(area, avatar_initials(name), display(1.05f * radius),
                 dimmed ? Palette::muted : Palette::text, 0, kNoWrap, 0);
  const ui::Vec2 at{center.x, center.y + 1};
  paint_layout_centered(area, initials, at);
  return ui::Rect::from_center(at, initials.size);
}

Color latency_color(std::uint32_t ping_ms) {
  return ping_ms < 81 ? Palette::good : ping_ms < 161 ? Palette::warn : Palette::bad;
}

std::pair<Color, std::string> world_status_line(std::string_view suffix,
                                                const WorldStatus& status) {
  const std::string_view trimmed = tarn_shared::trim_white_space(row_text(suffix));
  const std::string tail = trimmed.empty() ? std::string() : dot_separated(trimmed);
  if (std::holds_alternative<WorldStatus::Checking>(status.state)) {
    return {Palette::dim, "Checking..." + tail};
  }
  // Whatever is neither Checking nor Online reads as offline. Online with 12 players, 95 ms and no
  // suffix gives "12 players  ·  95 ms" in `warn`.
  const auto* online = std::get_if<WorldStatus::Online>(&status.state);
  if (online == nullptr) return {Palette::bad, "Offline" + tail};
  return {latency_color(online->ping_ms),
          fmt::format("{} players{}{}", group_thousands(online->players),
                      dot_separated(fmt::format("{} ms", online->ping_ms)), tail)};
}

}  // namespace quell::gui
