/*
 * Draws a dialog as backdrop, then frame, then the caller's content, and reports clicks and
 * Escape. Two values outlive the call in the Ui's memory: the drawing order shared by the modals,
 * and each modal's content height, both used a frame late.
 */
#include "launcher/gui/toolkit/modal.hpp"

namespace quell::gui::ui {

namespace {

struct ModalOrder {
  std::uint64_t frame = 0;
  Id current_top = 0;   // the last modal drawn in `frame`
  Id previous_top = 0;  // the last modal drawn in the frame before
};

}  // namespace

ModalResponse modal(Ui& ui, Id id, const ModalStyle& style, const std::function<void(Area&)>& content) {
  ModalOrder& order = ui.memory<ModalOrder>(make_id("toolkit-modal-order"));
  if (order.frame != ui.frame_number()) {
    order.previous_top = order.current_top;
    order.current_top = 0;
    order.frame = ui.frame_number();
  }
  // With A drawn before B, B is remembered, so next frame only B counts as top.
  const bool top = order.previous_top == 0 || order.previous_top == id;
  order.current_top = id;

  ModalResponse out;
  Area root(ui, ui.screen(), Layer::Modal);
  const Painter p = root.painter();
  p.rect_filled(ui.screen(), {}, style.backdrop);
  out.backdrop_clicked = root.interact(ui.screen(), with_salt(id, "backdrop"), Sense::Click).clicked;

  float& height = ui.memory<float>(with_salt(id, "height"), 0.0f);
  const Vec2 size{style.content_width + 2 * style.margin, height + 2 * style.margin};
  out.frame = Rect::from_center(ui.screen().center(), size);
  root.interact(out.frame, with_salt(id, "frame"), Sense::Hover);
  p.shadow(out.frame, Corners::same(style.radius), style.shadow);
  p.rect_filled(out.frame, Corners::same(style.radius), style.fill);
  p.rect_stroke(out.frame, Corners::same(style.radius), style.border_width, style.border);

  Area inner = root.child(out.frame.shrink(style.margin));
  content(inner);
  const float used = inner.used().height();
  // The frame was already painted at the old height. With the default margin, a first pass is 52
  // tall; content of 200 makes the next 252.
  if (used != height) {
    height = used;
    ui.request_repaint();
  }
  // The key is tested last, so it is not consumed when another condition fails.
  out.escape = top && !ui.popup_open() && ui.consume_key(Key::Escape);
  return out;
}

}  // namespace quell::gui::ui
