/*
 * Opens a GLFW window with an OpenGL and a Dear ImGui context, turns window events into shell
 * state, and takes it all down again. The callbacks find the shell through the window's user
 * pointer and record in its Impl that input came, what was typed, how a drag moves the window and
 * whether it is iconified. Opening has a fixed order: the GL context before what draws with it,
 * the shell's callbacks before Dear ImGui's, the user pointer once the shell exists.
 * run_window_shell() ties this to an application, which is destroyed before the shell whose Ui it
 * was given.
 */
#include "launcher/gui/toolkit/window_shell.hpp"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#if defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#endif

#include "launcher/gui/toolkit/gl.hpp"
#include "launcher/gui/toolkit/shell_impl.hpp"

namespace quell::gui::ui {

namespace {

// GLFW reports errors through a callback, not a return value, so the text waits here for
// take_error(). It is kept per thread because GLFW calls back on the thread where the error arose.
std::string& last_glfw_error() {
  static thread_local std::string text;
  return text;
}

void on_glfw_error(int, const char* description) { last_glfw_error() = description ? description : "unknown error"; }

std::string take_error(const char* fallback) {
  std::string e = last_glfw_error();
  // Cleared once read, so that a later failure is not explained by an old message.
  last_glfw_error().clear();
  return e.empty() ? fallback : e;
}

// Window sizes reach GLFW as whole pixels: a size that is not a finite
// number, or below the minimum, becomes the minimum; a huge one is capped.
int whole_size(float value, float minimum) {
  // NaN compares false with everything and would slip past the second test alone. With a minimum
  // of 200, 50 gives 200 and 300.6 gives 301.
  if (!std::isfinite(value) || value < minimum) value = minimum;
  return static_cast<int>(std::lround(std::min(value, 16384.0f)));
}

}  // namespace

// GLFW takes plain function pointers, so these are static and look the shell up from the window.
// The pointer is null until open() sets it and again once the destructor clears it; events in
// those spans are ignored.
struct ShellCallbacks {
  static WindowShell* shell(GLFWwindow* w) { return static_cast<WindowShell*>(glfwGetWindowUserPointer(w)); }
  static void seen(GLFWwindow* w) {
    if (auto* s = shell(w)) s->impl_->input_seen = true;
  }
  static void cursor(GLFWwindow* w, double x, double y) {
    WindowShell* s = shell(w);
    if (!s) return;
    s->impl_->input_seen = true;
    WindowDrag& d = s->impl_->drag;
    if (!d.active) return;
    // The pointer's place on the screen, from where the shell put the window.
    const double sx = d.now_x + x, sy = d.now_y + y;
    // GLFW gives x and y relative to the window, which moves during the drag. With the window at
    // 100 and grabbed at x 10, start_x is 110; the pointer at x 15 is at 115 on the screen, so the
    // window goes to 105. The pointer then reads 10, again 115, and the window rests. Measuring
    // from the start keeps rounding from adding up.
    d.now_x = d.win_x + static_cast<int>(std::lround(sx - d.start_x));
    d.now_y = d.win_y + static_cast<int>(std::lround(sy - d.start_y));
    glfwSetWindowPos(w, d.now_x, d.now_y);
  }
  static void button(GLFWwindow* w, int button, int action, int) {
    WindowShell* s = shell(w);
    if (!s) return;
    s->impl_->input_seen = true;
    if (button == GLFW_MOUSE_BUTTON_LEFT && action == GLFW_RELEASE) s->impl_->drag.active = false;
  }
  static void scroll(GLFWwindow* w, double, double) { seen(w); }
  // Called before Dear ImGui's own handlers, in the order the keys came.
  static void key(GLFWwindow* w, int key, int, int action, int mods) {
    WindowShell* s = shell(w);
    if (!s) return;
    s->impl_->input_seen = true;
    // Repeats pass as well as presses, so a held Tab or Enter is queued again each time.
    if (action == GLFW_RELEASE) return;
    // Ctrl+Tab and the like are the system's or another widget's, not a
    // move to the next field.
    const bool other_modifier = (mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT | GLFW_MOD_SUPER)) != 0;
    if (key == GLFW_KEY_TAB && !other_modifier) s->impl_->typing.tab((mods & GLFW_MOD_SHIFT) != 0);
    if (key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER) s->impl_->typing.enter();
  }
  static void chr(GLFWwindow* w, unsigned c) {
    WindowShell* s = shell(w);
    if (!s) return;
    s->impl_->input_seen = true;
    s->impl_->typing.character(static_cast<char32_t>(c));
  }
  static void size(GLFWwindow* w, int, int) { seen(w); }
  static void refresh(GLFWwindow* w) { seen(w); }
  static void focus(GLFWwindow* w, int) { seen(w); }
  static void enter(GLFWwindow* w, int) { seen(w); }
  static void iconify(GLFWwindow* w, int iconified) {
    if (auto* s = shell(w)) s->set_iconified(iconified == GLFW_TRUE);
  }
  // Has to run before init_imgui(): Dear ImGui's backend remembers the handlers it finds and calls
  // them from its own. Installed afterwards, these would replace the backend's and its text fields
  // would get no keys.
  static void install(GLFWwindow* w) {
    glfwSetCursorPosCallback(w, cursor);
    glfwSetMouseButtonCallback(w, button);
    glfwSetScrollCallback(w, scroll);
    glfwSetKeyCallback(w, key);
    glfwSetCharCallback(w, chr);
    glfwSetFramebufferSizeCallback(w, size);
    glfwSetWindowSizeCallback(w, size);
    glfwSetWindowRefreshCallback(w, refresh);
    glfwSetWindowFocusCallback(w, focus);
    glfwSetCursorEnterCallback(w, enter);
    glfwSetWindowIconifyCallback(w, iconify);
  }
};

