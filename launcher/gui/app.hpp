// The window application: the one App object that the window shell owns
// and updates every frame, and its creation from the launch options.
//
// Creation never fails: every step that can fail falls back to a usable
// value (no texture, no install record, no cached manifest, a memory store
// for secrets, an empty book).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/accounts/account_book.hpp"
#include "launcher/cli.hpp"
#include "launcher/gui/work/account_jobs.hpp"
#include "launcher/gui/frame_layout.hpp"
#include "launcher/gui/install_check.hpp"
#include "launcher/gui/manifest_facts.hpp"
#include "launcher/gui/work/image_cache.hpp"
#include "launcher/gui/work/install_jobs.hpp"
#include "launcher/gui/pages/news_list.hpp"
#include "launcher/gui/pages/page.hpp"
#include "launcher/gui/pretend.hpp"
#include "launcher/gui/work/repaint.hpp"
#include "launcher/gui/screenshots.hpp"
#include "launcher/gui/work/shared_state.hpp"
#include "launcher/gui/work/stop_signal.hpp"
#include "launcher/gui/work/world_facts.hpp"
#include "launcher/gui/pages/sign_in_form.hpp"
#include "launcher/gui/toolkit/textures.hpp"
#include "launcher/gui/toolkit/window_shell.hpp"
#include "launcher/paths.hpp"
#include "launcher/process.hpp"

namespace quell::gui {

// A game started from this window. The pretended game of the state
// "playing" has no process and never ends.
struct RunningGame {
  std::string account;    // id of the account it was started for
  std::string character;  // the account's display name at start
  std::optional<ChildProcess> process;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::uint16_t world = 0;
};

struct App {
  // What background work reports (also held by every job and, weakly, by
  // the world-status loop), and the pause flag of the install-side jobs.
  SharedHandle shared;
  PauseFlag pause;
  std::string manifest_source;
  std::string platform;
  Settings settings;
  std::filesystem::path install_root;
  std::string install_dir_edit;  // the settings panel's folder field
  std::optional<std::string> news_filter;
  ImageCache images;
  // The built-in pictures; none when their bytes do not decode.
  std::optional<ui::Texture> icon;
  std::optional<ui::Texture> logo;
  AccountBook accounts;
  // The store that refused the last sign-in of this run, which then lasts
  // only until exit: the sign-in card's footer says so. None while the
  // store keeps sign-ins.
  std::optional<std::string> sign_in_refused_by;
  SignInForm sign_in;
  ReplyReceiver replies_rx;
  ReplySender replies_tx{replies_rx.sender()};  // cloned into every account job
  std::vector<RunningGame> running;
  std::optional<std::string> pending_launch;  // account id of the launch in flight
  std::optional<std::string> auth_url_override;
  std::optional<ShotCapture> shot;        // only with --screenshot
  std::optional<std::string> shot_state;  // --shot-state, kept unchanged
  std::shared_ptr<Repainter> ctx;         // repaint requests, from any thread
  // Set when the App goes: the world-status loop ends with the window.
  std::shared_ptr<StopSignal> world_loop_stop = std::make_shared<StopSignal>();
  std::optional<std::size_t> open_article;
  Page page = Page::Home;
  bool settings_open = false;
  bool world_menu_open = false;
  bool characters_open = false;
  bool startup_refresh_done = false;
  std::optional<ResizeDrag> window_frame;  // the resize drag of the frame
  ManifestFactsCache manifest_facts;       // of the manifest the frames last saw
  NewsListCache news_list;                 // the News page's, of the list it last drew
  UpdateNeededCache update_needed;         // of the manifest and record the frames last saw
  WorldFactsCache world_facts;             // of its worlds with the frames' last status map
  PretendedWorlds pretended_worlds;        // the made-up statuses of a pretended state

  App(std::string manifest_source, std::shared_ptr<Repainter> repainter);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;
};

// The install root: the --install-dir value unchanged, else the settings'
// folder trimmed when not empty, else the per-user data folder.
std::filesystem::path install_root_of(const LaunchOptions& options);

// Whether the run must leave no trace: a screenshot or a pretended state.
bool leaves_no_trace(const LaunchOptions& options);

// Everything of creation that needs no window and starts no thread: the
// options, install root, install record and cached manifest, the shared
// state ("Checking for updates..."), the start page, the saved accounts with
// the right store, the picture cache, the reply channel, the demo
// characters of a pretended state and the sign-in screen.
std::unique_ptr<App> build_app(LaunchOptions options, std::shared_ptr<Repainter> repainter);

// The first check for updates, and the world-status loop unless a state is
// pretended.
void start_background_work(App& app);

// What the install-side jobs are given.
JobInputs job_inputs(const App& app);

// What the window shell drives: the App with its per-frame operations.
// Frees the App's textures (built-in and fetched) when it goes.
class AppWindow final : public ui::Application {
 public:
  AppWindow(std::unique_ptr<App> app, ui::Ui& ui) : app_(std::move(app)), ui_(ui) {}
  ~AppWindow() override;
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  App& app() { return *app_; }
  void pre_frame(ui::Ui& ui) override;
  void update(ui::Ui& ui) override;
  void update_unseen(ui::Ui& ui) override;

 private:
  std::unique_ptr<App> app_;
  ui::Ui& ui_;
};

// The whole creation: fonts, theme and style, the built-in textures, then
// build_app and start_background_work.
std::unique_ptr<AppWindow> create_app(LaunchOptions options, ui::Ui& ui);

// After the window has closed: sets the pause flag and waits until no
// install-side job runs, so that a download or unpacking stops at its next
// check, a swap finishes, and nothing is left half-written.
void finish_install_jobs(const SharedHandle& shared, const PauseFlag& pause);

}  // namespace quell::gui
