#include "launcher/gui/chrome/badges.hpp"

#include <fmt/format.h>

#include <array>

#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/chrome/text_case.hpp"
#include "shared/tarn_shared/text.hpp"

namespace quell::gui {
namespace {

constexpr std::array<Color, 6> kAvatarColors = {Palette::accent,    Palette::steel,
                                                Palette::warn,      Palette::good,
                                                rgb(176, 112, 196), rgb(208, 128, 96)};

bool is_separator(char c) {
  return c == ' ' || c == '-' || c == '_';
}

}  // namespace

unsigned avatar_color_index(std::string_view name) {
  if (name.empty()) return 1;
  std::uint32_t h = 7;
  for (char ch : name) {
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

std::string avatar_initials(std::string_view name) {
  std::string firsts;
  int pieces = 0;
  std::size_t i = 0;
  while (i < name.size() && pieces < 2) {
    if (is_separator(name[i])) {
      ++i;
      continue;
    }
    firsts += first_character(name.substr(i));
    ++pieces;
    while (i < name.size() && !is_separator(name[i])) ++i;
  }
  return pieces == 0 ? std::string("?") : upper_case(firsts);
}

std::pair<Color, std::string> world_status_line(std::string_view suffix,
                                                const WorldStatus& status) {
  const std::string_view trimmed = tarn_shared::trim_white_space(suffix);
  const std::string tail = trimmed.empty() ? std::string() : dot_separated(trimmed);
  switch (status.state) {
    case WorldStatus::State::Checking:
      return {Palette::dim, "Checking..." + tail};
    case WorldStatus::State::Offline:
      return {Palette::bad, "Offline" + tail};
    case WorldStatus::State::Online:
      break;
  }
  const Color color = status.ping_ms < 81    ? Palette::good
                      : status.ping_ms < 161 ? Palette::warn
                                             : Palette::bad;
  return {color, fmt::format("{} players{}{}", group_thousands(status.players),
                             dot_separated(fmt::format("{} ms", status.ping_ms)), tail)};
}

}  // namespace quell::gui
