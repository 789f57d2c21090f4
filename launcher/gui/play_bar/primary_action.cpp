/*
 * Maps a frame's snapshot to one action, and that action to its look. choose_primary_action tries
 * its rules from the top and the first match wins, so their order is the priority. action_look
 * then picks the label, colour, icon and flags by kind, taking the text from the action itself
 * only for Busy. Nothing here keeps state between frames.
 */
#include "launcher/gui/play_bar/primary_action.hpp"

#include <fmt/format.h>

#include <cmath>
#include <variant>

#include "launcher/gui/toolkit/icons.hpp"
#include "launcher/gui/toolkit/upper_case.hpp"

namespace quell::gui {
namespace {

constexpr char32_t kDownloadIcon = ui::Icons::download;
constexpr char32_t kPauseIcon = ui::Icons::pause;
constexpr char32_t kPlayIcon = ui::Icons::play;
constexpr char32_t kPlayingIcon = ui::Icons::check;
constexpr char32_t kUserIcon = ui::Icons::user;
constexpr char32_t kRetryIcon = ui::Icons::refresh;
constexpr std::size_t kLongLabelBytes = 10;

PrimaryAction of(ActionKind kind) {
  return {kind, {}, std::nullopt};
}

PrimaryAction busy(std::string label, std::optional<float> fraction = std::nullopt) {
  return {ActionKind::Busy, std::move(label), fraction};
}

// Rule 2: what a running job shows.
PrimaryAction while_busy(const FrameSnapshot& s) {
  // A stage supplies its own label, in upper case; a download has a kind of its own because a
  // click can pause it. With neither, check_done decides between WORKING and CHECKING.
  if (s.progress) {
    if (const auto* stage = std::get_if<Progress::Stage>(&s.progress->event))
      return busy(ui::to_upper(stage->name), stage->fraction);
    if (const auto* d = std::get_if<Progress::Download>(&s.progress->event))
      return {ActionKind::Downloading, {}, download_fraction(d->done, d->total)};
  }
  return s.check_done ? busy("WORKING") : of(ActionKind::Checking);
}

}  // namespace

PrimaryAction choose_primary_action(const FrameSnapshot& s) {
  const bool installed = s.install != nullptr;
  // A running job outranks a running game, so its progress stays on the button while someone
  // plays.
  if (s.playing && !s.busy) return of(ActionKind::Playing);
  if (s.busy) return while_busy(s);
  if (!installed && !s.check_done) return of(ActionKind::Checking);
  if (!installed && s.launcher_too_old) return of(ActionKind::NewLauncher);
  // Without a build for this platform an installed game passes this rule and can still reach Play,
  // while a missing one ends as Unavailable or, offline, as Retry.
  if (s.update_needed && s.platform_build)
    return of(installed ? ActionKind::Update : ActionKind::Install);
  if (!installed) return of(s.online ? ActionKind::Unavailable : ActionKind::Retry);
  if (s.launch_pending) return busy("STARTING");
  return of(s.signed_in ? ActionKind::Play : ActionKind::SignIn);
}

// The last three values of each look are clickable, primary_face and spinner, in that order. The
// kinds marked clickable are the ones primary_click acts on, so the two switches must change
// together.
ActionLook action_look(const PrimaryAction& a, bool hovered) {
  switch (a.kind) {
    case ActionKind::Checking:
      return {"CHECKING", Palette::muted, std::nullopt, false, false, true};
    case ActionKind::Install:
      return {"INSTALL", Palette::on_accent, kDownloadIcon, true, true, false};
    case ActionKind::Update:
      return {"UPDATE", Palette::on_accent, kDownloadIcon, true, true, false};
    case ActionKind::Downloading:
      // Not hovered, the button shows the two-line progress text instead.
      if (hovered) return {"PAUSE", Palette::text, kPauseIcon, true, false, false};
      return {"DOWNLOADING", Palette::muted, std::nullopt, true, false, false};
    case ActionKind::Busy:
      return {a.label, Palette::muted, std::nullopt, false, false, true};
    case ActionKind::Play:
      return {"PLAY", Palette::on_accent, kPlayIcon, true, true, false};
    case ActionKind::Playing:
      return {"PLAYING\u2026", Palette::good, kPlayingIcon, false, false, false};
    case ActionKind::SignIn:
      return {"SIGN IN", Palette::on_accent, kUserIcon, true, true, false};
    case ActionKind::Retry:
      return {"RETRY", Palette::on_accent, kRetryIcon, true, true, false};
    case ActionKind::NewLauncher:
      return {"NEW LAUNCHER", Palette::on_accent, kDownloadIcon, true, true, false};
    case ActionKind::Unavailable:
      break;
  }
  return {"UNAVAILABLE", Palette::dim, std::nullopt, false, false, false};
}

// Counts bytes, not characters: PLAYING with its ellipsis is 8 characters but 10 bytes in UTF-8,
// so it gets the smaller size.
float label_font_size(std::string_view label) {
  return label.size() >= kLongLabelBytes ? 28.0f : 36.0f;
}

std::optional<std::string_view> primary_tooltip(ActionKind kind) {
  switch (kind) {
    case ActionKind::Downloading:
      return "Pause the download (it resumes where it left off)";
    case ActionKind::Play:
      return "Start Quellmoor as this character, on this world";
    case ActionKind::SignIn:
      return "Sign in to your Quellmoor account";
    default:
      return std::nullopt;
  }
}

float download_fraction(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 0.0f;
  // Divided as doubles because integer division would drop the fraction: 1 of 4 gives 0.25.
  // Nothing is clamped, so done above total gives more than 1.
  return static_cast<float>(static_cast<double>(done) / static_cast<double>(total));
}

std::string percent_text(float fraction) {
  // lround has no usable result for NaN or infinity, so those show as 0%. Halves round away from
  // zero: 0.125 gives 13%.
  if (!std::isfinite(fraction)) fraction = 0;
  return fmt::format("{}%", static_cast<long long>(std::lround(100.0 * fraction)));
}

}  // namespace quell::gui
