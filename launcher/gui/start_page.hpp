// What the window shows first, from "--page": a page and possibly an open
// overlay. Names match exactly (case counts); anything else opens Home.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "launcher/gui/pages/page.hpp"

namespace quell::gui {

struct StartView {
  Page page = Page::Home;
  std::optional<std::size_t> open_article;  // "article": the first news item
  bool settings_open = false;
  bool world_menu_open = false;
  bool characters_open = false;
  bool sign_in = false;  // "signin": the sign-in screen opens whatever is saved
};

StartView start_view(const std::optional<std::string>& page);

}  // namespace quell::gui