// Also serves an open() that gave up half-way, so window, cursors and contexts are tested before
// use. The GL context is made current because the render target and the backend free GL objects;
// the window goes only after them, and GLFW last. The repaint signal posts events to GLFW, so it
// is shut down first.
WindowShell::Impl::~Impl() {
  if (repaint) repaint->shutdown();
  if (window) glfwMakeContextCurrent(window);
  target.release();
  if (imgui) {
    ImGui::SetCurrentContext(imgui);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext(imgui);
  }
  for (GLFWcursor* c : cursors)
    if (c) glfwDestroyCursor(c);
  if (window) glfwDestroyWindow(window);
  glfwTerminate();
}

namespace {

void apply_hints(const WindowOptions& o) {
  // Hints persist from window to window, so they start from the defaults.
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
  // macOS offers a context of this version only as a forward-compatible core profile.
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  // Made hidden, so that the icon, the position and the contexts are ready before open() shows it.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_RESIZABLE, o.resizable ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_DECORATED, o.decorated ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, o.transparent ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, o.app_name.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, o.app_name.c_str());
  glfwWindowHintString(GLFW_COCOA_FRAME_NAME, o.app_name.c_str());
}

void centre(GLFWwindow* window) {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
  // With no monitor or mode to go by, the window stays where the system put it.
  if (!mode) return;
  int mx = 0, my = 0, w = 0, h = 0;
  glfwGetMonitorPos(monitor, &mx, &my);
  glfwGetWindowSize(window, &w, &h);
  // The monitor's own origin counts when there are several: at 1920 and 1920 wide, an 800 wide
  // window goes to 1920 + 560 = 2480.
  glfwSetWindowPos(window, mx + (mode->width - w) / 2, my + (mode->height - h) / 2);
}

// Keeps every shared library loaded so far (the OpenGL driver among them)
// resident until the process ends. Closing the window would otherwise unload
// the driver, and LeakSanitizer could then no longer name the driver's own
// allocations, so its suppressions would not apply.
void keep_drivers_loaded() {
#if defined(__linux__)
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        // Only names that are full paths are taken; the main program reports an empty one.
        if (info->dlpi_name && info->dlpi_name[0] == '/') {
          // NOLOAD opens a library only if it is already loaded and NODELETE marks it to stay.
          // Closing the handle drops the extra reference but not the mark.
          if (void* h = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(h);
        }
        return 0;
      },
      nullptr);
#endif
}

