// The worlds page's rules apart from painting: what each row of the table
// says, the summary line, the players bar and the choice a click makes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "launcher/gui/chrome/palette.hpp"
#include "launcher/gui/toolkit/context.hpp"
#include "launcher/gui/toolkit/geometry.hpp"
#include "launcher/gui/toolkit/equal_rows.hpp"
#include "launcher/gui/work/world_facts.hpp"
#include "launcher/manifest.hpp"
#include "launcher/paths.hpp"
#include "tarn_shared/protocol/world_status.hpp"

namespace quell::gui {

// The texts of one world's row.
struct WorldRowText {
  std::uint16_t id = 0;
  std::string caption;   // "World {id}"
  std::string name;      // the trimmed name, or the caption when that is empty
  std::string location;  // as listed, or "-"
  std::string activity;  // as listed, or "Members" / "Free to play"
  Color activity_color;  // `warn` for a members world, else `muted`
  bool members = false;
  bool selected = false;  // the world the game would open on now
};

// The row of one world; `current` is the id that choose_world gives for the
// settings' world.
WorldRowText world_row_text(const WorldEntry& world, std::optional<std::uint16_t> current);
// One row per world, in the manifest's order.
std::vector<WorldRowText> world_rows(const std::vector<WorldEntry>& worlds,
                                     std::optional<std::uint16_t> current);

// "{online} of {listed} worlds online  ·  {players} survivors in the county
// right now", or the no-worlds line.
std::string worlds_summary(const std::vector<WorldEntry>& worlds,
                           const tarn_shared::protocol::WorldStatusMap& statuses);
// The same from the number of listed worlds and their tally.
std::string worlds_summary(std::size_t listed, const WorldTally& tally);

// How full a world is: players over capacity (over 1 when the capacity is
// 0), at most 1.
float player_fill(std::uint32_t players, std::uint32_t capacity);
// The bar's colour: `good` below 0.6, `warn` below 0.9, else `bad`.
Color load_color(float fill);
// The painted share of the bar: a sliver of 2 % at least.
float bar_share(float fill);

// The table's columns, left to right.
enum class WorldColumn { Star, World, Location, Activity, Players, Ping };
// Where a column's texts go in the table of a page: its left edge and the
// width they are cut to. The world, location and activity texts stop 1 % of
// the table's width short of the next column; the players and ping figures
// take 120 and 100 points.
struct WorldColumnPlace {
  float left = 0;
  float width = 0;
};
WorldColumnPlace world_column_place(ui::Rect page, WorldColumn column);

// A click on a row: the settings name that world and are written at once.
void choose_world_row(Settings& settings, std::uint16_t id);

// The table's rows drawn by the last frame that drew the page (none for an
// empty list).
ui::RowRange worlds_in_view(ui::Ui& ui);

}  // namespace quell::gui
