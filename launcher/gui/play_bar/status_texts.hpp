// The play bar's texts that do not depend on drawing: the status line, the
// running games, the progress caption, the version line and the account
// chip's second line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "launcher/accounts/account_book.hpp"
#include "launcher/gui/chrome/palette.hpp"
#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/gui/play_bar/primary_action.hpp"

namespace quell::gui {

struct RunningGame;

// "Playing as {} on World {}" for one game, "Playing: A (World 1), B (World
// 2)" for more, none for none.
std::optional<std::string> running_games_text(std::span<const RunningGame> running);

// What the status line says when neither an error nor a job is shown.
struct StatusInputs {
  std::span<const RunningGame> running;
  bool accounts_saved = false;  // at least one saved account
  std::string_view platform;    // the platform key, for the package size
};
std::string action_status_text(const PrimaryAction& action, const FrameSnapshot& snapshot,
                               const StatusInputs& inputs);

// What the status line shows, and how.
enum class StatusLook : std::uint8_t {
  Plain,   // one row in text colour
  Error,   // one row in bad, after the alert icon
  Notice,  // up to two rows after the alert icon in warn, in place of the version line
};
struct ShownStatus {
  std::string text;
  StatusLook look = StatusLook::Plain;
  bool operator==(const ShownStatus&) const = default;
};
// An error status; else a job's status while one runs; else a notice
// (which outlasts the action's text until another status replaces it)
// unless the selected character is asked to sign in; else the action's
// text.
ShownStatus shown_status(const PrimaryAction& action, const FrameSnapshot& snapshot,
                         const StatusInputs& inputs);

// The caption under a job's progress bar.
std::string progress_caption(const std::optional<Progress>& progress);

// The progress bar's fraction: a stage's or done / total of a download;
// none (the bar sweeps) for anything else.
std::optional<float> determinate_fraction(const std::optional<Progress>& progress);

// "LAUNCHER 0.3.0   ·   INSTALLED 0.1.9   ·   LATEST 1.4.2", each of the
// last two only when known.
std::string version_line(const FrameSnapshot& snapshot);

// The account chip's second line for a saved account, and its colour.
std::pair<std::string, Color> chip_account_line(const Saved& saved, bool playing);

}  // namespace quell::gui
