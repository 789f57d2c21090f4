/*
 * Applies a page change to the application's own fields, which a const PageSwitch can still write
 * because it holds references.
 */
#include "launcher/gui/chrome/page_switch.hpp"

namespace quell::gui {

void show_page(const PageSwitch& app, Page target) {
  // Choosing the current page again while an article is open closes the article.
  if (target != app.page || app.open_article) {
    app.page = target;
    app.open_article.reset();
  }
  app.world_menu_open = false;
  app.characters_open = false;
  // With no saved account, or with a request in flight, the sign-in screen stays open.
  if (target == Page::Home && app.sign_in_open && app.accounts_saved && !app.sign_in_busy) {
    app.sign_in_open = false;
  }
}

}  // namespace quell::gui
