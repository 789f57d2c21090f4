/*
 * Paints a panel with the status text and, only when the current progress event yields a fraction,
 * a bar beneath it. Everything is placed relative to the given rectangle, and nothing is kept
 * between calls.
 */
#include "launcher/gui/frame_stand_in.hpp"

#include <algorithm>
#include <variant>

#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/theme.hpp"

namespace quell::gui {

namespace {

// The fraction a progress event shows, when it has one.
std::optional<float> progress_fraction(const std::optional<Progress>& p) {
  if (!p) return std::nullopt;
  if (const auto* d = std::get_if<Progress::Download>(&p->event)) {
    // A total of zero means no fraction can be worked out, so no bar is drawn.
    if (d->total == 0) return std::nullopt;
    return fraction(d->done, d->total);
  }
  if (const auto* s = std::get_if<Progress::Stage>(&p->event)) return s->fraction;
  return std::nullopt;
}

}  // namespace

void status_line_stand_in(ui::Area& root, ui::Rect bar, const FrameSnapshot& s) {
  const ui::Painter p = root.painter();
  p.rect_filled(bar, ui::Corners::bottom(root.ui().window().maximised() ? 0 : 10), Palette::panel);
  p.rect_filled({bar.min, {bar.max.x, bar.min.y + 1}}, {}, Palette::line);
  paint_text(root, s.status, launcher_style().text.body, s.error ? Palette::bad : Palette::muted, 1,
             bar.left() + 24, bar.top() + 24, bar.width() - 48, 0);
  if (const auto f = progress_fraction(s.progress)) {
    const ui::Rect track{{bar.left() + 24, bar.top() + 54}, {bar.right() - 24, bar.top() + 60}};
    p.rect_filled(track, ui::Corners::same(3), Palette::line);
    ui::Rect done = track;
    // The clamp keeps the fill inside its track whatever the event reports. A bar 1000 wide has a
    // track of 952, so a fraction of 0.25 fills 238.
    done.max.x = track.left() + track.width() * std::clamp(*f, 0.0f, 1.0f);
    p.rect_filled(done, ui::Corners::same(3), Palette::accent);
  }
}

}  // namespace quell::gui
