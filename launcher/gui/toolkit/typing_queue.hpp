// What the keyboard typed since the last frame, in the order it came:
// characters, Tab and Enter. Dear ImGui 1.86 takes a frame's characters and
// key states all at once, so a Tab typed between two words in one frame
// (a fast typist, or a password manager typing an e-mail, Tab, a password
// and Enter) would leave the second word in the field the Tab left. Each
// frame therefore takes the characters up to the next Tab or Enter and that
// key; the rest waits for the frames after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace quell::gui::ui {

class TypingQueue {
 public:
  // Events past this many are dropped (nobody types that much in a frame).
  static constexpr std::size_t MAX_EVENTS = 1 << 16;

  // One frame's share.
  struct Share {
    std::u32string chars;  // typed before the key, if any
    bool tab = false;
    bool enter = false;
    bool shift = false;  // held with the Tab
  };

  void character(char32_t c) { push({Kind::Char, c, false}); }
  void tab(bool shift) { push({Kind::Tab, 0, shift}); }
  void enter() { push({Kind::Enter, 0, false}); }

  // The next frame's share. Two Enters are never handed to frames in a row,
  // so that the toolkit sees each as a new press.
  Share take();
  bool empty() const { return events_.empty(); }

 private:
  enum class Kind : std::uint8_t { Char, Tab, Enter };
  struct Event {
    Kind kind;
    char32_t c;
    bool shift;
  };
  void push(Event e);

  std::deque<Event> events_;
  bool last_had_enter_ = false;
};

}  // namespace quell::gui::ui
