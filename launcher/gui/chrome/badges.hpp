// Character avatars and the one-line status of a game world.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "launcher/gui/chrome/palette.hpp"
#include "launcher/gui/toolkit/area.hpp"
#include "tarn_shared/protocol/world_status.hpp"

namespace quell::gui {

using tarn_shared::protocol::WorldStatus;

// 0..5, from a hash of the name that ignores the case of ASCII letters.
unsigned avatar_color_index(std::string_view name);
// The avatar's colour, mixed towards `dim` when the account is signed out.
Color avatar_color(std::string_view name, bool dimmed);
// Up to two initials from the pieces of the name split at ' ', '-', '_',
// upper-cased; "?" when there is no piece.
std::string avatar_initials(std::string_view name);

// A character's round avatar with its initials; the initials' rectangle.
ui::Rect avatar_badge(const ui::Area& area, std::string_view name, bool dimmed, ui::Vec2 center,
                      float radius);

// A world's latency: `good` below 81 ms, `warn` below 161 ms, else `bad`.
Color latency_color(std::uint32_t ping_ms);

// "Checking...", "Offline" or "N players  ·  M ms", with an optional suffix.
std::pair<Color, std::string> world_status_line(std::string_view suffix, const WorldStatus& status);

}  // namespace quell::gui
