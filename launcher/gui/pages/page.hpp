// The page the window shows in its main area.
#pragma once

#include <cstdint>

namespace quell::gui {

enum class Page : std::uint8_t { Home = 0, News = 1, Worlds = 2, PatchNotes = 3, Account = 4 };

}  // namespace quell::gui
