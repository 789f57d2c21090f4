/*
 * Turns the optional page name into the first view through a chain of exact matches on a default
 * StartView.
 */
#include "launcher/gui/start_page.hpp"

namespace quell::gui {

StartView start_view(const std::optional<std::string>& page) {
  StartView v;
  if (!page) return v;
  const std::string& p = *page;
  // Names of overlays set just their own flag, so those overlays open with the page still at Home.
  if (p == "news")
    v.page = Page::News;
  else if (p == "article")
    v.page = Page::News, v.open_article = 0;
  else if (p == "worlds")
    v.page = Page::Worlds;
  else if (p == "patch" || p == "patch-notes")
    v.page = Page::PatchNotes;
  else if (p == "account")
    v.page = Page::Account;
  else if (p == "settings")
    v.settings_open = true;
  else if (p == "world-menu")
    v.world_menu_open = true;
  else if (p == "characters")
    v.characters_open = true;
  else if (p == "signin")
    v.sign_in = true;
  return v;
}

}  // namespace quell::gui
