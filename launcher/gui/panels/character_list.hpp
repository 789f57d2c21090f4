// The character list: a panel above the play bar's account chip listing
// the first six saved accounts. A row selects its character (or opens the
// sign-in screen for one that is signed out); its buttons sign it in or out
// or remove it from the launcher; its pill opens the store; "ADD AN ACCOUNT"
// opens the sign-in screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "launcher/accounts/account_book.hpp"
#include "launcher/gui/chrome/palette.hpp"
#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/gui/toolkit/area.hpp"

namespace quell::gui {

struct App;
struct RunningGame;

// The one action the rows raise in a frame, carried out after the rows.
struct CharacterAction {
  enum class Kind : std::uint8_t { Select, SignIn, SignOut, Remove, OpenStore };
  Kind kind = Kind::Select;
  // Select, SignOut, Remove: the account id; SignIn: the e-mail; OpenStore:
  // the store's address.
  std::string value;
  // SignIn raised by a click on a signed-out row: that row's account id,
  // selected first.
  std::optional<std::string> select;

  bool operator==(const CharacterAction&) const = default;
};

// What a click on the row itself raises: select for an account that is
// signed in, else sign in with its e-mail (selecting it too).
CharacterAction row_click_action(const Saved& saved);

// Carries out a row action: selects, opens the sign-in screen, signs out or
// removes (telling the account service when its address and the token are
// known; the local steps run either way), or opens the store.
void apply_character_action(App& app, const FrameSnapshot& snapshot,
                            const CharacterAction& action);

// A character's status line and its colour. `game` is its running game, if
// any; `now` is compared with the game's start.
std::pair<std::string, Color> character_status(const Saved& saved, const RunningGame* game,
                                               std::chrono::steady_clock::time_point now);

// Draws the list for one frame while `characters_open` is set, on the
// overlay layer of `root` (the whole window), and handles its clicks and a
// press outside it and the account chip.
void character_list(App& app, ui::Area& root, const FrameSnapshot& snapshot);

}  // namespace quell::gui
