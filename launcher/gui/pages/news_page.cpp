// Not drawn yet: the page area's hand-off exists so the page can land here.
#include "launcher/gui/pages/page_bodies.hpp"

namespace quell::gui {

void news_body(ui::Area&, ui::Rect, App&, const NewsInput&, const FrameSnapshot&) {}

}  // namespace quell::gui
