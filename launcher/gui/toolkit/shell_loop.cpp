// The window shell's loop: waiting for work, building a frame through the
// toolkit context, painting it offscreen, capturing and presenting it.
#include <GLFW/glfw3.h>
#include <algorithm>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include "launcher/gui/toolkit/gl.hpp"
#include "launcher/gui/toolkit/shell_impl.hpp"

namespace quell::gui::ui {

namespace {

constexpr int MAX_REBUILDS_PER_FRAME = 3;
constexpr float WHEEL_POINTS = 50.0f;  // points per wheel notch
// The shortest time between two unseen updates of a minimised window.
constexpr auto UNSEEN_INTERVAL = std::chrono::milliseconds(250);

// The synthetic keys typed this frame, into the queue the window's keys go to.
void queue_synthetic(const SyntheticInput& in, TypingQueue& typing, bool& enter_was_down) {
  for (char32_t c : in.typed) {
    switch (c) {
      case '\t':
        typing.tab(in.shift);
        break;
      case '\n':
        typing.enter();
        break;
      default:
        typing.character(c);
    }
  }
  if (in.enter && !enter_was_down) typing.enter();
  enter_was_down = in.enter;
}

void apply_synthetic(const SyntheticInput& in) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = in.pointer ? ImVec2(in.pointer->x, in.pointer->y) : ImVec2(-FLT_MAX, -FLT_MAX);
  for (int b = 0; b < 3; ++b) io.MouseDown[b] = in.down[b];
  io.MouseWheel = in.wheel;
  io.KeysDown[GLFW_KEY_ESCAPE] = in.escape;
  io.KeyShift = in.shift;
}

// Hands this frame's share of the typing to Dear ImGui: its characters, and
// Enter as down in this frame only. Tab never reaches it: the toolkit moves
// the focus itself (Ui::move_focus). A frame drawn again (after baking
// fonts) gets no characters, and Enter stays down, so not pressed anew.
void hand_typing(const TypingQueue::Share& share, bool again) {
  ImGuiIO& io = ImGui::GetIO();
  io.InputQueueCharacters.resize(0);
  if (!again)
    for (char32_t c : share.chars) io.AddInputCharacter(static_cast<unsigned>(c));
  io.KeysDown[GLFW_KEY_TAB] = false;
  io.KeysDown[GLFW_KEY_KP_ENTER] = false;
  io.KeysDown[GLFW_KEY_ENTER] = share.enter;
}

bool key_pressed(int imgui_key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(imgui_key), false); }

Ui::FrameInput gather(double time, const TypingQueue::Share& share, bool again) {
  const ImGuiIO& io = ImGui::GetIO();
  Ui::FrameInput in;
  in.time = time;
  in.screen = {{0, 0}, {io.DisplaySize.x, io.DisplaySize.y}};
  if (ImGui::IsMousePosValid(&io.MousePos)) in.pointer = Vec2{io.MousePos.x, io.MousePos.y};
  for (int b = 0; b < 3; ++b) {
    in.down[b] = io.MouseDown[b];
    in.pressed[b] = io.MouseClicked[b];
    in.released[b] = io.MouseReleased[b];
    in.double_clicked[b] = io.MouseDoubleClicked[b];
    in.press_pos[b] = {io.MouseClickedPos[b].x, io.MouseClickedPos[b].y};
  }
  in.scroll = {io.MouseWheelH * WHEEL_POINTS, io.MouseWheel * WHEEL_POINTS};
  in.keys[static_cast<int>(Key::Escape)] = key_pressed(ImGuiKey_Escape);
  in.keys[static_cast<int>(Key::Enter)] = key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter);
  in.keys[static_cast<int>(Key::Tab)] = share.tab && !again;
  in.shift = share.shift;
  in.popup_open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
  return in;
}

void begin_root_window() {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::Begin("##quell-root", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing);
  ImGui::PopStyleVar(3);
}

// Bakes what the fonts were asked for and uploads the atlas again.
void bake(Fonts& fonts) {
  fonts.rebuild();
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
}

}  // namespace

