/*
 * Queues typed events and hands them out in shares, remembering whether the last share ended with
 * Enter.
 */
#include "launcher/gui/toolkit/typing_queue.hpp"

namespace quell::gui::ui {

void TypingQueue::push(Event e) {
  if (events_.size() < MAX_EVENTS) events_.push_back(e);
}

TypingQueue::Share TypingQueue::take() {
  Share share;
  const bool after_enter = last_had_enter_;
  last_had_enter_ = false;
  while (!events_.empty()) {
    const Event e = events_.front();
    // The Enter stays queued: two Enters in a row give a share with Enter, one without, then one
    // with it.
    if (e.kind == Kind::Enter && after_enter) break;  // a frame without Enter first
    events_.pop_front();
    switch (e.kind) {
      case Kind::Char:
        share.chars.push_back(e.c);
        continue;
      case Kind::Tab:
        share.tab = true;
        share.shift = e.shift;
        return share;
      case Kind::Enter:
        share.enter = last_had_enter_ = true;
        return share;
    }
  }
  return share;
}

}  // namespace quell::gui::ui
