// The world status map as the window keeps it: one map shared by the shared
// state and by every frame that took it, copied only when it is written
// while someone else still holds it. A frame takes the map without copying
// its entries (a manifest may list tens of thousands of world ids), and
// whatever is worked out from a map can tell a changed one by its identity
// (`same`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "tarn_shared/protocol/world_status.hpp"

namespace quell::gui {

class WorldStatuses {
 public:
  using Map = tarn_shared::protocol::WorldStatusMap;
  using value_type = Map::value_type;
  using const_iterator = Map::const_iterator;
  using iterator = Map::const_iterator;

  WorldStatuses() = default;
  explicit WorldStatuses(Map map);
  WorldStatuses(std::initializer_list<value_type> entries);

  // The entries; an empty map when there are none.
  const Map& map() const;
  operator const Map&() const { return map(); }  // NOLINT: read as the map it holds

  bool empty() const { return map().empty(); }
  std::size_t size() const { return map().size(); }
  const_iterator begin() const { return map().begin(); }
  const_iterator end() const { return map().end(); }
  const_iterator find(std::uint16_t id) const { return map().find(id); }
  std::size_t count(std::uint16_t id) const { return map().count(id); }
  const tarn_shared::protocol::WorldStatus& at(std::uint16_t id) const { return map().at(id); }

  // Writing: the map is first copied when anyone else holds it, so what
  // they hold never changes.
  tarn_shared::protocol::WorldStatus& operator[](std::uint16_t id) { return writable()[id]; }
  void clear() { writable().clear(); }
  template <class Edit>
  void edit(Edit&& edit) {
    edit(writable());
  }

  // Whether both hold the very same map (not merely equal entries).
  bool same(const WorldStatuses& other) const { return map_ == other.map_; }

  friend bool operator==(const WorldStatuses& a, const WorldStatuses& b) {
    return a.map() == b.map();
  }

 private:
  Map& writable();

  std::shared_ptr<Map> map_;  // none while empty and never written
};

// The status of world `id`: Checking when the map has no entry for it.
inline tarn_shared::protocol::WorldStatus world_status(const WorldStatuses& statuses,
                                                       std::uint16_t id) {
  return tarn_shared::protocol::world_status(statuses.map(), id);
}

}  // namespace quell::gui
