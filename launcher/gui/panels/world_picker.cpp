/*
 * Draws the world list over the page and turns a click into the saved world choice. Each frame it
 * works out the panel's size from the number of listed worlds, places it above the play bar at the
 * world chip's left edge, then draws and handles the rows in one pass. The open flag lives in the
 * App and is cleared here when there is nothing to list, when a row is picked or when a press
 * lands outside. The page button hands over to the shared page switch instead.
 */
#include "launcher/gui/panels/world_picker.hpp"

#include <algorithm>
#include <vector>

#include "launcher/gui/app.hpp"
#include "launcher/gui/chrome/badges.hpp"
#include "launcher/gui/chrome/buttons.hpp"
#include "launcher/gui/chrome/page_switch.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/chrome/world_title.hpp"
#include "launcher/gui/frame_layout.hpp"
#include "launcher/gui/panels/overlay_panel.hpp"
#include "launcher/gui/play_bar/play_bar_layout.hpp"
#include "launcher/gui/work/world_facts.hpp"

namespace quell::gui {
namespace {

constexpr std::size_t kMaxRows = 8;
constexpr float kWidth = 380;
// Rows of 50 at a pitch of 54 leave a gap of 4. Three worlds give a panel of 3 * 54 + 96 = 258:
// the rows take up 46 to 208 and the remaining 50 holds the button.
constexpr float kRowPitch = 54;
constexpr float kRowHeight = 50;
constexpr float kRowsTop = 46;
constexpr float kChrome = 96;  // title above the rows, button below
constexpr float kRowInset = 8;
constexpr float kBarInset = 10;
constexpr char32_t kWorldIcon = Icons::world;
constexpr char32_t kMembersWorldIcon = Icons::star;
constexpr Color kTrack = rgb(8, 7, 6);
constexpr float kLoadLeft = 286;
constexpr float kLoadWidth = 70;

void paint_icon(const ui::Area& area, char32_t icon, Color color, Vec2 center) {
  paint_layout_centered(area, layout_run(area, glyph_text(icon), icons(18), color, 0, kNoWrap, 0),
                        center);
}

// Horizontal positions count from `left`, the panel's edge, while vertical ones count from the row
// itself.
void paint_world_row(const ui::Area& area, float left, Rect row, const WorldEntry& world,
                     const WorldStatus& status) {
  const float y = row.top(), m = row.center().y;
  paint_icon(area, world.members ? kMembersWorldIcon : kWorldIcon,
             world.members ? Palette::warn : Palette::dim, {left + 30, m});
  paint_text(area, world_title(world), cond(15), Palette::text, 1, left + 50, y + 7, 220, 0.8f);
  const auto [color, text] = world_status_line(world.location, status);
  area.painter().circle_filled({left + 54, y + 35}, 3, color);
  paint_text(area, text, body(12.5f), Palette::subtle, 1, left + 62, y + 27, 200, 0);
  const auto* online = std::get_if<WorldStatus::Online>(&status.state);
  // Only the online state carries player numbers, so a world in another state gets no load bar.
  if (!online) return;
  const auto [f, load_color] = world_load(online->players, online->capacity);
  const Rect track{{left + kLoadLeft, m - 2}, {left + kLoadLeft + kLoadWidth, m + 2}};
  area.painter().rect_filled(track, Corners::same(2), kTrack);
  area.painter().rect_filled({track.min, {track.left() + kLoadWidth * f, track.bottom()}},
                             Corners::same(2), load_color);
}

// The fields are filled by position, so their order has to follow the declaration of PageSwitch.
PageSwitch page_switch(App& app) {
  return {app.page,         app.open_article,  app.world_menu_open,
          app.characters_open, app.sign_in.open, app.sign_in.busy,
          !app.accounts.accounts.empty()};
}

}  // namespace

std::pair<float, Color> world_load(std::uint32_t players, std::uint32_t capacity) {
  // Raising the capacity to at least 1 avoids a division by zero. With 45 players of 60 the result
  // is 0.75 and warn; with no players it is 0.02, which still paints 1.4 of the bar's 70 units.
  const float f = std::clamp(static_cast<float>(players) /
                                 static_cast<float>(std::max<std::uint32_t>(capacity, 1)),
                             0.02f, 1.0f);
  return {f, f < 0.6f ? Palette::good : f < 0.9f ? Palette::warn : Palette::bad};
}

void world_picker(App& app, ui::Area& root, const FrameSnapshot& s) {
  // The flag is cleared too, so the picker doesn't reappear by itself once worlds are listed
  // again.
  if (!s.manifest || s.manifest->worlds.empty()) {
    app.world_menu_open = false;
    return;
  }
  const std::vector<WorldEntry>& worlds = s.manifest->worlds;
  const WorldEntry* current =
      chosen_world(world_facts_for(app.world_facts, s.manifest, s.worlds), app.settings.world);
  const Rect window = root.rect();
  const Rect chip = play_bar_layout(frame_regions(window).play_bar).world_chip;
  const std::size_t n = std::min(worlds.size(), kMaxRows);
  const Rect panel = panel_above_play_bar(window, chip.left(), kWidth,
                                          static_cast<float>(n) * kRowPitch + kChrome);
  ui::Area overlay = root.on_layer(ui::Layer::Overlay);
  paint_panel(overlay, panel, ui::make_id("world-picker"), "SELECT WORLD");

  std::vector<std::uint16_t> ids;
  for (std::size_t i = 0; i < n; ++i) ids.push_back(worlds[i].id);
  // Widget ids combine the world's id with its occurrence, so two manifest entries with the same
  // id don't share one widget.
  const std::vector<std::size_t> occurrence = key_occurrences(ids);
  const float left = panel.left();
  for (std::size_t i = 0; i < n; ++i) {
    const WorldEntry& world = worlds[i];
    const Rect row = Rect::from_size(
        {left + kRowInset, panel.top() + kRowsTop + kRowPitch * static_cast<float>(i)},
        {kWidth - 2 * kRowInset, kRowHeight});
    // `current` can be null, in which case no row is marked. The match is by id, so entries
    // sharing the chosen id are all marked.
    const bool is_current = current && current->id == world.id;
    const PanelRow r = panel_row(overlay, row, row_id("world-row", world.id, occurrence[i]),
                                 is_current, kBarInset);
    paint_world_row(overlay, left, row, world, world_status(s.worlds, world.id));
    // The choice is saved at once. The loop goes on, so the remaining rows are still drawn in this
    // frame.
    if (r.response.clicked) {
      app.settings.world = world.id;
      save_settings(app.settings);
      app.world_menu_open = false;
    }
  }

  const Rect all{{left + kRowInset, panel.bottom() - 40}, {left + kWidth - kRowInset, panel.bottom() - 8}};
  if (action_button(overlay, all, ui::make_id("world-picker-all"), "ALL WORLDS", 13.5f, kWorldIcon,
                    ButtonStyle::Secondary, true)
          .clicked)
    show_page(page_switch(app), Page::Worlds);
  // The chip is left out because its own click handler deals with the menu; closing here as well
  // would interfere with that click.
  if (pressed_outside(root.ui(), panel, chip)) app.world_menu_open = false;
}

}  // namespace quell::gui
