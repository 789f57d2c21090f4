// Which world the game opens on.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "launcher/manifest.hpp"
#include "tarn_shared/protocol/world_status.hpp"

namespace quell::gui {

// The listed world with the wanted id, whatever its status; else (for a
// non-empty list) the first world when no status is known, else the first
// free world that is Online, else the first world. Worlds whose host fails
// valid_world_host are passed over, as the game is not given them; none
// when no world is left.
std::optional<WorldEntry> choose_world(std::uint16_t wanted, const std::vector<WorldEntry>& worlds,
                                       const tarn_shared::protocol::WorldStatusMap& statuses);

}  // namespace quell::gui