void WindowShell::build_frame(const std::function<void(Ui&)>& draw) {
  if (synthetic_) {
    queue_synthetic(*synthetic_, impl_->typing, impl_->synthetic_enter);
    synthetic_->typed.clear();
  }
  // While Tab moves the focus, what was typed after it waits for the field
  // it goes to.
  const TypingQueue::Share share =
      ui_->focus_moving() ? TypingQueue::Share{} : impl_->typing.take();
  // The characters typed are baked before the frame that takes them, so
  // that the field they go to shows them at once and the frame is not drawn
  // a second time (which would take its clicks and keys from the edits).
  for (char32_t c : share.chars) impl_->fonts->note(c);
  if (impl_->fonts->needs_rebuild()) bake(*impl_->fonts);
  for (int attempt = 0;; ++attempt) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    if (synthetic_) {
      apply_synthetic(*synthetic_);
      synthetic_->wheel = 0;
    }
    hand_typing(share, attempt > 0);
    ImGui::NewFrame();
    impl_->repaint->served(RepaintSignal::Clock::now());
    ui_->begin_frame(gather(glfwGetTime() - impl_->start_time, share, attempt > 0));
    begin_root_window();
    impl_->canvas.begin(ImGui::GetWindowDrawList());
    draw(*ui_);
    ui_->end_frame();
    impl_->canvas.select(Layer::Background);
    impl_->canvas.end();
    ImGui::End();
    ImGui::Render();
    if (!impl_->fonts->needs_rebuild() || attempt >= MAX_REBUILDS_PER_FRAME) break;
    // A size or glyph was missing: bake it and draw the frame again before
    // anybody sees it.
    bake(*impl_->fonts);
  }
  // Typing still queued: the next frame takes its share at once.
  if (!impl_->typing.empty()) ui_->request_repaint();
}

void WindowShell::paint() {
  int fw = 0, fh = 0;
  glfwGetFramebufferSize(impl_->window, &fw, &fh);
  if (!impl_->target.bind(fw, fh)) return;
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  ++painted_;
  if (capture_) {
    CaptureWriter writer = std::move(capture_);
    capture_ = nullptr;
    writer(impl_->target.read());
  }
  impl_->target.present(fw, fh);
  if (glfwGetWindowAttrib(impl_->window, GLFW_VISIBLE)) glfwSwapBuffers(impl_->window);
}

void WindowShell::frame(const std::function<void(Ui&)>& draw) {
  ImGui::SetCurrentContext(impl_->imgui);
  impl_->input_seen = false;
  build_frame(draw);
  paint();
  // Show the pointer shape the frame asked for.
  Cursor c = ui_->cursor();
  if (c == Cursor::Default && ImGui::GetMouseCursor() == ImGuiMouseCursor_TextInput) c = Cursor::Text;
  if (c != impl_->shown_cursor) {
    glfwSetCursor(impl_->window, impl_->cursors[static_cast<int>(c)]);
    impl_->shown_cursor = c;
  }
  // Dear ImGui notices a quick press-and-release one frame late.
  for (int b = 0; b < 3; ++b)
    if (ImGui::GetIO().MouseDown[b] != (glfwGetMouseButton(impl_->window, b) == GLFW_PRESS) && !synthetic_)
      ui_->request_repaint();
}

WindowShell::Work WindowShell::wait_for_work() {
  while (!glfwWindowShouldClose(impl_->window)) {
    glfwPollEvents();
    if (impl_->iconified) return wait_while_iconified();
    if (impl_->input_seen) return Work::Frame;
    const auto due = impl_->repaint->due();
    const auto now = RepaintSignal::Clock::now();
    if (due && *due <= now) return Work::Frame;
    if (due) glfwWaitEventsTimeout(std::chrono::duration<double>(*due - now).count());
    else glfwWaitEvents();
    if (impl_->iconified) continue;
    if (impl_->input_seen) return Work::Frame;
  }
  return Work::Closed;
}

// Minimised: no frames. A due repaint (a background result, or an
// animation's next step) runs the unseen update instead, at most once per
// UNSEEN_INTERVAL; an animation then asks for nothing more until the
// window is back.
WindowShell::Work WindowShell::wait_while_iconified() {
  while (!glfwWindowShouldClose(impl_->window) && impl_->iconified) {
    const auto due = impl_->repaint->due();
    const auto now = RepaintSignal::Clock::now();
    if (due) {
      const auto at = std::max(*due, impl_->last_unseen + UNSEEN_INTERVAL);
      if (at <= now) {
        impl_->repaint->served(now);
        impl_->last_unseen = now;
        return Work::Unseen;
      }
      glfwWaitEventsTimeout(std::chrono::duration<double>(at - now).count());
    } else {
      glfwWaitEvents();
    }
  }
  if (glfwWindowShouldClose(impl_->window)) return Work::Closed;
  return Work::Frame;
}

void WindowShell::run(Application& app) {
  for (;;) {
    switch (wait_for_work()) {
      case Work::Closed:
        return;
      case Work::Unseen:
        app.update_unseen(*ui_);
        break;
      case Work::Frame:
        frame([&](Ui& ui) {
          app.pre_frame(ui);
          app.update(ui);
        });
        break;
    }
  }
}

}  // namespace quell::gui::ui
