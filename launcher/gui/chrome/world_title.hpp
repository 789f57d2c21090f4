// The title a game world is shown under in the play bar's world chip and
// the world picker.
#pragma once

#include <string>

#include "launcher/manifest.hpp"

namespace quell::gui {

// "WORLD {id}  ·  {NAME}" with the trimmed name upper-cased, or with
// "WORLD {id}" again in its place when the name is blank.
std::string world_title(const WorldEntry& world);

}  // namespace quell::gui