void create_cursors(GLFWcursor* (&cursors)[7]) {
  const int shapes[7] = {GLFW_ARROW_CURSOR,   GLFW_HAND_CURSOR,      GLFW_IBEAM_CURSOR, GLFW_HRESIZE_CURSOR,
                         GLFW_VRESIZE_CURSOR, GLFW_CROSSHAIR_CURSOR, GLFW_CROSSHAIR_CURSOR};
  // A shape the platform lacks gives null, which the destructor skips.
  for (int i = 0; i < 7; ++i) cursors[i] = glfwCreateStandardCursor(shapes[i]);
}

void init_imgui(GLFWwindow* window) {
  ImGuiIO& io = ImGui::GetIO();
  // Null names keep Dear ImGui from writing its settings and log files into the working folder.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // Stops the backend from setting the pointer shape itself, which would undo a shape set from the
  // shell's own cursors.
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  io.ConfigInputTextCursorBlink = false;  // a blinking caret would repaint forever
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.Colors[ImGuiCol_TextSelectedBg] = ImGui::ColorConvertU32ToFloat4(to_straight(Color::premultiplied(128, 54, 21, 140)));
  style.Colors[ImGuiCol_Text] = ImGui::ColorConvertU32ToFloat4(to_straight(Color::rgb(238, 230, 217)));
  ImGui_ImplGlfw_InitForOpenGL(window, true);  // chains the shell's callbacks
  // GLSL 1.50 is the shader language of the OpenGL 3.2 context asked for in apply_hints().
  ImGui_ImplOpenGL3_Init("#version 150");
}

}  // namespace

std::expected<std::unique_ptr<WindowShell>, std::string> WindowShell::open(const WindowOptions& o) {
  // Set before glfwInit(), which GLFW allows, so that a failed start leaves its reason too.
  glfwSetErrorCallback(on_glfw_error);
  last_glfw_error().clear();
  // Inside an application bundle GLFW would move the working folder to the
  // bundle's Resources, changing what relative paths from the command line
  // name; the launcher keeps the folder it was started in.
  glfwInitHint(GLFW_COCOA_CHDIR_RESOURCES, GLFW_FALSE);
  if (!glfwInit()) return std::unexpected(take_error("the window system could not start"));
  // From here on an early return cleans up through Impl's destructor, GLFW's shutdown included.
  auto impl = std::make_unique<Impl>();
  apply_hints(o);
  impl->min_size = o.min_size;
  impl->visible = o.visible;
  impl->window = glfwCreateWindow(whole_size(o.inner_size.x, o.min_size.x), whole_size(o.inner_size.y, o.min_size.y),
                                  o.title.c_str(), nullptr, nullptr);
  if (!impl->window) return std::unexpected(take_error("no window could be made"));
  glfwMakeContextCurrent(impl->window);
  // Follows making the context current, since the driver must be loaded to be kept.
  keep_drivers_loaded();
  glfwSwapInterval(1);
  glfwSetWindowSizeLimits(impl->window, whole_size(o.min_size.x, 1), whole_size(o.min_size.y, 1), GLFW_DONT_CARE,
                          GLFW_DONT_CARE);
  // GLFW reads width x height x 4 bytes from the bare pointer, so an icon whose buffer has another
  // size is skipped.
  if (o.icon && o.icon->width > 0 && o.icon->height > 0 &&
      o.icon->rgba.size() == static_cast<std::size_t>(o.icon->width) * static_cast<std::size_t>(o.icon->height) * 4) {
    GLFWimage image{o.icon->width, o.icon->height, const_cast<unsigned char*>(o.icon->rgba.data())};
    glfwSetWindowIcon(impl->window, 1, &image);
    last_glfw_error().clear();  // no icons on some platforms: not a failure
  }
  if (o.centred) centre(impl->window);
  create_cursors(impl->cursors);
  ShellCallbacks::install(impl->window);

  IMGUI_CHECKVERSION();
  impl->imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(impl->imgui);
  init_imgui(impl->window);

  int fw = 0, fh = 0, ww = 0, wh = 0;
  glfwGetFramebufferSize(impl->window, &fw, &fh);
  glfwGetWindowSize(impl->window, &ww, &wh);
  // Gives the pixels per point: a framebuffer 2400 wide for a window 1200 wide makes 2. A window
  // of no width falls back to 1 instead of dividing by zero.
  impl->fonts = std::make_unique<Fonts>(*ImGui::GetIO().Fonts, ww > 0 ? static_cast<float>(fw) / static_cast<float>(ww) : 1.0f);
  impl->fonts->rebuild();
  impl->start_time = glfwGetTime();
  // An empty event wakes a loop that waits for input, and GLFW lets any thread post one.
  impl->repaint = std::make_shared<RepaintSignal>([] { glfwPostEmptyEvent(); });

  auto shell = std::unique_ptr<WindowShell>(new WindowShell(std::move(impl)));
  glfwSetWindowUserPointer(shell->impl_->window, shell.get());
  if (o.visible) glfwShowWindow(shell->impl_->window);
  return shell;
}

