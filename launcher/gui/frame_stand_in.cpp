#include "launcher/gui/frame_stand_in.hpp"

#include <fmt/format.h>

#include <variant>

#include "launcher/gui/theme.hpp"
#include "launcher/gui/toolkit/painter.hpp"

namespace quell::gui {

namespace {

constexpr float TOP_BAR = 52;
constexpr float PLAY_BAR = 88;
const ui::Color PANEL = ui::Color::rgb(17, 15, 13);
const ui::Color RULE = ui::Color::rgb(40, 36, 32);
const ui::Color MUTED = ui::Color::rgb(196, 186, 172);
const ui::Color BAD = ui::Color::rgb(214, 72, 56);
const ui::Color ACCENT = ui::Color::rgb(232, 98, 38);

ui::TextFormat format(ui::FontId font, ui::Color color, float spacing = 0) {
  ui::TextFormat f;
  f.font = font;
  f.color = color;
  f.letter_spacing = spacing;
  return f;
}

// The fraction a progress event shows, when it has one.
std::optional<float> progress_fraction(const std::optional<Progress>& p) {
  if (!p) return std::nullopt;
  if (const auto* d = std::get_if<Progress::Download>(&p->event)) {
    if (d->total == 0) return std::nullopt;
    return fraction(d->done, d->total);
  }
  if (const auto* s = std::get_if<Progress::Stage>(&p->event)) return s->fraction;
  return std::nullopt;
}

void top_bar(App& app, ui::Ui& ui, const ui::Painter& p, ui::Rect win, float radius) {
  const ui::Rect bar{win.min, {win.max.x, win.min.y + TOP_BAR}};
  p.rect_filled(bar, ui::Corners{radius, radius, 0, 0}, PANEL);
  p.line({bar.min.x, bar.max.y - 0.5f}, {bar.max.x, bar.max.y - 0.5f}, 1, RULE);
  float x = win.min.x + 22;
  if (app.icon) {
    p.image(*app.icon, {{x, win.min.y + 12}, {x + 28, win.min.y + 40}});
    x += 40;
  }
  if (app.logo && app.logo->height > 0) {
    const float w = 19.0f * static_cast<float>(app.logo->width) / static_cast<float>(app.logo->height);
    p.image(*app.logo, {{x, win.min.y + 26 - 9.5f}, {x + w, win.min.y + 26 + 9.5f}});
  } else {
    const auto t = ui::layout_text(ui.fonts(), "QUELLMOOR",
                                   format({ui::Family::Display, 26}, launcher_style().theme.text, 2));
    p.text({x, win.min.y + 14}, t);
  }
}

void status_bar(ui::Ui& ui, const ui::Painter& p, ui::Rect win, float radius, const FrameSnapshot& s) {
  const ui::Rect bar{{win.min.x, win.max.y - PLAY_BAR}, win.max};
  p.rect_filled(bar, ui::Corners{0, 0, radius, radius}, PANEL);
  p.line({bar.min.x, bar.min.y + 0.5f}, {bar.max.x, bar.min.y + 0.5f}, 1, RULE);
  const auto text = ui::layout_text(ui.fonts(), s.status, format(launcher_style().text.body, s.error ? BAD : MUTED),
                                    ui::Wrap{bar.width() - 48, 1});
  p.text({bar.min.x + 24, bar.min.y + 24}, text);
  if (const auto f = progress_fraction(s.progress)) {
    const ui::Rect track{{bar.min.x + 24, bar.min.y + 54}, {bar.max.x - 24, bar.min.y + 60}};
    p.rect_filled(track, ui::Corners::same(3), RULE);
    ui::Rect done = track;
    done.max.x = track.min.x + track.width() * std::clamp(*f, 0.0f, 1.0f);
    p.rect_filled(done, ui::Corners::same(3), ACCENT);
  }
}

}  // namespace

void draw_frame_stand_in(App& app, ui::Ui& ui, const FrameSnapshot& snapshot) {
  if (snapshot.busy || any_image_loading(app.images)) ui.request_repaint_after(std::chrono::milliseconds(50));
  const ui::Rect win = ui.screen();
  const float radius = ui.window().maximised() ? 0 : launcher_style().theme.window_radius;
  ui::Painter p = ui.painter(ui::Layer::Background);
  p.rect_filled(win, ui::Corners::same(radius), launcher_style().theme.panel_fill);
  top_bar(app, ui, p, win, radius);
  status_bar(ui, p, win, radius, snapshot);
  p.rect_stroke(win, ui::Corners::same(radius), 1, ui::Color::rgb(52, 46, 40));
}

}  // namespace quell::gui
