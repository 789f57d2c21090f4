// What the play bar's controls do when clicked: the primary button (install,
// pause, play, sign in, retry, new launcher), the settings gear and the two
// chips. Everything runs on the UI thread; jobs start on threads of their
// own.
#pragma once

#include <string_view>

#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/gui/play_bar/primary_action.hpp"

namespace quell::gui {

struct App;

inline constexpr std::string_view NO_WORLDS_TEXT =
    "No worlds are listed yet. Check for updates and try again.";
inline constexpr std::string_view SIGN_IN_AGAIN_TEXT = "Please sign in again.";
inline constexpr std::string_view PLAY_NO_SERVICE_TEXT =
    "Sign-in isn't available right now, so the game can't start. Check your connection.";

// A click on the primary button showing `action`; a variant that is not
// clickable does nothing.
void primary_click(App& app, const PrimaryAction& action, const FrameSnapshot& snapshot);

// The play flow: checks the selected account, its running game, a pending
// launch, the world, the secret and the service address, then asks the
// account service for a launch (or, in a pretended state, pretends the game
// started).
void play(App& app, const FrameSnapshot& snapshot);

// The gear: opens or closes the settings panel, which starts from the
// current install folder either way.
void toggle_settings(App& app);

// The account chip: toggles the character list (closing the world picker)
// when an account is saved, else opens the sign-in screen.
void account_chip_click(App& app);

// The world chip: toggles the world picker, closing the character list.
void world_chip_click(App& app);

}  // namespace quell::gui
