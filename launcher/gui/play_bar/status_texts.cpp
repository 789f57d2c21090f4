/*
 * Builds the play bar's strings from the snapshot, the chosen action and a few inputs, changing
 * none of them. shown_status ranks the sources of the status line and turns to action_status_text
 * when no error, job or notice takes it. progress_caption and determinate_fraction read the same
 * progress event, one for the words and one for the bar, so a new kind of event has to be handled
 * in both.
 */
#include "launcher/gui/play_bar/status_texts.hpp"

#include <fmt/format.h>

#include <cmath>
#include <variant>

#include "launcher/gui/app.hpp"
#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/work/shared_state.hpp"
#include "launcher/install/download.hpp"
#include "launcher/paths.hpp"
#include "launcher/version.hpp"

namespace quell::gui {

std::optional<std::string> running_games_text(std::span<const RunningGame> running) {
  if (running.empty()) return std::nullopt;
  if (running.size() == 1)
    return fmt::format("Playing as {} on World {}", running[0].character, running[0].world);
  std::string games;
  for (const RunningGame& game : running) {
    // Empty only before the first game, so the comma falls between entries and not in front of
    // them.
    if (!games.empty()) games += ", ";
    games += fmt::format("{} (World {})", game.character, game.world);
  }
  return "Playing: " + games;
}

std::string action_status_text(const PrimaryAction& action, const FrameSnapshot& s,
                               const StatusInputs& in) {
  const Manifest* manifest = s.manifest.get();
  const std::string_view version = manifest ? row_text(manifest->version) : "";
  switch (action.kind) {
    case ActionKind::Install:
      return fmt::format("Quellmoor {} is ready to install{}", version,
                         size_suffix(manifest, in.platform));
    case ActionKind::Update:
      return fmt::format("Update {} is available{}", version, size_suffix(manifest, in.platform));
    case ActionKind::Play:
      // Running games take the place of the installed version. Play can be offered while they run,
      // since play refuses only the account that is already in a game.
      if (auto games = running_games_text(in.running)) return "Ready to play" + dot_separated(*games);
      return s.install ? "Ready to play" + dot_separated(fmt::format("version {}", row_text(s.install->version)))
                       : "Ready to play";
    case ActionKind::Playing:
      // The Playing action comes from the snapshot but the games come from the inputs, so an empty
      // list needs this general text.
      return running_games_text(in.running).value_or(std::string(running_text()));
    case ActionKind::SignIn:
      return in.accounts_saved ? "Signed out. Sign in again to play this character."
                               : "Sign in or create an account to play.";
    case ActionKind::NewLauncher:
      return "This release needs a newer launcher.";
    case ActionKind::Unavailable:
      return "No build for this platform yet.";
    default:
      // Covers Checking, Downloading, Busy and Retry. A pending launch is a Busy action without
      // s.busy set, so shown_status can pass it on to here.
      return s.status;
  }
}

ShownStatus shown_status(const PrimaryAction& action, const FrameSnapshot& s,
                         const StatusInputs& in) {
  // Tested before busy, so an error keeps its look even while a job runs.
  if (s.error) return {s.status, StatusLook::Error};
  if (s.busy) return {s.status, StatusLook::Plain};
  if (s.notice && action.kind != ActionKind::SignIn) return {s.status, StatusLook::Notice};
  return {action_status_text(action, s, in), StatusLook::Plain};
}

std::string progress_caption(const std::optional<Progress>& progress) {
  if (progress) {
    if (const auto* stage = std::get_if<Progress::Stage>(&progress->event)) {
      // The same rounding as percent_text gives elsewhere: a stage at 0.5 reads 50%.
      const std::string percent = percent_text(stage->fraction);
      return fmt::format("{}  \u00b7  {}", stage->name, percent);
    }
    if (const auto* d = std::get_if<Progress::Download>(&progress->event)) {
      // Without an estimate the caption simply ends after the speed.
      const auto left = time_left(d->done, d->total, d->speed);
      return fmt::format("{} of {}  \u00b7  {}/s{}", human_size(d->done), human_size(d->total),
                         human_size(saturating_count(d->speed)),
                         left ? dot_separated(*left + " left") : std::string());
    }
  }
  return "Working...";
}

// Zero and none differ: a download whose total is 0 gives 0, an empty bar, while missing progress
// gives none.
std::optional<float> determinate_fraction(const std::optional<Progress>& progress) {
  if (!progress) return std::nullopt;
  if (const auto* stage = std::get_if<Progress::Stage>(&progress->event)) return stage->fraction;
  if (const auto* d = std::get_if<Progress::Download>(&progress->event))
    return download_fraction(d->done, d->total);
  return std::nullopt;
}

std::string version_line(const FrameSnapshot& s) {
  std::string line = fmt::format("LAUNCHER {}", LAUNCHER_VERSION);
  if (s.install) line += fmt::format("   \u00b7   INSTALLED {}", row_text(s.install->version));
  if (s.manifest) line += fmt::format("   \u00b7   LATEST {}", row_text(s.manifest->version));
  return line;
}

// The first match wins: a signed-out account says so even while its game runs, and a fresh one
// shows no levels until the flag is gone.
std::pair<std::string, Color> chip_account_line(const Saved& saved, bool playing) {
  if (saved.signed_out) return {"Signed out  \u00b7  sign in to play", Palette::bad};
  if (playing) return {"Playing now", Palette::good};
  if (saved.account.fresh) return {"New survivor", Palette::subtle};
  return {fmt::format("Combat {}  \u00b7  Total {}", saved.account.combat,
                      saved.account.total_level),
          Palette::subtle};
}

}  // namespace quell::gui
