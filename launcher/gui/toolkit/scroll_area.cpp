/*
 * Lays out and paints the content first, at the offset left by the previous frame, and measures
 * how far down it reached. The wheel and the bar then change that offset, so the content shows the
 * new position one frame later, while the bar is drawn with it at once. The offset and measured
 * height persist in the Ui's memory under the caller's id, from which the bar's own ids are also
 * derived.
 */
#include "launcher/gui/toolkit/scroll_area.hpp"

#include <algorithm>

namespace quell::gui::ui {

namespace {

constexpr float BAR_WIDTH = 10;
constexpr float FLOATING_WIDTH = 6;
constexpr float MIN_HANDLE = 12;
constexpr float INNER_MARGIN = 4;
constexpr float OUTER_MARGIN = 0;
constexpr float FADE_STRENGTH = 0.5f;
constexpr float FADE_LENGTH = 20;
constexpr float ANIMATION_TIME = 0.18f;
// How far down the content reaches: further than any list a manifest can
// make (a million rows of cards are some 10^8 points), so that nothing of
// it is clipped away.
constexpr float CONTENT_LIMIT = 1e15f;

struct Bar {
  Rect track;
  Rect handle;
};

// The handle takes the share of the track that the viewport takes of the content. With a viewport
// 408 high and content 1632, the track is 400 and the handle 100; at half of the maximum offset of
// 1224 it sits 150 down the remaining 300. The upper clamp bound never drops below MIN_HANDLE,
// since std::clamp needs ordered bounds even for a tiny viewport.
Bar bar_geometry(Rect viewport, float width, float offset, float max_offset, float content_h) {
  const float right = viewport.max.x - OUTER_MARGIN;
  const Rect track{{right - width, viewport.min.y + INNER_MARGIN}, {right, viewport.max.y - INNER_MARGIN}};
  const float len = std::clamp(track.height() * viewport.height() / std::max(content_h, 1.0f), MIN_HANDLE,
                               std::max(MIN_HANDLE, track.height()));
  const float top = track.min.y + (track.height() - len) * (max_offset > 0 ? offset / max_offset : 0);
  return {track, {{track.min.x, top}, {track.max.x, top + len}}};
}

void paint_fades(const Painter& p, Rect viewport, float offset, float max_offset, Color ground) {
  const Color edge = ground.scaled(FADE_STRENGTH);
  if (offset > 0.5f)
    p.vgradient({viewport.min, {viewport.max.x, viewport.min.y + FADE_LENGTH}}, edge, TRANSPARENT);
  if (offset < max_offset - 0.5f)
    p.vgradient({{viewport.min.x, viewport.max.y - FADE_LENGTH}, viewport.max}, TRANSPARENT, edge);
}

}  // namespace

ScrollState scroll_area(Area& parent, Rect viewport, Id id, const std::function<void(Area&)>& content,
                        const ScrollOptions& options) {
  Ui& ui = parent.ui();
  ScrollState& state = ui.memory<ScrollState>(id);
  const Rect view = viewport.intersect(parent.clip());

  const float top = viewport.min.y - state.offset;
  Area inner = parent.child({{viewport.min.x, top}, {viewport.max.x, top + CONTENT_LIMIT}}).with_clip(viewport);
  content(inner);
  const float content_h = inner.used().max.y - top;
  if (content_h != state.content_height) ui.request_repaint();
  state.content_height = content_h;
  const float max_offset = std::max(0.0f, content_h - viewport.height());

  const bool in_area = ui.pointer() && view.contains(*ui.pointer()) && !ui.covered_above(parent.layer());
  if (in_area && max_offset > 0) {
    // Asked for only after the content has run, so a scroll area nested in it gets its turn at the
    // wheel first.
    const float wheel = ui.take_scroll().y;
    if (wheel != 0) {
      state.offset -= wheel;
      ui.request_repaint();
    }
  }

  const Painter painter = parent.painter().with_clip(viewport);
  if (max_offset > 0) {
    // The grab zone has the full width even while the bar is drawn narrow. The wheel may have
    // pushed the offset out of range, hence the clamp.
    const Bar hit =
        bar_geometry(viewport, BAR_WIDTH, std::clamp(state.offset, 0.0f, max_offset), max_offset, content_h);
    const Area bar_area = parent.with_clip(viewport);
    const Id bar_id = with_salt(id, "scroll-bar");
    const Response r = bar_area.interact(hit.track, bar_id, Sense::Drag);
    // The handle stays grabbable where it is drawn, also under what is laid
    // over the bar later (the window's resize edge runs along a page's bar).
    bar_area.keep_on_top(hit.handle, bar_id);
    if (r.dragged) {
      const float travel = hit.track.height() - hit.handle.height();
      // Scales handle travel to content travel: in the example above, one point of drag scrolls
      // 1224 / 300 = 4.08 points.
      if (travel > 0) state.offset += r.drag_delta.y * max_offset / travel;
    }
    // A drag keeps the bar shown after the pointer leaves the area.
    const float active = ui.animate_bool(with_salt(id, "scroll-active"), in_area || r.dragged, ANIMATION_TIME);
    const float hot = ui.animate_bool(with_salt(id, "scroll-hot"), r.hovered || r.dragged, ANIMATION_TIME);
    const float width = FLOATING_WIDTH + (BAR_WIDTH - FLOATING_WIDTH) * hot;
    const Bar bar = bar_geometry(viewport, width, std::clamp(state.offset, 0.0f, max_offset), max_offset, content_h);
    paint_fades(painter, viewport, state.offset, max_offset, options.fade_color);
    const float bg = 0.4f * active + 0.3f * hot;
    const float handle = 0.6f * active + 0.4f * hot;
    painter.rect_filled(bar.track, Corners::same(width / 2), Color::rgb(31, 28, 25).scaled(bg));
    painter.rect_filled(bar.handle, Corners::same(width / 2), Color::rgb(146, 136, 123).scaled(handle));
  }
  // Also runs without a bar: content that shrank to fit returns to offset 0.
  state.offset = std::clamp(state.offset, 0.0f, max_offset);
  return state;
}

}  // namespace quell::gui::ui