WindowShell::WindowShell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  // Ui is given parts of the Impl and the shell itself, so it is built once impl_ is set and
  // destroyed before it.
  ui_ = std::make_unique<Ui>(*impl_->fonts, impl_->textures, *this, impl_->canvas, impl_->repaint);
}

WindowShell::~WindowShell() {
  // Dear ImGui's current context is a global, so this shell's is selected before its Ui goes.
  ImGui::SetCurrentContext(impl_->imgui);
  ui_.reset();
  // The window outlives this body, until impl_ is destroyed; events in between must not reach a
  // dying shell.
  glfwSetWindowUserPointer(impl_->window, nullptr);
}

// Only sets a flag on the window, which stays open until the shell is destroyed.
void WindowShell::close() { glfwSetWindowShouldClose(impl_->window, GLFW_TRUE); }

void WindowShell::minimise() { glfwIconifyWindow(impl_->window); }

void WindowShell::set_maximised(bool on) {
  if (on) glfwMaximizeWindow(impl_->window);
  else glfwRestoreWindow(impl_->window);
}

void WindowShell::start_drag() {
  WindowDrag& d = impl_->drag;
  // A request may come after the button went up. Starting then would leave the window following
  // the pointer, with no release to come that ends it.
  if (glfwGetMouseButton(impl_->window, GLFW_MOUSE_BUTTON_LEFT) != GLFW_PRESS) return;
  double cx = 0, cy = 0;
  glfwGetCursorPos(impl_->window, &cx, &cy);
  glfwGetWindowPos(impl_->window, &d.win_x, &d.win_y);
  d.now_x = d.win_x;
  d.now_y = d.win_y;
  // The grab point in screen coordinates; it and win_x, win_y stay fixed while cursor() updates
  // now_x and now_y.
  d.start_x = d.win_x + cx;
  d.start_y = d.win_y + cy;
  d.active = true;
}

void WindowShell::set_inner_size(Vec2 size) {
  glfwSetWindowSize(impl_->window, whole_size(size.x, impl_->min_size.x), whole_size(size.y, impl_->min_size.y));
}

bool WindowShell::iconified() const {
  return impl_->iconified;
}

void WindowShell::set_iconified(bool iconified) {
  impl_->iconified = iconified;
  // Back on screen: draw at once, showing what happened meanwhile.
  if (!iconified) impl_->input_seen = true;
}

bool WindowShell::maximised() const { return glfwGetWindowAttrib(impl_->window, GLFW_MAXIMIZED) == GLFW_TRUE; }

Vec2 WindowShell::inner_size() const {
  int w = 0, h = 0;
  glfwGetWindowSize(impl_->window, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

std::expected<void, std::string> run_window_shell(const WindowOptions& options, const AppCreator& create) {
  auto shell = WindowShell::open(options);
  if (!shell) return std::unexpected(shell.error());
  std::unique_ptr<Application> app = create((*shell)->ui());
  // A creator may return null: the shell then closes without running, and the result is still
  // success.
  if (app) (*shell)->run(*app);
  app.reset();
  return {};
}

}  // namespace quell::gui::ui
