// The worlds page: a banner with the live summary, then a table of the
// manifest's worlds with their status, players and latency; a click on a
// row makes that world the one the game opens on.
#include "launcher/gui/pages/worlds_page.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string_view>
#include <variant>

#include "launcher/gui/app.hpp"
#include "launcher/gui/chrome/badges.hpp"
#include "launcher/gui/chrome/buttons.hpp"
#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/pages/banner_picture.hpp"
#include "launcher/gui/pages/page_bodies.hpp"
#include "launcher/gui/toolkit/equal_rows.hpp"
#include "tarn_shared/text.hpp"

namespace quell::gui {
namespace {

using tarn_shared::protocol::WorldStatus;
using tarn_shared::protocol::WorldStatusMap;

// Banner.
constexpr float kBannerHeight = 210;
constexpr float kBannerShadeSplit = 0.45f;
constexpr Color kShadeLeft{11, 10, 10, 242};
constexpr Color kShadeMiddle{7, 6, 6, 153};
constexpr Color kShadeRight{2, 2, 2, 51};
constexpr Color kShadeTop{4, 3, 3, 77};
constexpr std::string_view kSubtitle =
    "Pick the world the game opens on. Gold stars are members worlds.";

// Empty state.
constexpr float kEmptyHeight = 180;
constexpr char32_t kEmptyIcon = Icons::world;

// Table: the table starts 36 points in, the columns 52 points in.
constexpr float kTableInset = 36;
constexpr float kColumnsInset = 52;
constexpr float kHeaderHeight = 34;
constexpr float kRowHeight = 62;
constexpr float kRowRadius = 8;
constexpr float kBarMax = 130;
constexpr Color kRowHover = rgb(31, 28, 25);
constexpr Color kTrack = rgb(8, 7, 6);
constexpr char32_t kMembersStar = Icons::star;
constexpr char32_t kFreeStar = Icons::world;
constexpr float kSpinnerRadius = 6;
constexpr int kSpinnerPoints = 25;
constexpr auto kSpinnerRepaint = std::chrono::milliseconds(50);
constexpr float kBottomSpace = 24;
// Rows this far above or below the view are drawn too.
constexpr float kViewMargin = 64;

// The one key under which worlds_body leaves the drawn range and worlds_in_view finds it; both
// must go through it.
ui::Id in_view_id() {
  return ui::make_id("worlds-table-in-view");
}

struct Column {
  std::string_view header;
  float share;  // of the table width, from the columns' origin
};
constexpr std::array<Column, 6> kColumns{{
    {"", 0},
    {"WORLD", 0.06f},
    {"LOCATION", 0.34f},
    {"ACTIVITY", 0.47f},
    {"PLAYERS", 0.64f},
    {"PING", 0.82f},
}};
// The values index kColumns, and world_column_place casts a WorldColumn to the same index, so the
// order of all three has to match.
enum ColumnIndex { kStar, kWorld, kLocation, kActivity, kPlayers, kPing };
constexpr float kColumnGap = 0.01f;  // of the table width, between a text and the next column
constexpr float kPlayersWidth = 120;
constexpr float kPingWidth = 100;

// The table's geometry for one page width.
struct Table {
  float left;    // R
  float width;   // W'
  float origin;  // X
  // Shares are fractions of the table's width but count from `origin`, which lies 16 points inside
  // the table's left edge.
  float column(int i) const { return origin + kColumns[static_cast<std::size_t>(i)].share * width; }
  float right() const { return left + width; }
  // The width a column's text is cut to.
  float text_width(int i) const {
    if (i == kPlayers) return kPlayersWidth;
    // Ping is the last column, so it needs a width of its own: the general rule below would read
    // one entry past the end of kColumns.
    if (i == kPing) return kPingWidth;
    // Up to the next column less a small gap, so a long name is cut before it touches the
    // location.
    return column(i + 1) - column(i) - kColumnGap * width;
  }
  // Grows with the table until the cap: 120.64 points at a width of 928, and 130 from a width of
  // 1000 on.
  float bar_length() const { return std::min(0.13f * width, kBarMax); }
};

// For a page 1000 wide starting at 0 the table starts at 36, is 928 wide and has its origin at 52.
// The world column then starts at 52 + 0.06 * 928 = 107.68 and its text is cut to 0.28 * 928 -
// 9.28 = 250.56.
Table table_for(ui::Rect page) {
  return {page.left() + kTableInset, page.width() - 2 * kTableInset, page.left() + kColumnsInset};
}

// Takes its block from the area first, so the table follows below it. The text is painted last,
// over the picture and its shades.
void banner(ui::Area& area, ui::Rect page, App& app, const WorldsInput& input,
            const WorldTally& tally) {
  const float w = page.width();
  const Rect r = area.allocate({w, kBannerHeight});
  const float clock = static_cast<float>(input.now);
  paint_banner_picture(area, r, app.images, "worlds", clock, 0.5f, 0.5f);
  const float split = r.left() + kBannerShadeSplit * r.width();
  const float middle = r.center().y;
  // Two shades across darken the left, where the text stands, and meet in the same colour at the
  // split. Two more run down: one fades out by the middle, the other fades in from there to the
  // ground colour at the lower edge.
  paint_hgradient(area, {r.min, {split, r.bottom()}}, kShadeLeft, kShadeMiddle);
  paint_hgradient(area, {{split, r.top()}, r.max}, kShadeMiddle, kShadeRight);
  paint_vgradient(area, {r.min, {r.right(), middle}}, kShadeTop, ui::TRANSPARENT);
  paint_vgradient(area, {{r.left(), middle}, r.max}, ui::TRANSPARENT, Palette::ground);
  paint_text(area, "WORLDS", display(56), Palette::text, 1, r.left() + 36, r.top() + 58, 500, 2);
  paint_text(area, worlds_summary(input.worlds.size(), tally), body(15.5f), Palette::muted, 1,
             r.left() + 38, r.top() + 120, w - 72, 0);
  paint_text(area, kSubtitle, body(13.5f), Palette::subtle, 1, r.left() + 38, r.top() + 146, w - 72,
             0);
}

void header_row(ui::Area& area, const Table& table, float page_width) {
  const Rect r = area.allocate({page_width, kHeaderHeight});
  for (int i = 0; i < static_cast<int>(kColumns.size()); ++i) {
    paint_text(area, kColumns[static_cast<std::size_t>(i)].header, cond(12.5f), Palette::dim, 1,
               table.column(i), r.top() + 10, 200, 1.4f);
  }
  // One point inside the block, so the first row's block does not begin on top of the line.
  area.painter().line({table.left, r.bottom() - 1}, {table.right(), r.bottom() - 1}, 1,
                      Palette::line);
}

void spinner(ui::Area& area, Vec2 center, float clock) {
  std::array<Vec2, kSpinnerPoints> points;
  for (int k = 0; k < kSpinnerPoints; ++k) {
    // 24 steps of 4.4/24 make an open arc of 4.4 radians, turning at 6 radians a second by the
    // page's clock.
    const float a = 6 * clock + static_cast<float>(k) * (4.4f / 24);
    points[static_cast<std::size_t>(k)] = {center.x + kSpinnerRadius * std::cos(a),
                                           center.y + kSpinnerRadius * std::sin(a)};
  }
  area.painter().polyline(points, 2, Palette::subtle);
  // Asked for only where a spinner is drawn, so a table with a known status in each drawn row
  // causes no repaints from here.
  area.ui().request_repaint_after(kSpinnerRepaint);
}

// Fills the last two columns by the status: online gives a bar, a count and the latency, offline
// gives a word and a dash, and any other state gives a spinner in the players column with the ping
// left blank.
void status_cells(ui::Area& area, const Table& table, float cy, const WorldStatus& status,
                  float clock) {
  const float players_x = table.column(kPlayers);
  const float ping_x = table.column(kPing);
  if (const auto* on = std::get_if<WorldStatus::Online>(&status.state)) {
    const float fill = player_fill(on->players, on->capacity);
    const float length = table.bar_length();
    const ui::Painter p = area.painter();
    p.rect_filled({{players_x, cy + 6}, {players_x + length, cy + 10}}, Corners::same(2), kTrack);
    // The length goes through bar_share, the colour through the true fill. With 300 of 2000
    // players the fill is 0.15, which on a track of 120.64 is about 18 points in the good colour.
    p.rect_filled({{players_x, cy + 6}, {players_x + bar_share(fill) * length, cy + 10}},
                  Corners::same(2), load_color(fill));
    paint_text(area, group_thousands(on->players), strong(15), Palette::text, 1, players_x, cy - 15,
               table.text_width(kPlayers), 0);
    p.circle_filled({ping_x + 4, cy}, 4, latency_color(on->ping_ms));
    paint_text(area, fmt::format("{} ms", on->ping_ms), body(14.5f), Palette::muted, 0, ping_x + 14,
               cy - 9, table.text_width(kPing), 0);
  } else if (std::holds_alternative<WorldStatus::Offline>(status.state)) {
    paint_text(area, "OFFLINE", cond(14), Palette::bad, 0, players_x, cy - 9, 120, 1.2f);
    paint_text(area, "-", body(14.5f), Palette::dim, 0, ping_x, cy - 9, 100, 0);
  } else {
    spinner(area, {players_x + 8, cy}, clock);
  }
}

// The row of a world whose id `occurrence` worlds before it also have: the
// id salted with that count, so two rows never share one.
ui::Id row_id(std::uint16_t world, std::uint32_t occurrence) {
  // Manifests may list an id twice. The first such row keeps the plain id and the second is hashed
  // with 1, so hovering or clicking one does not act on the other.
  const ui::Id id = ui::make_id("world-table", world);
  return occurrence == 0 ? id : ui::hash_id(id, std::uint64_t{occurrence});
}

// Paints the row in `r` (a cell of the table's height); returns whether it
// was clicked.
bool world_row(ui::Area& area, const Table& table, Rect r, ui::Id id, const WorldRowText& row,
               const WorldStatus& status, float clock) {
  // The box leaves 4 points above and 2 below it in the 62-point cell, which makes a gap of 6
  // between neighbouring rows. Its middle is at 32, the line that the cells are placed around.
  const Rect box{{table.left, r.top() + 4}, {table.right(), r.top() + 60}};
  const float cy = r.top() + 32;
  const ui::Response response = area.interact(box, id, ui::Sense::Click);
  // Moves between 0 and 1 over 0.12 seconds as the pointer enters or leaves, and drives both the
  // colours and the SELECT label. It is kept under an id of its own, derived from the row's.
  const float t = area.ui().animate_bool(hover_anim_id(id), response.hovered, 0.12f);
  const ui::Painter p = area.painter();
  // A selected row keeps its accent tint whatever the hover; other rows blend towards the hover
  // colours by t.
  p.rect_filled(
      box, Corners::same(kRowRadius),
      row.selected ? Palette::accent.scaled(0.1f) : mix(Palette::placeholder, kRowHover, t));
  p.rect_stroke(box, Corners::same(kRowRadius), 1,
                row.selected ? Palette::accent.scaled(0.7f) : mix(Palette::line, Palette::edge, t));
  if (row.selected) {
    p.rect_filled({{table.left, r.top() + 16}, {table.left + 3, r.top() + 48}}, Corners::same(2),
                  Palette::accent);
  }
  paint_layout_centered(
      area,
      layout_run(area, glyph_text(row.members ? kMembersStar : kFreeStar), icons(20),
                 row.members ? Palette::warn : Palette::dim, 0, kNoWrap, 0),
      {table.column(kStar) + 8, cy});

  const float world_x = table.column(kWorld);
  const Vec2 caption =
      paint_text(area, row.caption, cond(12.5f), Palette::subtle, 1, world_x, cy - 19, 200, 1.2f);
  // Placed after the measured caption, since "World 5" and "World 301" differ in width.
  if (row.selected)
    pill(area, "SELECTED", Palette::accent, true, world_x + caption.x + 10, cy - 22);
  paint_text(area, row.name, strong(16.5f), Palette::text, 1, world_x, cy - 3,
             table.text_width(kWorld), 0);
  paint_text(area, row.location, body(14.5f), Palette::muted, 1, table.column(kLocation), cy - 9,
             table.text_width(kLocation), 0);
  paint_text(area, row.activity, body(14.5f), row.activity_color, 1, table.column(kActivity),
             cy - 9, table.text_width(kActivity), 0);
  status_cells(area, table, cy, status, clock);

  // The label fades with the hover and is skipped while too faint to see. A selected row has its
  // pill instead.
  if (t > 0.05f && !row.selected) {
    const ui::TextLayout select =
        layout_run(area, "SELECT", cond(14), Palette::hot.scaled(t), 1.4f, 100, 1);
    if (!select.empty())
      p.text({table.right() - 20 - select.size.x, cy - select.size.y / 2}, select);
  }
  if (response.hovered) area.ui().set_cursor(ui::Cursor::PointingHand);
  return response.clicked;
}

}  // namespace

WorldRowText world_row_text(const WorldEntry& w, std::optional<std::uint16_t> current) {
  WorldRowText row;
  row.id = w.id;
  row.caption = fmt::format("World {}", w.id);
  const std::string_view name = tarn_shared::trim_white_space(w.name);
  row.name = name.empty() ? row.caption : std::string(name);
  row.location = w.location.empty() ? "-" : w.location;
  row.activity = !w.activity.empty() ? w.activity : w.members ? "Members" : "Free to play";
  row.activity_color = w.members ? Palette::warn : Palette::muted;
  row.members = w.members;
  // An unset `current` equals no id, so then no row is selected. Rows that share the chosen id are
  // all marked.
  row.selected = current == w.id;
  return row;
}

std::vector<WorldRowText> world_rows(const std::vector<WorldEntry>& worlds,
                                     std::optional<std::uint16_t> current) {
  std::vector<WorldRowText> rows;
  rows.reserve(worlds.size());
  for (const WorldEntry& w : worlds) rows.push_back(world_row_text(w, current));
  return rows;
}

// Works the tally out from scratch; the banner uses the other overload with a tally it already
// has.
std::string worlds_summary(const std::vector<WorldEntry>& worlds, const WorldStatusMap& statuses) {
  return worlds_summary(worlds.size(), tally_worlds(list_worlds(worlds), statuses));
}

std::string worlds_summary(std::size_t listed, const WorldTally& tally) {
  if (listed == 0) return "No worlds are listed in this release.";
  return fmt::format("{} of {} worlds online  ·  {} survivors in the county right now",
                     tally.online, listed, group_thousands(tally.players));
}

// A capacity of 0 counts as 1, which avoids dividing by zero: 5 of 0 gives a full bar and 0 of 0
// an empty one. More players than capacity is cut to 1.
float player_fill(std::uint32_t players, std::uint32_t capacity) {
  const double fill = static_cast<double>(players) / static_cast<double>(std::max(capacity, 1u));
  return static_cast<float>(std::min(fill, 1.0));
}

// The limits belong to the higher step: a fill of exactly 0.6 is already warn, and 0.9 is bad.
Color load_color(float fill) {
  return fill < 0.6f ? Palette::good : fill < 0.9f ? Palette::warn : Palette::bad;
}

// An empty world still shows a sliver, about 2.4 points on a track of 120.
float bar_share(float fill) {
  return std::max(fill, 0.02f);
}

// Uses the same table_for as the page, so the places it gives match what worlds_body draws for
// that page.
WorldColumnPlace world_column_place(ui::Rect page, WorldColumn column) {
  const Table table = table_for(page);
  const int i = static_cast<int>(column);
  return {table.column(i), table.text_width(i)};
}

// Saved on the click itself, so the choice does not wait for the launcher to quit. A click on the
// world already chosen saves again.
void choose_world_row(Settings& settings, std::uint16_t id) {
  settings.world = id;
  save_settings(settings);
}

// The range left by the latest worlds_body; it is empty after a frame with no worlds listed.
ui::RowRange worlds_in_view(ui::Ui& ui) {
  return ui.memory<ui::RowRange>(in_view_id());
}

void worlds_body(ui::Area& area, ui::Rect page, App& app, const WorldsInput& input,
                 const FrameSnapshot& snapshot) {
  // Without the window's facts (a list handed in directly), they are worked
  // out for this frame.
  std::optional<WorldFactsCache> own;
  // Facts handed in spare the listing and the tally, which otherwise run over all the worlds in
  // each frame.
  if (!input.facts) {
    own.emplace();
    own->listed = list_worlds(input.worlds);
    own->tally = tally_worlds(own->listed, snapshot.worlds);
  }
  // Refers to either the caller's facts or `own`. The row callback still reads it, so `own` is
  // declared outside the block to live until the function ends.
  const WorldFactsCache& facts = input.facts ? *input.facts : *own;
  banner(area, page, app, input, facts.tally);
  const float w = page.width();
  ui::RowRange& in_view = area.ui().memory<ui::RowRange>(in_view_id());
  // Reset before the early return below, so an empty list does not leave the range of an earlier
  // frame behind.
  in_view = {};
  if (input.worlds.empty()) {
    const Rect r = area.allocate({w, kEmptyHeight});
    empty_state(area, r.expand(-36, -10), kEmptyIcon, "No worlds listed",
                "When the manifest lists none, the game runs its own local world.");
    return;
  }
  const Table table = table_for(page);
  header_row(area, table, w);
  // Only the rows in view are drawn; the others take their place in the
  // layout as a block each.
  const float clock = static_cast<float>(input.now);
  // Calls back for the rows within 64 points of the view and returns their range. It counts on
  // equal heights, so each row must fit the 62 points given here.
  in_view = ui::equal_rows(
      area, {w, kRowHeight}, input.worlds.size(), kViewMargin, [&](std::size_t i, Rect r) {
        const WorldEntry& world = input.worlds[i];
        // Facts with fewer entries than the list are tolerated: a row beyond their end counts as
        // the first with its id.
        const std::uint32_t occurrence =
            i < facts.listed.occurrence.size() ? facts.listed.occurrence[i] : 0;
        // The row is drawn from input.current, while a click changes the settings, so the new
        // selection shows once the caller passes it in.
        if (world_row(area, table, r, row_id(world.id, occurrence),
                      world_row_text(world, input.current), world_status(snapshot.worlds, world.id),
                      clock))
          choose_world_row(app.settings, world.id);
      });
  // Added after the rows, so the last one does not end flush with the bottom of the scrolled
  // content.
  area.add_space(kBottomSpace);
}

}  // namespace quell::gui
