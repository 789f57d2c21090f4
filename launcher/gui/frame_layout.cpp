/*
 * Turns the window's rectangle and the known world data into positions, badge text and sizes,
 * without painting or keeping state. Every position is measured from an edge of the window, so
 * bars and buttons keep their size while the page takes up the rest.
 */
#include "launcher/gui/frame_layout.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "launcher/gui/chrome/format.hpp"

namespace quell::gui {

// A 980 x 620 window at the origin gets a rail from y 52 to 532, a page of 888 x 480 and a play
// bar from 532 to 620.
FrameRegions frame_regions(Rect w) {
  const float top = w.min.y + kTopBarHeight, bottom = w.max.y - kPlayBarHeight;
  return {
      .window = w,
      .top_bar = {w.min, {w.max.x, top}},
      .rail = {{w.min.x, top}, {w.min.x + kRailWidth, bottom}},
      .page = {{w.min.x + kRailWidth, top}, {w.max.x, bottom}},
      .play_bar = {{w.min.x, bottom}, w.max},
  };
}

Rect rail_button_rect(Rect w, const RailEntry& e) {
  // Even from the bottom, the distance is to the button's upper edge: 162 in a window 620 high
  // puts the top at 458 and, with a height of 62, the lower edge at 520.
  const float top = e.from_bottom ? w.max.y - e.top : w.min.y + e.top;
  return {{w.min.x, top}, {w.min.x + kRailWidth, top + e.height}};
}

TopBarControls top_bar_controls(Rect w) {
  const float x1 = w.max.x, y0 = w.min.y;
  return {
      .help = {{x1 - 366, y0 + 9}, {x1 - 330, y0 + 43}},
      .member = {{x1 - 320, y0 + 9}, {x1 - 124, y0 + 43}},
      .minimise = {{x1 - 100, y0 + 8}, {x1 - 54, y0 + 44}},
      .close = {{x1 - 52, y0 + 8}, {x1 - 6, y0 + 44}},
  };
}

std::optional<BadgeText> online_badge(const Manifest* manifest, const WorldStatusMap& worlds,
                                      bool online, bool check_done) {
  if (manifest == nullptr) return std::nullopt;
  return online_badge(manifest, tally_worlds(list_worlds(manifest->worlds), worlds), online,
                      check_done);
}

std::optional<BadgeText> online_badge(const Manifest* manifest, const WorldTally& tally,
                                      bool online, bool check_done) {
  if (manifest == nullptr) return std::nullopt;
  // Being offline counts only once the check is done; before that the answer may still come.
  const bool offline_mode = !online && check_done;
  const BadgeText offline{"OFFLINE MODE", Palette::bad};
  if (manifest->worlds.empty()) {
    if (offline_mode) return offline;
    return std::nullopt;
  }
  if (!tally.statuses_known) {
    if (offline_mode) return offline;
    return BadgeText{"CHECKING WORLDS", Palette::dim};
  }
  if (offline_mode) return offline;
  // One world online is enough, even with no players in it.
  if (tally.online > 0)
    return BadgeText{fmt::format("{} ONLINE", group_thousands(tally.players)), Palette::good};
  return BadgeText{"WORLDS OFFLINE", Palette::bad};
}

std::array<Rect, 3> grip_rects(Rect w) {
  const Vec2 p0 = w.min, p1 = w.max;
  // The edge strips are 6 points thick and stop 16 short of the corners, which leaves the 16 x 16
  // corner grip free of overlap.
  return {{
      {{p1.x - 6, p0.y + 16}, {p1.x, p1.y - 16}},
      {{p0.x + 16, p1.y - 6}, {p1.x - 16, p1.y}},
      {{p1.x - 16, p1.y - 16}, p1},
  }};
}

Vec2 resized_size(const ResizeDrag& drag, Vec2 pointer) {
  // A start width of 1000 with the pointer moved from 995 to 900 asks for 905, which the minimum
  // raises to 980.
  const float w =
      drag.horizontal ? drag.start_size.x + (pointer.x - drag.start_pointer.x) : drag.start_size.x;
  const float h =
      drag.vertical ? drag.start_size.y + (pointer.y - drag.start_pointer.y) : drag.start_size.y;
  return {std::max(w, kMinWindowSize.x), std::max(h, kMinWindowSize.y)};
}

bool size_differs(Vec2 wanted, Vec2 current) {
  return std::hypot(wanted.x - current.x, wanted.y - current.y) > 0.5f;
}

}  // namespace quell::gui
