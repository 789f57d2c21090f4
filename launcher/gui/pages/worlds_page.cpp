// Not drawn yet: the page area's hand-off exists so the page can land here.
#include "launcher/gui/pages/page_bodies.hpp"

namespace quell::gui {

void worlds_body(ui::Area&, ui::Rect, App&, const WorldsInput&, const FrameSnapshot&) {}

}  // namespace quell::gui
