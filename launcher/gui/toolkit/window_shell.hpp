// The window shell: one native window (GLFW) with an OpenGL 3.2 core
// context, Dear ImGui underneath, and the toolkit context (Ui) on top.
//
// Every frame is painted into an offscreen framebuffer, then copied to the
// window; a capture reads that framebuffer, so it works while the window is
// hidden. The loop paints only when asked: input, a repaint request (from
// any thread), a scheduled repaint or a moving animation. An idle window
// waits in the event queue and uses no CPU. A minimised window paints
// nothing: repaint requests then run the application's unseen update (at
// most a few times a second), and the first frame after the window comes
// back shows whatever happened meanwhile.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/gui/toolkit/context.hpp"

struct GLFWwindow;

namespace quell::gui::ui {

// A window icon: 8-bit RGBA, straight alpha, rows top first.
struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct WindowOptions {
  std::string title = "Quellmoor";
  std::string app_name = "Quellmoor Launcher";
  Vec2 inner_size{1280, 760};
  Vec2 min_size{980, 620};
  bool resizable = true;
  bool transparent = true;
  bool decorated = false;
  bool visible = true;
  bool centred = true;
  std::optional<Icon> icon;
};

// What the shell drives: the window application.
class Application {
 public:
  virtual ~Application() = default;
  // Before each frame's update.
  virtual void pre_frame(Ui&) {}
  // Draws the frame and handles its input.
  virtual void update(Ui& ui) = 0;
  // In place of frames while the window is minimised: takes in the results
  // of background work that must not wait for the window to come back,
  // drawing nothing.
  virtual void update_unseen(Ui&) {}
};

// Builds the application once, after the window exists and before the
// first frame.
using AppCreator = std::function<std::unique_ptr<Application>(Ui& ui)>;

// Input given in place of the native window's, for tests of the hidden
// window (the pointer, buttons and keys as if the user had done them).
struct SyntheticInput {
  std::optional<Vec2> pointer;
  bool down[3] = {};
  float wheel = 0;
  // Characters typed this frame; a '\t' in them is a press of Tab and a
  // '\n' one of Enter, in their place among the characters.
  std::u32string typed;
  bool escape = false;  // held down
  bool enter = false;   // held down
  bool shift = false;   // held down
};

class WindowShell final : public WindowControl {
 public:
  // Opens the window (and its graphics context). The error is the
  // toolkit's own text, such as "X11: The DISPLAY environment variable is
  // missing".
  static std::expected<std::unique_ptr<WindowShell>, std::string> open(const WindowOptions& options);
  ~WindowShell() override;
  WindowShell(const WindowShell&) = delete;
  WindowShell& operator=(const WindowShell&) = delete;

  Ui& ui() { return *ui_; }

  // Runs the event loop with `app` until the window closes.
  void run(Application& app);
  // Runs and paints one frame of `draw` now (tests and the loop).
  void frame(const std::function<void(Ui&)>& draw);
  // Replaces the native input from the next frame on (tests only).
  void set_synthetic_input(std::optional<SyntheticInput> input) { synthetic_ = std::move(input); }
  // How many frames were painted so far.
  std::uint64_t painted_frames() const { return painted_; }
  // Whether the window is minimised (as the window system last said).
  bool iconified() const;

  // WindowControl
  void close() override;
  void minimise() override;
  void set_maximised(bool on) override;
  void start_drag() override;
  void set_inner_size(Vec2 size) override;
  bool maximised() const override;
  Vec2 inner_size() const override;
  void keep_painting_hidden() override {}
  void capture_next_frame(CaptureWriter writer) override { capture_ = std::move(writer); }

 private:
  struct Impl;
  // What the loop does next.
  enum class Work : std::uint8_t { Frame, Unseen, Closed };

  explicit WindowShell(std::unique_ptr<Impl> impl);
  Work wait_for_work();
  Work wait_while_iconified();
  void set_iconified(bool iconified);
  void build_frame(const std::function<void(Ui&)>& draw);
  void paint();

  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Ui> ui_;
  std::optional<SyntheticInput> synthetic_;
  CaptureWriter capture_;
  std::uint64_t painted_ = 0;

  friend struct ShellCallbacks;
};

// Opens the window, builds the application and runs it until the window
// closes. Returns the toolkit's error text when no window or graphics
// context could be made.
std::expected<void, std::string> run_window_shell(const WindowOptions& options, const AppCreator& create);

}  // namespace quell::gui::ui
