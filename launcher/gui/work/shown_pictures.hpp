// The pictures held as textures, in the order they were last drawn, and the
// memory they take. The window counts frames (at its inbox drain, once a
// frame) and marks each picture it draws; when the pictures take more than
// the budget, those not drawn for a while are given up, least recently
// drawn first. A picture drawn in the current frame or the one before is
// never given up: what the window shows stays, even when it alone takes
// more than the budget, so nothing in view is released and loaded again
// over and over. UI thread only.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace quell::gui {

class ShownPictures {
 public:
  explicit ShownPictures(std::uint64_t budget) : budget_(budget) {}
  ShownPictures(ShownPictures&&) = default;
  ShownPictures& operator=(ShownPictures&&) = default;
  ShownPictures(const ShownPictures&) = delete;
  ShownPictures& operator=(const ShownPictures&) = delete;

  // A new frame begins.
  void next_frame() { ++frame_; }
  // The current frame.
  std::uint64_t frame() const { return frame_; }
  // Whether something last drawn in `frame` was drawn in this frame or the
  // one before.
  bool lately(std::uint64_t frame) const { return frame + 1 >= frame_; }
  // Whether `bytes` more fit the budget.
  bool room_for(std::uint64_t bytes) const { return bytes <= budget_ && bytes_ <= budget_ - bytes; }
  // `key`'s picture is held from now on, taking `bytes`; it counts as
  // drawn in this frame.
  void hold(const std::string& key, std::uint64_t bytes);
  // `key`'s picture is drawn in this frame (nothing when it is not held).
  void drawn(const std::string& key);
  // `key`'s picture is no longer held.
  void forget(const std::string& key);
  // The pictures to give up so that the rest, and `incoming` bytes more,
  // fit the budget, least recently drawn first, none drawn in this frame or
  // the one before; they are forgotten.
  std::vector<std::string> over_budget(std::uint64_t incoming = 0);
  void clear();

  std::uint64_t budget() const { return budget_; }
  std::uint64_t bytes() const { return bytes_; }
  std::size_t count() const { return order_.size(); }

 private:
  struct Held {
    std::string key;
    std::uint64_t bytes = 0;
    std::uint64_t frame = 0;  // when it was last drawn
  };

  std::uint64_t budget_;
  std::uint64_t bytes_ = 0;
  std::uint64_t frame_ = 1;
  std::list<Held> order_;  // least recently drawn first
  std::unordered_map<std::string, std::list<Held>::iterator> where_;
};

}  // namespace quell::gui
