// The per-frame update: the only place where the results of background
// work enter the window. Once per frame, on the UI thread, it copies the
// shared state into a FrameSnapshot, applies a pretended state, takes in
// every waiting account reply, watches the games it started, refreshes
// accounts in the background, draws the window from the snapshot and
// drives the hidden-window capture.
#pragma once

#include <string>
#include <vector>

#include "launcher/gui/work/account_jobs.hpp"
#include "launcher/gui/app.hpp"
#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/gui/toolkit/context.hpp"
#include "launcher/gui/toolkit/window_control.hpp"

namespace quell::gui {

inline constexpr std::string_view EXPIRED_SIGN_IN_TEXT =
    "Your saved sign-in has expired. Please sign in again.";

// Steps 1 and 2: the selected account, the copy of the shared state (under
// its lock, once) and the flags derived from it.
FrameSnapshot take_snapshot(App& app);
// The same without the flags derived from the manifest (which read the
// install record from the disk): for work that draws nothing.
FrameSnapshot copy_shared_state(App& app);

// Step 4 for one reply. `window` receives the close command of
// "close on play".
void apply_account_reply(App& app, AccountReply reply, const FrameSnapshot& snapshot,
                         ui::WindowControl& window);
// Step 4: every reply waiting now, in arrival order, without waiting.
void apply_account_replies(App& app, const FrameSnapshot& snapshot, ui::WindowControl& window);

// Step 5: removes the games whose process has ended (or can no longer be
// asked), logs "game for {} exited" and refreshes each one's account in the
// background when the service address and a token are known. Answers the
// account ids of the ended games, in order.
std::vector<std::string> poll_running_games(App& app, const FrameSnapshot& snapshot);

// Step 7: once per run, after the first check, refresh every saved account
// that is signed in and has a token. Not in a pretended state; tried again
// on later frames while no service address is known.
void refresh_signed_in_accounts(App& app, const FrameSnapshot& snapshot);

// Called by the window shell before each frame: in a screenshot run, keeps
// the hidden window painting and asks for the next frame.
void pre_frame(App& app, ui::Ui& ui);

// The whole update, steps 1 to 9.
void app_update(App& app, ui::Ui& ui);

// While the window is minimised, in place of the update: the account
// replies (a launch grant still starts the game), the started games, and
// the once-per-run refresh. Nothing is drawn; pictures and animations wait
// for the window to come back.
void app_update_unseen(App& app, ui::WindowControl& window);

}  // namespace quell::gui
