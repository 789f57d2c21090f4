// Not drawn yet: the page area's hand-off exists so the page can land here.
#include "launcher/gui/pages/page_bodies.hpp"

namespace quell::gui {

void sign_in_page(App&, ui::Area&, ui::Rect, const FrameSnapshot&) {}

}  // namespace quell::gui
