// The one page switch that the rail, the top bar's member button, section
// header links and the home page share.
#pragma once

#include <cstddef>
#include <optional>

#include "launcher/gui/pages/page.hpp"

namespace quell::gui {

// The window application's fields a page switch reads and changes.
struct PageSwitch {
  Page& page;
  std::optional<std::size_t>& open_article;
  bool& world_menu_open;
  bool& characters_open;
  bool& sign_in_open;
  bool sign_in_busy;    // a sign-in or create request is in flight
  bool accounts_saved;  // the saved accounts are not empty
};

// Shows `target`: closes an open article, the world picker and the
// character list; Home also closes the sign-in screen when that is safe.
void show_page(const PageSwitch& app, Page target);

}  // namespace quell::gui
