/*
 * Runs one update of the launcher: it copies the shared state into a snapshot, takes in replies
 * and ended games, and then draws the window from that snapshot. Replies change the application's
 * accounts, form and list of running games directly, so the drawing sees those changes at once,
 * while flags already derived in the snapshot follow in the next update. A second entry point does
 * the same work without drawing. Screenshot runs replace parts of the snapshot before it is used
 * and count frames after drawing.
 */
#include "launcher/gui/frame_update.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "launcher/accounts/auth_client.hpp"
#include "launcher/gui/frame.hpp"
#include "launcher/gui/install_check.hpp"
#include "launcher/gui/pages/page_area.hpp"
#include "launcher/gui/pages/sign_in_submit.hpp"
#include "launcher/gui/panels/character_list.hpp"
#include "launcher/gui/panels/settings_panel.hpp"
#include "launcher/gui/panels/world_picker.hpp"
#include "launcher/gui/play_bar/play_bar.hpp"
#include "launcher/gui/pretend.hpp"
#include "launcher/install/game_launch.hpp"
#include "launcher/manifest_source.hpp"

namespace quell::gui {

namespace {

using namespace std::chrono_literals;

constexpr auto GAME_POLL = 500ms;

const Manifest* manifest_of(const FrameSnapshot& s) {
  return s.manifest.get();
}

std::optional<std::string> service_address(const App& app, const FrameSnapshot& s) {
  return resolve_auth_url(app.auth_url_override, manifest_of(s));
}

// Keeps a fresher profile for a saved account; a summary for an account the
// book does not hold is dropped.
void store_summary(App& app, const Summary& summary) {
  Saved* saved = app.accounts.find(summary.id);
  if (!saved) return;
  saved->account = summary;
  saved->updated = unix_now();
  app.accounts.save();
}

// The status line after a sign-in or a new account. When the store kept
// the token only for this run (the keychain refused it), a notice says so
// and stays until the next action; the sign-in card's footer says so too.
void show_signed_in(App& app, std::string_view name, Kept kept) {
  const std::string_view store = app.accounts.store->name();
  if (kept == Kept::ForThisRun) {
    // Copied into a string because the field outlives the view of the store's name.
    app.sign_in_refused_by = std::string(store);
    show_notice(app, kept_for_this_run_notice(name, store));
    return;
  }
  app.sign_in_refused_by.reset();
  set_status(app, fmt::format("Signed in as {}. Pick a world and press Play.", name), false);
}

void on_signed_in(App& app, SignedIn& reply) {
  SignInForm& form = app.sign_in;
  // Cleared before the outcome is looked at, since a failed request is over too and the form must
  // become usable again.
  form.busy = false;
  if (!reply.outcome) {
    form.error = reply.outcome.error().message;
    // Only the passwords are emptied; the other entries stay, so the user need not type them
    // again.
    form.password.clear();
    form.password_again.clear();
    form.focus = true;
    return;
  }
  const Session& session = *reply.outcome;
  const auto kept = app.accounts.remember(session.account, session.token, unix_now());
  // The service accepted the sign-in but the account could not be kept, so the form stays as it is
  // and shows that error.
  if (!kept) {
    form.error = kept.error();
    return;
  }
  log_line("signed in as " + session.account.name);
  // The session belongs to the reply and not to the form, so its name is still valid for the
  // status line after this reset.
  form.reset();
  show_signed_in(app, session.account.name, *kept);
}

// A launch request that the service refused with 401: the saved sign-in
// has expired.
void on_launch_expired(App& app, const std::string& account) {
  std::optional<std::string> email;
  // Copied out before the sign-out changes the account. An account the book does not hold leaves
  // it empty, and the form opens without an address.
  if (const Saved* saved = app.accounts.find(account)) email = saved->account.email;
  app.accounts.sign_out(account);
  open_sign_in(app, email);
  // Set after the form is opened, so that opening it cannot overwrite the message.
  app.sign_in.error = std::string(EXPIRED_SIGN_IN_TEXT);
}

void start_game(App& app, const Launched& reply, const LaunchGrant& grant,
                const FrameSnapshot& snapshot, ui::WindowControl& window) {
  // Stored before the lookup below, so that the game gets the name from the fresh profile.
  if (grant.account) store_summary(app, *grant.account);
  const Saved* saved = app.accounts.find(reply.account);
  const std::string character = saved ? saved->account.name : "";
  const std::string worlds = snapshot.manifest ? worlds_env(snapshot.manifest->worlds) : "";
  // The game receives its tokens and the service address through these variables. The address is
  // empty when none can be resolved, and the character name is empty for an account the book does
  // not hold.
  const EnvPairs extra = {
      {"TARN_LAUNCH_TOKEN", grant.launch_token},
      {"TARN_RESUME_TOKEN", grant.resume_token},
      {"TARN_AUTH_URL", service_address(app, snapshot).value_or("")},
      {"TARN_CHARACTER", character},
  };
  auto child = launch_game(app.install_root, worlds, reply.world, extra, character);
  if (!child) {
    set_status(app, child.error(), true);
    return;
  }
  // Recorded only after a successful start; from here on the polling watches the process, and the
  // account counts as playing in the next snapshot.
  app.running.push_back(RunningGame{reply.account, character, std::move(*child),
                                    std::chrono::steady_clock::now(), reply.world});
  set_status(app, fmt::format("Playing as {} on World {}", character, reply.world), false);
  // Reached only when the game has started, so a failed launch leaves the window open with its
  // error.
  if (app.settings.close_on_play) window.close();
}

void on_launched(App& app, Launched& reply, const FrameSnapshot& snapshot,
                 ui::WindowControl& window) {
  // A reply of either kind ends the request, so the pending mark goes before the outcome is
  // examined; otherwise a failed launch would stay pending.
  app.pending_launch.reset();
  if (reply.outcome) return start_game(app, reply, *reply.outcome, snapshot, window);
  const AuthError& e = reply.outcome.error();
  if (e.status == 401)
    on_launch_expired(app, reply.account);
  else
    set_status(app, e.message, true);
}

void on_refreshed(App& app, Refreshed& reply) {
  if (reply.outcome) {
    // A summary whose id differs from the account asked about is dropped, so a refresh cannot
    // change another account's profile.
    if (reply.outcome->id == reply.account) store_summary(app, *reply.outcome);
    return;
  }
  // Only a 401 says that the sign-in is no longer accepted. Any other failure, such as a server
  // error, leaves the account signed in.
  if (reply.outcome.error().status != 401) return;
  log_line(fmt::format("saved sign-in {} expired", reply.account));
  app.accounts.sign_out(reply.account);
}

// Starts a background refresh of the account when its token is known.
void refresh_account(App& app, const std::string& base, const std::string& account) {
  if (auto token = app.accounts.token(account))
    start_refresh_job(app.replies_tx, base, *token, account, app.ctx);
}

// Ended: no longer running, or no longer ours to ask. A game without a
// process (the pretended one) never ends.
bool has_ended(RunningGame& game) {
  return game.process && game.process->try_wait().has_value();
}

// Step 8: the whole window from the snapshot.
void draw(App& app, ui::Ui& ui, const FrameSnapshot& snapshot) {
  // Null both when nothing is selected and when the selected id is not in the book; the member
  // flag below is then false.
  const Saved* selected =
      app.accounts.selected ? app.accounts.find(*app.accounts.selected) : nullptr;
  // Filled by position, so the order has to follow FrameApp's members. It holds references into
  // the application, and the callbacks below capture this function's arguments by reference, so it
  // must not be kept beyond this call.
  FrameApp frame{app.page,
                 app.open_article,
                 app.settings_open,
                 app.world_menu_open,
                 app.characters_open,
                 app.sign_in.open,
                 app.sign_in.busy,
                 !app.accounts.accounts.empty(),
                 selected && selected->account.member,
                 app.icon ? &*app.icon : nullptr,
                 app.logo ? &*app.logo : nullptr,
                 app.images,
                 app.window_frame,
                 {}};
  frame.hand_offs.page_body = [&](ui::Area& root, ui::Rect page) {
    page_body(app, root, page, snapshot);
  };
  frame.hand_offs.play_bar = [&](ui::Area& root, ui::Rect bar) {
    play_bar(app, root, bar, snapshot);
  };
  frame.hand_offs.world_picker = [&](ui::Area& root) { world_picker(app, root, snapshot); };
  frame.hand_offs.character_list = [&](ui::Area& root) { character_list(app, root, snapshot); };
  frame.hand_offs.settings_panel = [&](ui::Area& root) { settings_panel(app, root, snapshot); };
  // The tally comes from a cache keyed by manifest and world map, so the worlds need not be
  // counted on every frame. The view only points at the cache and the snapshot, which both have to
  // outlive frame_ui.
  const WorldFactsCache& worlds =
      world_facts_for(app.world_facts, snapshot.manifest, snapshot.worlds);
  FrameSnapshotView view{manifest_of(snapshot), &snapshot.worlds.map(), snapshot.busy,
                         snapshot.check_done, snapshot.online};
  view.worlds_tally = &worlds.tally;
  ui::Area root(ui, ui.screen());
  frame_ui(frame, root, view);
}

void screenshot_step(App& app, ui::Ui& ui, const FrameSnapshot& snapshot) {
  ShotCapture& shot = *app.shot;
  // Frames must keep coming without input, because both the wait for the capture and the close
  // after saving advance one update at a time.
  ui.request_repaint();
  ++shot.frames;
  // The capture callback gets the same shared flag, so the window closes only in an update that
  // finds the picture saved.
  if (shot.saved->load()) {
    ui.window().close();
    return;
  }
  // The requested mark makes the capture happen once; without it, each frame until the save
  // finished would ask for another.
  if (shot.requested || !capture_due(snapshot.check_done, any_image_loading(app.images),
                                     shot.frames, ShotClock::now() - shot.created))
    return;
  shot.requested = true;
  ui.window().capture_next_frame(
      [path = shot.path, saved = shot.saved, ctx = app.ctx](const ui::CapturedFrame& frame) {
        save_screenshot(path, saved, ctx, frame);
      });
}

}  // namespace

FrameSnapshot copy_shared_state(App& app) {
  // Looked up before the shared state is entered. A selected id that is not in the book leaves
  // this empty, which makes both playing and signed_in false.
  std::optional<std::string> selected;
  bool selected_signed_out = false;
  if (app.accounts.selected) {
    if (const Saved* saved = app.accounts.find(*app.accounts.selected)) {
      selected = saved->account.id;
      selected_signed_out = saved->signed_out;
    }
  }
  FrameSnapshot s;
  // All shared fields are copied within one call, so that they belong to the same moment; reading
  // them one by one could mix an old status with a new manifest.
  app.shared->with([&](const SharedState& shared) {
    s.status = shared.status;
    s.manifest = shared.manifest;
    s.install = shared.install;
    s.progress = shared.progress;
    s.worlds = shared.worlds;
    s.busy = shared.busy;
    s.check_done = shared.check_done;
    s.online = shared.online;
    s.error = shared.error;
    s.notice = shared.notice;
    // Compares accounts, so a game running for account B does not make the selected account A
    // count as playing.
    s.playing = selected && std::ranges::any_of(app.running, [&](const RunningGame& g) {
                  return g.account == *selected;
                });
    s.signed_in = selected && !selected_signed_out;
    s.launch_pending = app.pending_launch.has_value();
  });
  return s;
}

FrameSnapshot take_snapshot(App& app) {
  FrameSnapshot s = copy_shared_state(app);
  if (s.manifest) {
    const ManifestFacts& facts = facts_for(app.manifest_facts, s.manifest, app.platform);
    s.launcher_too_old = facts.launcher_too_old;
    s.platform_build = facts.platform_build;
    // Depends on launcher_too_old being set just above. In the other cases the flag keeps its
    // default of false.
    if (s.online && !s.launcher_too_old)
      s.update_needed = update_needed_for(app.update_needed, s.manifest, s.install, app.platform);
  }
  return s;
}

void apply_account_reply(App& app, AccountReply reply, const FrameSnapshot& snapshot,
                         ui::WindowControl& window) {
  // The pointers refer into the by-value parameter, so the handlers may change the reply but must
  // not keep a reference to it.
  if (auto* r = std::get_if<SignedIn>(&reply))
    on_signed_in(app, *r);
  else if (auto* r = std::get_if<Launched>(&reply))
    on_launched(app, *r, snapshot, window);
  else if (auto* r = std::get_if<Refreshed>(&reply))
    on_refreshed(app, *r);
}

void apply_account_replies(App& app, const FrameSnapshot& snapshot, ui::WindowControl& window) {
  for (AccountReply& reply : app.replies_rx.drain())
    apply_account_reply(app, std::move(reply), snapshot, window);
}

std::vector<std::string> poll_running_games(App& app, const FrameSnapshot& snapshot) {
  std::vector<std::string> ended;
  // Each ended game's account is copied out before its entry is erased, because the refreshes
  // below need it afterwards.
  std::erase_if(app.running, [&](RunningGame& game) {
    if (!has_ended(game)) return false;
    ended.push_back(game.account);
    return true;
  });
  if (ended.empty()) return ended;
  const auto base = service_address(app, snapshot);
  for (const std::string& account : ended) {
    log_line(fmt::format("game for {} exited", account));
    // Without a service address the game is still removed and logged; only the refresh is skipped.
    if (base) refresh_account(app, *base, account);
  }
  return ended;
}

void refresh_signed_in_accounts(App& app, const FrameSnapshot& snapshot) {
  // Waits for the check because the manifest may supply the service address, and skips pretended
  // states so that they start no requests.
  if (app.startup_refresh_done || app.shot_state || !snapshot.check_done) return;
  const auto base = service_address(app, snapshot);
  // Returns with the done flag still unset, so a later update tries again once an address is
  // known.
  if (!base) return;
  app.startup_refresh_done = true;
  // Tokens are gathered first and the jobs started afterwards. Accounts that are signed out or
  // have no token are passed over.
  std::vector<std::pair<std::string, std::string>> collected;
  for (const Saved& saved : app.accounts.accounts) {
    if (saved.signed_out) continue;
    if (auto token = app.accounts.token(saved.account.id))
      collected.emplace_back(saved.account.id, std::move(*token));
  }
  for (auto& [account, token] : collected)
    start_refresh_job(app.replies_tx, *base, std::move(token), account, app.ctx);
}

void pre_frame(App& app, ui::Ui& ui) {
  // Does nothing in a normal run; a screenshot run has to go on painting while its window is
  // hidden.
  if (!app.shot) return;
  ui.window().keep_painting_hidden();
  ui.request_repaint();
}

namespace {

// Steps 4 to 7: what the update does besides drawing.
void take_in_background_work(App& app, const FrameSnapshot& snapshot, ui::WindowControl& window) {
  // Replies come first, so a game started by one is already in the list for the poll. The timer is
  // set after the poll, so it repeats only while a game is still running.
  apply_account_replies(app, snapshot, window);
  poll_running_games(app, snapshot);
  if (!app.running.empty() && app.ctx) app.ctx->request_repaint_after(GAME_POLL);
  refresh_signed_in_accounts(app, snapshot);
}

}  // namespace

void app_update(App& app, ui::Ui& ui) {
  FrameSnapshot snapshot = take_snapshot(app);
  // Applied before anything reads the snapshot, so that the background steps and the drawing see
  // the same pretended state.
  if (app.shot_state)
    apply_shot_state(snapshot, *app.shot_state, app.platform, app.pretended_worlds);
  take_in_background_work(app, snapshot, ui.window());
  draw(app, ui, snapshot);
  // Comes after the drawing, so the frame being counted has really been drawn.
  if (app.shot) screenshot_step(app, ui, snapshot);
}

void app_update_unseen(App& app, ui::WindowControl& window) {
  // Leaves out the flags derived from the manifest, since the background steps read only the
  // snapshot's manifest and check_done.
  FrameSnapshot snapshot = copy_shared_state(app);
  if (app.shot_state)
    apply_shot_state(snapshot, *app.shot_state, app.platform, app.pretended_worlds);
  take_in_background_work(app, snapshot, window);
}

}  // namespace quell::gui
