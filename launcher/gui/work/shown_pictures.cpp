/*
 * Keeps a list ordered by last drawing and a map from each key to its list node, so marking,
 * forgetting and evicting need no search through the list. The two and the byte total always
 * change together.
 */
#include "launcher/gui/work/shown_pictures.hpp"

#include <iterator>
#include <utility>

namespace quell::gui {

void ShownPictures::hold(const std::string& key, std::uint64_t bytes) {
  // Holding a key again replaces its entry, so its old bytes aren't counted twice.
  forget(key);
  order_.push_back({key, bytes, frame_});
  where_.emplace(key, std::prev(order_.end()));
  bytes_ += bytes;
}

void ShownPictures::drawn(const std::string& key) {
  const auto it = where_.find(key);
  if (it == where_.end()) return;
  it->second->frame = frame_;
  // Splicing moves the node without invalidating the iterator kept in the map.
  order_.splice(order_.end(), order_, it->second);
}

void ShownPictures::forget(const std::string& key) {
  const auto it = where_.find(key);
  if (it == where_.end()) return;
  bytes_ -= it->second->bytes;
  order_.erase(it->second);
  where_.erase(it);
}

std::vector<std::string> ShownPictures::over_budget(std::uint64_t incoming) {
  std::vector<std::string> given_up;
  // Frames never decrease along the list, so a lately drawn front means the rest are too.
  while (!room_for(incoming) && !order_.empty() && !lately(order_.front().frame)) {
    Held& oldest = order_.front();
    bytes_ -= oldest.bytes;
    where_.erase(oldest.key);
    given_up.push_back(std::move(oldest.key));
    order_.pop_front();
  }
  return given_up;
}

void ShownPictures::clear() {
  order_.clear();
  where_.clear();
  bytes_ = 0;
}

}  // namespace quell::gui
