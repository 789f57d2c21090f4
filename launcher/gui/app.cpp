/*
 * Builds the App from the launch options, starts its background work and wraps it in the AppWindow
 * that passes each frame on to the update functions. The state is filled completely before the
 * first thread starts, because the jobs are given handles taken from it. At the end the textures
 * are released while the App still exists, the App's destructor tells the world-status loop to
 * stop, and finish_install_jobs waits on the shared busy flag.
 */
#include "launcher/gui/app.hpp"

#include <imgui.h>

#include <thread>

#include "launcher/gui/brand.hpp"
#include "launcher/gui/frame_update.hpp"
#include "launcher/gui/work/images.hpp"
#include "launcher/gui/pretend.hpp"
#include "launcher/gui/start_page.hpp"
#include "launcher/gui/theme.hpp"
#include "launcher/gui/work/world_status_loop.hpp"
#include "launcher/install/swap.hpp"
#include "launcher/manifest_source.hpp"
#include "launcher/platform/keychain.hpp"

namespace quell::gui {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Remembers the demo characters in the book (which has no file in these
// runs): the second is signed out, the third selected; for "playing" the
// third gets a game that never ends.
void add_demo_characters(App& app) {
  // Needs at least three demo characters, as entries 1 and 2 are used by index. One that can't be
  // remembered is logged and the rest still follow.
  const auto demo = demo_characters();
  for (const DemoCharacter& c : demo) {
    if (auto kept = app.accounts.remember(c.account, DEMO_TOKEN, c.updated); !kept)
      log_line("demo character: " + kept.error());
  }
  app.accounts.sign_out(demo[1].account.id);
  app.accounts.select(demo[2].account.id);
  if (app.shot_state == NOT_REMEMBERED_STATE)
    app.sign_in_refused_by = platform::keychain_display_name();
  if (app.shot_state == "playing")
    app.running.push_back(RunningGame{demo[2].account.id, demo[2].account.name, std::nullopt,
                                      std::chrono::steady_clock::now(), 1});
}

void open_start_view(App& app, const StartView& v) {
  app.page = v.page;
  app.open_article = v.open_article;
  app.settings_open = v.settings_open;
  app.world_menu_open = v.world_menu_open;
  app.characters_open = v.characters_open;
}

// Fonts the screens use from the first frame, baked up front.
void preload_fonts(ui::Fonts& fonts) {
  const TextStyles& t = launcher_style().text;
  for (const ui::FontId id : {t.body, t.button, t.small}) fonts.preload(id);
}

}  // namespace

// Members are initialized in the order of their declaration: manifest_source before images, which
// reads it, and images before ctx, so the repainter is copied for the images before it is moved
// away. Reordering the fields in App would break this.
App::App(std::string source, std::shared_ptr<Repainter> repainter)
    : manifest_source(std::move(source)),
      images{manifest_source, image_cache_dir(), repainter, {}, std::make_shared<ImageInbox>()},
      ctx(std::move(repainter)) {}

// Only asks the loop to stop; it doesn't wait for it to end.
App::~App() {
  world_loop_stop->request();
}

fs::path install_root_of(const LaunchOptions& options) {
  return fs::path(choose_install_root(options.install_dir, options.settings));
}

bool leaves_no_trace(const LaunchOptions& options) {
  return options.screenshot.has_value() || options.shot_state.has_value();
}

std::unique_ptr<App> build_app(LaunchOptions options, std::shared_ptr<Repainter> repainter) {
  auto app = std::make_unique<App>(options.manifest, std::move(repainter));
  app->platform = options.platform;
  // Must come before the settings are moved out of the options below, because the install folder
  // may be taken from them.
  app->install_root = install_root_of(options);
  app->install_dir_edit = app->install_root.string();
  app->settings = std::move(options.settings);
  app->auth_url_override = std::move(options.auth_url);
  app->shot_state = std::move(options.shot_state);
  if (options.screenshot) app->shot = ShotCapture{.path = *options.screenshot};

  app->shared = make_shared_state(load_manifest_cache(app->install_root),
                                  installed_version(app->install_root));
  app->pause = make_pause_flag();

  const StartView view = start_view(options.page);
  open_start_view(*app, view);

  // The same test as leaves_no_trace, made on the App because the options have been partly moved
  // from by now.
  const bool no_trace = app->shot.has_value() || app->shot_state.has_value();
  std::optional<fs::path> book_file;
  // Only a normal run names the accounts file, so pretended accounts never reach the user's own
  // book.
  if (!no_trace) book_file = data_dir() / "accounts.json";
  app->accounts = AccountBook::load(book_file, choose_credential_store(no_trace));

  if (app->shot_state && *app->shot_state != "signin") add_demo_characters(*app);
  // Comes after the demo characters, since a book that is still empty opens the sign-in form
  // whatever the start page is. The state "signin" adds none for that reason.
  if (app->accounts.accounts.empty() || view.sign_in) open_sign_in_form(*app);
  if (view.sign_in && app->shot_state) app->sign_in.email = demo_characters()[2].account.email;
  return app;
}

JobInputs job_inputs(const App& app) {
  return JobInputs{app.manifest_source, app.install_root, app.platform,
                   app.shared,          app.pause,        app.ctx};
}

void start_background_work(App& app) {
  start_check_job(job_inputs(app));
  // A screenshot without a pretended state still starts the loop; the check for updates runs in
  // either case.
  if (!app.shot_state) start_world_status_loop(app.shared, app.ctx, app.world_loop_stop);
}

std::unique_ptr<AppWindow> create_app(LaunchOptions options, ui::Ui& ui) {
  preload_fonts(ui.fonts());
  apply_style(ImGui::GetStyle(), launcher_style());
  std::optional<ui::Texture> icon = load_embedded_texture(ui.textures(), "icon", icon_png());
  std::optional<ui::Texture> logo = load_embedded_texture(ui.textures(), "logo", logo_png());
  auto app = build_app(std::move(options), ui.repainter());
  app->icon = std::move(icon);
  app->logo = std::move(logo);
  // Last, when nothing more is assigned to the App here.
  start_background_work(*app);
  return std::make_unique<AppWindow>(std::move(app), ui);
}

// The App is still alive in this body and is destroyed only after it. The Ui is held by reference
// and must outlive this object.
AppWindow::~AppWindow() {
  ui::Textures& textures = ui_.textures();
  if (app_->icon) textures.release(*app_->icon);
  if (app_->logo) textures.release(*app_->logo);
  release_images(app_->images, textures);
}

void AppWindow::pre_frame(ui::Ui& ui) {
  // The qualifier is needed: a plain pre_frame would find this member function instead of the free
  // one.
  gui::pre_frame(*app_, ui);
}

void AppWindow::update(ui::Ui& ui) {
  app_update(*app_, ui);
}

void AppWindow::update_unseen(ui::Ui& ui) {
  app_update_unseen(*app_, ui.window());
}

// Without a shared state there is nothing to wait for. Without a pause flag the job isn't asked to
// stop, and the wait lasts until it ends by itself.
void finish_install_jobs(const SharedHandle& shared, const PauseFlag& pause) {
  if (!shared) return;
  if (pause) pause->store(true);
  bool noted = false;
  // Looks every 20 ms and has no time limit. The sleep is outside with(), so the job can reach the
  // state and clear busy in between.
  while (shared->with([](const SharedState& s) { return s.busy; })) {
    if (!noted) log_line("waiting for the running job to stop before exiting");
    noted = true;
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace quell::gui
