// Not drawn yet: the page area's hand-off exists so the page can land here.
#include "launcher/gui/pages/page_bodies.hpp"

namespace quell::gui {

void article_body(ui::Area&, ui::Rect, App&, const ArticleInput&) {}

}  // namespace quell::gui
