/*
 * Trims the world's name before testing it for emptiness, so a name made only of spaces on world 3
 * gives "WORLD 3  ·  WORLD 3".
 */
#include "launcher/gui/chrome/world_title.hpp"

#include <fmt/format.h>

#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/toolkit/upper_case.hpp"
#include "tarn_shared/text.hpp"

namespace quell::gui {

std::string world_title(const WorldEntry& world) {
  const std::string_view name = tarn_shared::trim_white_space(row_text(world.name));
  const std::string shown = name.empty() ? fmt::format("World {}", world.id) : std::string(name);
  return fmt::format("WORLD {}  \u00b7  {}", world.id, ui::to_upper(shown));
}

}  // namespace quell::gui
