// The whole-window frame's fixed geometry and its rules that do not draw:
// regions, rail buttons, top-bar controls, the online badge, resize grips.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/gui/chrome/palette.hpp"
#include "launcher/gui/pages/page.hpp"
#include "launcher/gui/toolkit/geometry.hpp"
#include "launcher/gui/toolkit/icons.hpp"
#include "launcher/gui/work/world_facts.hpp"
#include "launcher/manifest.hpp"
#include "tarn_shared/protocol/world_status.hpp"

namespace quell::gui {

using tarn_shared::protocol::WorldStatus;
using tarn_shared::protocol::WorldStatusMap;
using ui::Rect;
using ui::Vec2;

inline constexpr float kTopBarHeight = 52;
inline constexpr float kRailWidth = 92;
inline constexpr float kPlayBarHeight = 88;
inline constexpr float kWindowRadius = 10;
inline constexpr Vec2 kMinWindowSize{980, 620};

struct FrameRegions {
  Rect window, top_bar, rail, page, play_bar;
};
FrameRegions frame_regions(Rect window);

struct RailEntry {
  std::string_view label;
  char32_t icon;
  Page target;
  bool from_bottom;  // `top` counts from the window's bottom edge
  float top, height, scale;
};
inline constexpr std::array<RailEntry, 5> kRail = {{
    {"HOME", ui::Icons::home, Page::Home, false, 66, 70, 1.0f},
    {"NEWS", ui::Icons::news, Page::News, false, 138, 70, 1.0f},
    {"WORLDS", ui::Icons::world, Page::Worlds, false, 210, 70, 1.0f},
    {"PATCH NOTES", ui::Icons::notes, Page::PatchNotes, true, 224, 62, 0.86f},
    {"ACCOUNT", ui::Icons::user, Page::Account, true, 162, 62, 0.86f},
}};
Rect rail_button_rect(Rect window, const RailEntry& entry);

// The top bar's buttons, right-aligned to the window's right edge.
struct TopBarControls {
  Rect help, member, minimise, close;
};
TopBarControls top_bar_controls(Rect window);

// What the online badge says, and in which colour; none when nothing is
// drawn (no manifest, or no worlds while the check may still answer).
struct BadgeText {
  std::string text;
  Color color;
  bool operator==(const BadgeText&) const = default;
};
std::optional<BadgeText> online_badge(const Manifest* manifest, const WorldStatusMap& worlds,
                                      bool online, bool check_done);
// The same from the tally of the manifest's worlds with the status map
// (worked out once for each list and map, not counted here).
std::optional<BadgeText> online_badge(const Manifest* manifest, const WorldTally& tally,
                                      bool online, bool check_done);

// The resize drag the frame keeps between frames (the window frame state;
// none while no grip is dragged).
struct ResizeDrag {
  Vec2 start_size;     // the window's inner size when the drag began
  Vec2 start_pointer;  // the pointer position when it began
  bool horizontal = false, vertical = false;
};

struct Grip {
  bool horizontal, vertical;
};
inline constexpr std::array<Grip, 3> kGrips = {{{true, false}, {false, true}, {true, true}}};
// Right edge, bottom edge, bottom-right corner, in that order.
std::array<Rect, 3> grip_rects(Rect window);

// The inner size the drag asks for with the pointer at `pointer`, never
// below 980 x 620.
Vec2 resized_size(const ResizeDrag& drag, Vec2 pointer);
// True when `wanted` is more than half a point away from `current`.
bool size_differs(Vec2 wanted, Vec2 current);

}  // namespace quell::gui
