#include "launcher/gui/pages/sign_in_form.hpp"

#include "launcher/gui/app.hpp"

namespace quell::gui {

void open_sign_in_form(App& app, const std::optional<std::string>& email) {
  SignInForm& f = app.sign_in;
  f.open = true;
  f.create = false;
  f.error.reset();
  f.password.clear();
  f.password_again.clear();
  if (email) f.email = *email;
  f.focus = true;
  app.world_menu_open = false;
  app.characters_open = false;
}

void open_sign_in(App& app, const std::optional<std::string>& email) {
  // The screen shows only on Home: from any other page, or an open article,
  // the form would open where nobody sees it.
  app.page = Page::Home;
  app.open_article.reset();
  open_sign_in_form(app, email);
}

void set_status(App& app, std::string_view text, bool error) {
  app.shared->with([&](SharedState& s) {
    replace_status(s, std::string(text));
    s.error = error;
  });
}

void show_notice(App& app, std::string_view text) {
  app.shared->with([&](SharedState& s) {
    replace_status(s, std::string(text));
    s.error = false;
    s.notice = true;
  });
}

void end_notice(App& app) {
  app.shared->with([](SharedState& s) { s.notice = false; });
}

}  // namespace quell::gui
