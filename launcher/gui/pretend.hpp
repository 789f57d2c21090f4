// Pretended states of a screenshot run ("--shot-state"): demo characters in
// place of the user's accounts, a demo install record, and the rewrite of
// each frame's snapshot that shows an install missing, an update waiting, a
// download or check running, the game running, the update server
// unreachable, or everything up to date. Only the frame's copy is rewritten;
// the shared state itself is never touched.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "launcher/accounts/summary.hpp"
#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/install/install_record.hpp"

namespace quell::gui {

// The states with a look of their own; any other text behaves as "play".
// "not-remembered" is "play" after a sign-in that the system keychain
// refused to keep: the notice on the status line, and the sign-in card's
// footer saying so.
inline constexpr std::array<std::string_view, 9> SHOT_STATES = {
    "install", "update",  "downloading", "verifying",     "play",
    "playing", "offline", "signin",      "not-remembered"};
inline constexpr std::string_view NOT_REMEMBERED_STATE = "not-remembered";

// The secret every demo character is remembered with.
inline constexpr std::string_view DEMO_TOKEN = "qmr_mock";

// A demo character's profile: mode "survivor", not fresh, not banned,
// online nowhere; a member's membership runs 20 days from now.
Summary demo_account(std::string_view id, std::string_view name, std::string_view email,
                     std::uint32_t combat, std::uint32_t total_level, bool member,
                     std::uint16_t world);

// One demo character and the save time it is remembered with.
struct DemoCharacter {
  Summary account;
  std::uint64_t updated = 0;
};

// The three demo characters in book order: the first stays signed in, the
// second is signed out, the third is selected.
std::array<DemoCharacter, 3> demo_characters();

// What the pretended states show as installed: version "0.1.9".
InstallRecord demo_install_record(std::string_view platform);

// The made-up statuses of a manifest's worlds: Checking in the state
// "offline", otherwise Online with a fixed crowd and latency by the world's
// place in the list. Kept while the manifest and the kind of state stay the
// same, so a frame takes them without walking the list.
struct PretendedWorlds {
  SharedManifest of;
  bool offline = false;
  WorldStatuses statuses;
};

// Rewrites the frame's snapshot for the pretended state. Does nothing until
// the real first check has finished (`check_done`), so the window shows
// the real "Checking for updates..." state until then.
void apply_shot_state(FrameSnapshot& snapshot, std::string_view state, std::string_view platform);
// The same, with the worlds' made-up statuses kept in `kept` from frame to
// frame.
void apply_shot_state(FrameSnapshot& snapshot, std::string_view state, std::string_view platform,
                      PretendedWorlds& kept);

}  // namespace quell::gui
