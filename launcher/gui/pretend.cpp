/*
 * Rewrites one frame's snapshot with invented values, so that a named state can be drawn whatever
 * the real install looks like. apply_shot_state sets the flags common to all states, lays made-up
 * world statuses over the snapshot, then takes one branch by name for the install record, flags,
 * progress and status line. Install records come from two helpers: one with a fixed version, one
 * copying the manifest's version. The world statuses sit in a cache that the caller passes in
 * again on the next frame.
 */
#include "launcher/gui/pretend.hpp"

#include <fmt/format.h>

#include "launcher/accounts/account_book.hpp"
#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/pages/sign_in_submit.hpp"
#include "launcher/gui/work/shared_state.hpp"
#include "launcher/platform/keychain.hpp"

namespace quell::gui {

namespace {

using tarn_shared::protocol::WorldStatus;

constexpr std::uint64_t MEMBERSHIP_LEFT = 1'728'000;  // 20 days
constexpr std::uint32_t PLAYERS[] = {412, 187, 96, 1203};
// Used from the fifth world on, once PLAYERS has run out.
constexpr std::uint32_t LATER_PLAYERS = 50;

// Every manifest world gets a made-up status: Checking when offline,
// otherwise Online with a fixed crowd and latency by its place in the list
// (of two worlds with one id, the later one's).
WorldStatuses::Map made_up_statuses(const std::vector<WorldEntry>& worlds, bool offline) {
  WorldStatuses::Map map;
  std::uint32_t i = 0;
  for (const WorldEntry& world : worlds) {
    if (offline) {
      map.insert_or_assign(world.id, WorldStatus{WorldStatus::Checking{}});
    } else {
      // The second world (i = 1) gets 187 players and latency 31 + 9 = 40; the fifth (i = 4) is
      // past the table and gets 50 players and latency 67.
      const std::uint32_t players = i < std::size(PLAYERS) ? PLAYERS[i] : LATER_PLAYERS;
      map.insert_or_assign(world.id, WorldStatus{WorldStatus::Online{players, 2000, 31 + 9 * i}});
    }
    ++i;
  }
  return map;
}

// The made-up statuses over the snapshot's map (its other entries stay).
void pretend_worlds(FrameSnapshot& s, bool offline, PretendedWorlds& kept) {
  if (!s.manifest) return;
  // The manifest and the offline flag are the cache's key. They are stored together with the
  // statuses, so a change in either one rebuilds the map.
  if (kept.of != s.manifest || kept.offline != offline)
    kept = {s.manifest, offline, WorldStatuses(made_up_statuses(s.manifest->worlds, offline))};
  // An empty map takes the kept statuses whole; otherwise they are merged in one by one, replacing
  // entries with the same id.
  if (s.worlds.empty()) {
    s.worlds = kept.statuses;
    return;
  }
  s.worlds.edit([&](WorldStatuses::Map& map) {
    for (const auto& [id, status] : kept.statuses) map.insert_or_assign(id, status);
  });
}

// A record of the manifest's version: the release counts as installed.
InstallRecord current_record(const FrameSnapshot& s, std::string_view platform) {
  InstallRecord r;
  // The version is empty when there is no manifest.
  r.version = s.manifest ? row_text(s.manifest->version) : "";
  r.platform = std::string(platform);
  return r;
}

}  // namespace

Summary demo_account(std::string_view id, std::string_view name, std::string_view email,
                     std::uint32_t combat, std::uint32_t total_level, bool member,
                     std::uint16_t world) {
  Summary s;
  s.id = std::string(id);
  s.name = std::string(name);
  s.email = std::string(email);
  s.combat = combat;
  s.total_level = total_level;
  s.member = member;
  // Counted from the moment of the call, so the end date stays 20 days ahead whenever the program
  // runs. Non-members get 0.
  s.member_until = member ? unix_now() + MEMBERSHIP_LEFT : 0;
  s.mode = "survivor";
  s.mode_name = "Survivor";
  s.last_world = world;
  return s;
}

// Order matters beyond the list itself: apply_shot_state takes the name for its "not-remembered"
// notice from index 2.
std::array<DemoCharacter, 3> demo_characters() {
  return {{
      {demo_account("demo-ash", "Ashwyn", "ashwyn@example.com", 42, 388, false, 2), 1},
      {demo_account("demo-fen", "Fenna", "fenna@example.com", 7, 61, false, 0), 2},
      {demo_account("demo-rook", "Rook Hale", "rook@example.com", 68, 912, true, 1), 3},
  }};
}

InstallRecord demo_install_record(std::string_view platform) {
  InstallRecord r;
  r.version = "0.1.9";
  r.platform = std::string(platform);
  return r;
}

// Uses a cache that lives for this call alone, so the statuses are built anew each time; a caller
// that draws many frames should keep its own.
void apply_shot_state(FrameSnapshot& s, std::string_view state, std::string_view platform) {
  PretendedWorlds once;
  apply_shot_state(s, state, platform, once);
}

void apply_shot_state(FrameSnapshot& s, std::string_view state, std::string_view platform,
                      PretendedWorlds& kept) {
  if (!s.check_done) return;
  const bool offline = state == "offline";
  s.online = !offline;
  // Both flags are cleared before the branches, so a real error or notice does not show through.
  // The "offline" branch then sets error again, and "not-remembered" sets notice.
  s.error = false;
  s.notice = false;
  s.platform_build = true;
  pretend_worlds(s, offline, kept);

  const std::string_view version = s.manifest ? row_text(s.manifest->version) : "";
  if (state == "install") {
    s.install.reset();
    s.update_needed = true;
    s.status = fmt::format("Quellmoor {} is ready to install.", version);
  } else if (state == "update") {
    s.install = share_install_record(demo_install_record(platform));
    s.update_needed = true;
    s.status = fmt::format("Update {} is available.", version);
  } else if (state == "downloading") {
    // update_needed is not written in this branch or in "verifying", so it keeps the value the
    // snapshot came with.
    s.install = share_install_record(demo_install_record(platform));
    s.busy = true;
    s.progress = Progress{Progress::Download{173'400'000, 412'000'000, 8'600'000}};
    s.status = fmt::format("Downloading Quellmoor {}", version);
  } else if (state == "verifying") {
    s.install = share_install_record(demo_install_record(platform));
    s.busy = true;
    s.progress = Progress{Progress::Stage{"Verifying", 0.64f}};
    s.status = "Checking the download";
  } else if (state == "playing") {
    s.install = share_install_record(current_record(s, platform));
    s.update_needed = false;
    s.playing = true;
    s.status = "Quellmoor is running.";
  } else if (offline) {
    // The fixed record does not depend on the manifest, so this state has an installed version to
    // show even without one.
    s.install = share_install_record(demo_install_record(platform));
    s.update_needed = false;
    s.error = true;
    s.status = std::string(UNREACHABLE_TEXT);
  } else if (state == NOT_REMEMBERED_STATE) {
    // Same record and update flag as the final branch; only the notice and its text differ.
    s.install = share_install_record(current_record(s, platform));
    s.update_needed = false;
    s.notice = true;
    s.status = kept_for_this_run_notice(demo_characters()[2].account.name,
                                        platform::keychain_display_name());
  } else {
    // Reached by "play", by "signin", which has no branch of its own, and by any unknown name.
    s.install = share_install_record(current_record(s, platform));
    s.update_needed = false;
    s.status = fmt::format("Quellmoor {} is up to date.", version);
  }
}

}  // namespace quell::gui
