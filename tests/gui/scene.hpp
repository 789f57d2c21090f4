// A hidden window for painting small scenes through the toolkit and reading
// back the painted pixels.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "launcher/gui/toolkit/window_shell.hpp"

namespace quell::gui::test {

struct Pixel {
  int r, g, b, a;
};

inline Pixel pixel(const ui::CapturedFrame& f, int x, int y) {
  std::uint32_t v = f.at(x, y);
  return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
          static_cast<int>(v & 255)};
}

class Scene {
 public:
  explicit Scene(ui::Vec2 size = {320, 240}) {
    ui::WindowOptions o;
    o.inner_size = size;
    o.min_size = {1, 1};
    o.visible = false;
    o.centred = false;
    auto opened = ui::WindowShell::open(o);
    if (!opened) ADD_FAILURE() << "no window: " << opened.error();
    else shell_ = std::move(*opened);
  }
  explicit operator bool() const { return shell_ != nullptr; }
  ui::WindowShell& shell() { return *shell_; }
  ui::Ui& ui() { return shell_->ui(); }

  // Paints `draw` (twice, so that hover and fonts settle) and returns the
  // painted frame.
  ui::CapturedFrame paint(const std::function<void(ui::Ui&)>& draw) {
    shell_->frame(draw);
    ui::CapturedFrame out;
    shell_->capture_next_frame([&](const ui::CapturedFrame& f) { out = f; });
    shell_->frame(draw);
    return out;
  }
  void frame(const std::function<void(ui::Ui&)>& draw) { shell_->frame(draw); }

 private:
  std::unique_ptr<ui::WindowShell> shell_;
};

}  // namespace quell::gui::test
