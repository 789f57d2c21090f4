#include "launcher/gui/work/world_statuses.hpp"

#include <atomic>
#include <utility>

namespace quell::gui {

WorldStatuses::WorldStatuses(Map map) : map_(std::make_shared<Map>(std::move(map))) {}

WorldStatuses::WorldStatuses(std::initializer_list<value_type> entries)
    : map_(std::make_shared<Map>(entries)) {}

const WorldStatuses::Map& WorldStatuses::map() const {
  static const Map kNone;
  return map_ ? *map_ : kNone;
}

WorldStatuses::Map& WorldStatuses::writable() {
  if (!map_) {
    map_ = std::make_shared<Map>();
  } else if (map_.use_count() > 1) {
    map_ = std::make_shared<Map>(*map_);
  } else {
    // The last other holder has let go (its release of the count is seen
    // here): what it read of the map comes before this write.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  return *map_;
}

}  // namespace quell::gui
