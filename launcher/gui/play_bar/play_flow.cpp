/*
 * Turns clicks on the bar into changes to App's state or into started jobs. primary_click
 * dispatches on the action the button showed; Play goes on to play, which stops at the first check
 * that fails and then opens sign-in, sets a status or does nothing. A launch is requested only
 * once the checks have passed, and pending_launch then holds the account id so that a second click
 * is ignored.
 */
#include "launcher/gui/play_bar/play_flow.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "launcher/accounts/auth_client.hpp"
#include "launcher/gui/app.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/pages/sign_in_form.hpp"
#include "launcher/gui/work/world_choice.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"

namespace quell::gui {
namespace {

const Manifest* manifest_of(const FrameSnapshot& s) {
  return s.manifest.get();
}

// The text of a path, every byte that is not valid UTF-8 replaced.
std::string lossy_text(const std::filesystem::path& path) {
  const std::string bytes = path.string();
  std::string text;
  for (std::size_t pos = 0; pos < bytes.size();) text += glyph_text(ui::next_code_point(bytes, pos));
  return text;
}

}  // namespace

void play(App& app, const FrameSnapshot& snapshot) {
  const Saved* saved =
      app.accounts.selected ? app.accounts.find(*app.accounts.selected) : nullptr;
  if (!saved) return open_sign_in(app, std::nullopt);
  // Copies: signing out below saves the book.
  const std::string id = saved->account.id;
  const std::string name = saved->account.name;
  const std::string email = saved->account.email;
  if (saved->signed_out) return open_sign_in(app, email);
  // One game per account: the click is dropped without a message while this account is in the
  // list. Games of other accounts do not stop the launch.
  if (std::ranges::any_of(app.running, [&](const RunningGame& g) { return g.account == id; }))
    return;
  if (app.pending_launch) return;

  const Manifest* manifest = manifest_of(snapshot);
  const auto world = manifest ? choose_world(app.settings.world, manifest->worlds, snapshot.worlds)
                              : std::nullopt;
  if (!world) return set_status(app, NO_WORLDS_TEXT, true);

  auto token = app.accounts.token(id);
  // No token for an account still marked signed in: it is signed out first, then the form opens
  // for its email with the reason shown.
  if (!token) {
    app.accounts.sign_out(id);
    open_sign_in(app, email);
    app.sign_in.error = std::string(SIGN_IN_AGAIN_TEXT);
    return;
  }
  const auto base = resolve_auth_url(app.auth_url_override, manifest);
  if (!base) return set_status(app, PLAY_NO_SERVICE_TEXT, true);

  // Placed after the checks, so a pretended launch is refused for the same reasons as a real one.
  // It adds the game to the list and starts no job.
  if (app.shot_state) {
    app.running.push_back(
        RunningGame{id, name, std::nullopt, std::chrono::steady_clock::now(), world->id});
    return;
  }
  // Set before the job starts, so the next click on Play already finds a launch pending.
  app.pending_launch = id;
  set_status(app, fmt::format("Starting Quellmoor as {} on World {}...", name, world->id), false);
  start_launch_request_job(app.replies_tx, *base, std::move(*token), id, world->id, app.ctx);
}

void primary_click(App& app, const PrimaryAction& action, const FrameSnapshot& snapshot) {
  switch (action.kind) {
    case ActionKind::Install:
    case ActionKind::Update:
      return start_install_job(job_inputs(app), false);
    case ActionKind::Downloading:
      // Only raises the flag; the click does not wait for the download to stop.
      app.pause->store(true);
      return;
    case ActionKind::Play:
      return play(app, snapshot);
    case ActionKind::SignIn: {
      const Saved* saved =
          app.accounts.selected ? app.accounts.find(*app.accounts.selected) : nullptr;
      return open_sign_in(app, saved ? std::optional(saved->account.email) : std::nullopt);
    }
    case ActionKind::Retry:
      return start_check_job(job_inputs(app));
    case ActionKind::NewLauncher:
      if (const Manifest* m = manifest_of(snapshot); m && m->launcher_url) open_url(*m->launcher_url);
      return;
    default:
      return;
  }
}

void toggle_settings(App& app) {
  app.settings_open = !app.settings_open;
  // Overwrites whatever was typed in the field, on closing as well as on opening.
  app.install_dir_edit = lossy_text(app.install_root);
}

void account_chip_click(App& app) {
  if (app.accounts.accounts.empty()) return open_sign_in(app, std::nullopt);
  app.characters_open = !app.characters_open;
  // Cleared on either toggle, so a click on one chip never leaves both lists open.
  app.world_menu_open = false;
}

void world_chip_click(App& app) {
  app.world_menu_open = !app.world_menu_open;
  app.characters_open = false;
}

}  // namespace quell::gui
