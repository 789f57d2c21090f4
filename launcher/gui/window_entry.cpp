/*
 * Turns the launch options into window options and has the shell build and run one application
 * until the window closes. A requested screenshot hides the window and makes the application close
 * it unaided.
 */
#include "launcher/gui/window_entry.hpp"

#include "launcher/gui/toolkit/window_shell.hpp"
#include "launcher/version.hpp"

namespace quell::gui {

namespace {

// Stands in for the window application until it lands: the window's ground
// only. Escape closes it; a screenshot run closes after its first frame.
class EmptyApplication final : public ui::Application {
 public:
  explicit EmptyApplication(bool screenshot) : screenshot_(screenshot) {}

  void update(ui::Ui& ui) override {
    const bool flat = ui.window().maximised();
    ui.painter(ui::Layer::Background)
        .rect_filled(ui.screen(), ui::Corners::same(flat ? 0 : 10), ui::Color::rgb(12, 11, 10));
    // Without a screenshot the && stops before the increment. In a screenshot run the first update
    // makes frames_ 1 and goes on; the second makes it 2 and closes.
    if (ui.consume_key(ui::Key::Escape) || (screenshot_ && ++frames_ > 1)) ui.window().close();
    // The loop paints only when asked, so without this request the second update, which closes the
    // window, might never come.
    if (screenshot_) ui.request_repaint();
  }

 private:
  bool screenshot_;
  int frames_ = 0;
};

}  // namespace

ui::WindowOptions window_options(const LaunchOptions& options) {
  ui::WindowOptions o;
  if (options.window_size) o.inner_size = {options.window_size->first, options.window_size->second};
  else o.inner_size = {DEFAULT_WINDOW_WIDTH, DEFAULT_WINDOW_HEIGHT};
  o.min_size = {MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT};
  o.visible = !options.screenshot.has_value();
  return o;
}

std::expected<void, std::string> run_window(LaunchOptions options) {
  const bool screenshot = options.screenshot.has_value();
  return ui::run_window_shell(window_options(options), [&](ui::Ui&) {
    return std::make_unique<EmptyApplication>(screenshot);
  });
}

}  // namespace quell::gui
