/*
 * Supplies the geometry, painting and row interaction for panels that float above the play bar. A
 * caller gets its rectangle from panel_above_play_bar, paints the ground with paint_panel and then
 * draws each row over it with panel_row, using an id from row_id. Nothing is stored here between
 * frames; the hover fade is kept by the toolkit under the row's id, so that id must stay the same
 * from frame to frame.
 */
#include "launcher/gui/panels/overlay_panel.hpp"

#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/frame_layout.hpp"

namespace quell::gui {
namespace {

constexpr float kGapAbovePlayBar = 10;
constexpr float kPanelRadius = 10;
constexpr Color kPanelFill = rgb(22, 20, 18);
constexpr Color kPanelBorder = rgb(66, 58, 50);
constexpr ui::Shadow kPanelShadow{{0, 8}, 30, 0, {0, 0, 0, 160}};
constexpr float kRowRadius = 6;
constexpr float kRowSeconds = 0.1f;
constexpr Color kRowHover = rgb(31, 28, 25);
constexpr float kCurrentOpacity = 36.0f / 255;

}  // namespace

Rect panel_above_play_bar(Rect window, float left, float width, float height) {
  // The bottom edge is fixed, so a taller panel grows upward.
  const float bottom = window.bottom() - kPlayBarHeight - kGapAbovePlayBar;
  return {{left, bottom - height}, {left + width, bottom}};
}

void paint_panel(ui::Area& overlay, Rect panel, ui::Id id, std::string_view title) {
  const ui::Painter p = overlay.painter();
  p.shadow(panel, Corners::same(kPanelRadius), kPanelShadow);
  p.rect_filled(panel, Corners::same(kPanelRadius), kPanelFill);
  p.rect_stroke(panel, Corners::same(kPanelRadius), 1, kPanelBorder);
  overlay.interact(panel, id, ui::Sense::Hover);
  paint_text(overlay, title, cond(14), Palette::subtle, 1, panel.left() + 18, panel.top() + 16,
             200, 1.6f);
}

PanelRow panel_row(ui::Area& overlay, Rect row, ui::Id id, bool current, float bar_inset) {
  ui::Ui& ui = overlay.ui();
  PanelRow out;
  out.response = overlay.interact(row, id, ui::Sense::Click);
  // A control inside the row can take the hover from it, so the pointer's position is tested too.
  // Clipping leaves out hidden parts of the row, and covered_above rules out a pointer that is
  // over something on a higher layer.
  const auto pointer = ui.pointer();
  const bool over = out.response.hovered ||
                    (pointer && row.intersect(overlay.clip()).contains(*pointer) &&
                     !ui.covered_above(overlay.layer()));
  out.hover = ui.animate_bool(ui::with_salt(id, "hover"), over, kRowSeconds);
  const ui::Painter p = overlay.painter();
  // The current look replaces the hover look, yet out.hover is still reported for callers that
  // show controls by it.
  if (current) {
    p.rect_filled(row, Corners::same(kRowRadius), Palette::accent.scaled(kCurrentOpacity));
    p.rect_filled({{row.left(), row.top() + bar_inset}, {row.left() + 3, row.bottom() - bar_inset}},
                  Corners::same(2), Palette::accent);
  } else if (out.hover > 0) {
    p.rect_filled(row, Corners::same(kRowRadius), kRowHover.scaled(out.hover));
  }
  if (over) ui.set_cursor(ui::Cursor::PointingHand);
  return out;
}

ui::Id row_id(std::string_view salt, std::uint64_t key, std::size_t occurrence) {
  const ui::Id id = ui::make_id(salt, key);
  // The first row with a key keeps the plain id; only repeats, with occurrence 1 and up, are
  // hashed further.
  return occurrence == 0 ? id : ui::hash_id(id, static_cast<std::uint64_t>(occurrence));
}

ui::Id row_id(std::string_view salt, std::string_view key, std::size_t occurrence) {
  const ui::Id id = ui::make_id(salt, key);
  return occurrence == 0 ? id : ui::hash_id(id, static_cast<std::uint64_t>(occurrence));
}

bool pressed_outside(const ui::Ui& ui, Rect panel, Rect chip) {
  // One press outside is enough, even if another in the same frame fell inside.
  for (const ui::PointerPress& press : ui.presses())
    if (!panel.contains(press.pos) && !chip.contains(press.pos)) return true;
  return false;
}

}  // namespace quell::gui
