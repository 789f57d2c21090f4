/*
 * Builds the record that background jobs and the window share, and applies changes to it under its
 * lock. Progress events come in through the callback from progress_sink, which passes each one to
 * apply_progress. Costly or outward steps, such as building a new install record or asking for a
 * repaint, are kept outside the lock.
 */
#include "launcher/gui/work/shared_state.hpp"

#include <utility>
#include <variant>

namespace quell::gui {

SharedHandle make_shared_state(std::optional<Manifest> manifest,
                               std::optional<InstallRecord> install) {
  SharedState state;
  if (manifest) state.manifest = share_manifest(std::move(*manifest));
  if (install) state.install = share_install_record(std::move(*install));
  return std::make_shared<SharedCell>(std::move(state));
}

void replace_status(SharedState& state, std::string text) {
  state.status = std::move(text);
  state.notice = false;
}

void publish_install(SharedCell& shared, std::optional<InstallRecord> installed) {
  SharedInstallRecord published;
  // Built before the lock is taken; when nothing is installed, the empty value is swapped in.
  if (installed) published = share_install_record(std::move(*installed));
  // Swapped in under the lock; the old value goes with `published`, after it.
  std::swap(shared.lock()->install, published);
}

PauseFlag make_pause_flag() {
  return std::make_shared<std::atomic<bool>>(false);
}

void apply_progress(SharedCell& shared, Repainter& repainter, const Progress& event) {
  {
    // The block ends the lock before the repaint is requested, so the repainter never runs under
    // it.
    auto state = shared.lock();
    if (const auto* message = std::get_if<Progress::Message>(&event.event))
      replace_status(*state, message->text);
    else
      state->progress = event;
  }
  repainter.request_repaint();
}

ProgressCallback progress_sink(SharedHandle shared, std::shared_ptr<Repainter> repainter) {
  // The callback owns both handles, so they stay valid for as long as any copy of it exists.
  return [shared = std::move(shared), repainter = std::move(repainter)](const Progress& event) {
    apply_progress(*shared, *repainter, event);
  };
}

std::string_view running_text() {
  return "Quellmoor is running. Good luck out there.";
}

}  // namespace quell::gui
