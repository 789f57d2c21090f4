#include "launcher/gui/window_entry.hpp"

#include "launcher/gui/app.hpp"
#include "launcher/gui/brand.hpp"
#include "launcher/gui/toolkit/window_shell.hpp"
#include "launcher/version.hpp"

namespace quell::gui {

ui::WindowOptions window_options(const LaunchOptions& options) {
  ui::WindowOptions o;
  if (options.window_size)
    o.inner_size = {options.window_size->first, options.window_size->second};
  else
    o.inner_size = {DEFAULT_WINDOW_WIDTH, DEFAULT_WINDOW_HEIGHT};
  o.min_size = {MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT};
  o.visible = !options.screenshot.has_value();
  o.icon = window_icon();
  return o;
}

std::expected<void, std::string> run_window(LaunchOptions options) {
  // Kept past the window's life: the install-side job that may still run
  // when it closes is paused and waited for before the process goes on.
  SharedHandle shared;
  PauseFlag pause;
  const ui::WindowOptions window = window_options(options);
  auto shown = ui::run_window_shell(window, [&](ui::Ui& ui) -> std::unique_ptr<ui::Application> {
    auto app = create_app(std::move(options), ui);
    shared = app->app().shared;
    pause = app->app().pause;
    return app;
  });
  finish_install_jobs(shared, pause);
  return shown;
}

}  // namespace quell::gui
