// What a window manager does when the user minimises a window or brings it
// back: it sets the window's WM_STATE property, which GLFW hears of and
// reports through its iconify callback. A bare X server (Xvfb) has no
// window manager, so asking GLFW to iconify does nothing there; tests play
// its part instead. Call on the thread that runs the window, while its
// context is current (inside a frame or an unseen update).
#pragma once

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// GLFW's native access on X11, as glfw3native.h declares it (that header
// would also want the XRandR headers).
extern "C" {
Display* glfwGetX11Display(void);
Window glfwGetX11Window(GLFWwindow* window);
}

namespace quell::gui::test {

inline void set_window_manager_state(bool minimised) {
  Display* display = glfwGetX11Display();
  const Window window = glfwGetX11Window(glfwGetCurrentContext());
  const Atom wm_state = XInternAtom(display, "WM_STATE", False);
  long state[2] = {minimised ? IconicState : NormalState, None};
  XChangeProperty(display, window, wm_state, wm_state, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(state), 2);
  XSync(display, False);
}

}  // namespace quell::gui::test
