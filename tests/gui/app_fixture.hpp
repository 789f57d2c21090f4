// A window application built without a window, in a home folder of its own:
// for tests of creation and of the per-frame update's logic.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "launcher/gui/app.hpp"
#include "launcher/gui/toolkit/window_control.hpp"
#include "tests/support/counting_repainter.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell::gui::test {

using quell::test::CountingRepainter;

// Records the viewport commands the update sends.
class RecordingWindow final : public ui::WindowControl {
 public:
  void close() override { ++closes; }
  void minimise() override {}
  void set_maximised(bool) override {}
  void start_drag() override {}
  void set_inner_size(ui::Vec2) override {}
  bool maximised() const override { return false; }
  ui::Vec2 inner_size() const override { return {1280, 760}; }
  void keep_painting_hidden() override {}
  void capture_next_frame(ui::CaptureWriter) override {}
  int closes = 0;
};

class AppTest : public ::testing::Test {
 protected:
  // The application with these options; the install root defaults to a
  // folder of the test's own.
  std::unique_ptr<App> make_app(LaunchOptions options = {}) {
    if (!options.install_dir && options.settings.install_dir.empty())
      options.install_dir = root().string();
    if (options.platform.empty()) options.platform = "macos-universal";
    return build_app(std::move(options), repainter_);
  }

  // The application pretending "play": made-up statuses, no world pings,
  // the book in memory.
  std::unique_ptr<App> make_play_app() {
    LaunchOptions options;
    options.shot_state = "play";
    return make_app(std::move(options));
  }

  std::filesystem::path root() const { return home_ / "root"; }
  std::filesystem::path accounts_file() const { return data_dir() / "accounts.json"; }

  // Every reply that arrives within `timeout`, waiting for at least `count`.
  std::vector<AccountReply> wait_for_replies(
      App& app, std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::vector<AccountReply> got;
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (got.size() < count && std::chrono::steady_clock::now() < until) {
      for (auto& r : app.replies_rx.drain()) got.push_back(std::move(r));
      if (got.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return got;
  }

  quell::test::TempDir home_;
  quell::test::ScopedLog log_{home_.path()};
  quell::test::ScopedEnv auth_env_{"QUELL_AUTH_URL", nullptr};
  std::shared_ptr<CountingRepainter> repainter_ = std::make_shared<CountingRepainter>();
};

}  // namespace quell::gui::test
