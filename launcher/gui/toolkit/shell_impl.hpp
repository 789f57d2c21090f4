// The window shell's private state, shared by its source files.
#pragma once

#include <imgui.h>

#include "launcher/gui/toolkit/capture.hpp"
#include "launcher/gui/toolkit/fonts.hpp"
#include "launcher/gui/toolkit/repaint_signal.hpp"
#include "launcher/gui/toolkit/textures.hpp"
#include "launcher/gui/toolkit/typing_queue.hpp"
#include "launcher/gui/toolkit/window_shell.hpp"

struct GLFWcursor;

namespace quell::gui::ui {

// The frame's draw list split into one channel per layer.
class LayeredCanvas final : public Canvas {
 public:
  void begin(ImDrawList* list) {
    list_ = list;
    splitter_.Split(list, LAYER_COUNT);
    current_ = 0;
  }
  ImDrawList* select(Layer layer) override {
    const int idx = static_cast<int>(layer);
    if (idx != current_) {
      splitter_.SetCurrentChannel(list_, idx);
      current_ = idx;
    }
    return list_;
  }
  void end() {
    splitter_.Merge(list_);
    list_ = nullptr;
  }

 private:
  ImDrawList* list_ = nullptr;
  ImDrawListSplitter splitter_;
  int current_ = 0;
};

struct WindowDrag {
  bool active = false;
  double start_x = 0, start_y = 0;  // pointer on screen when it began
  int win_x = 0, win_y = 0;         // window position when it began
  int now_x = 0, now_y = 0;         // where the shell last put the window
};

struct WindowShell::Impl {
  GLFWwindow* window = nullptr;
  ImGuiContext* imgui = nullptr;
  Vec2 min_size;
  bool visible = true;
  double start_time = 0;
  bool input_seen = true;
  bool iconified = false;
  // When the last unseen update ran (while minimised).
  RepaintSignal::Clock::time_point last_unseen{};
  WindowDrag drag;
  // Characters, Tab and Enter from the window (or the synthetic input), in
  // order, handed to the frames a share at a time.
  TypingQueue typing;
  bool synthetic_enter = false;  // the synthetic Enter was down last frame
  GLFWcursor* cursors[7] = {};
  Cursor shown_cursor = Cursor::Default;

  std::unique_ptr<Fonts> fonts;
  Textures textures;
  OffscreenTarget target;
  LayeredCanvas canvas;
  std::shared_ptr<RepaintSignal> repaint;

  ~Impl();
};

}  // namespace quell::gui::ui
