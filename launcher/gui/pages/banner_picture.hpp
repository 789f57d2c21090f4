// A page banner's picture: the built-in or fetched picture cover-fitted
// when it is ready, the placeholder while it loads (stripes drifting) or
// after it failed (stripes still).
#pragma once

#include <string_view>

#include "launcher/gui/toolkit/area.hpp"
#include "launcher/gui/work/image_cache.hpp"

namespace quell::gui {

void paint_banner_picture(const ui::Area& area, ui::Rect rect, ImageCache& images,
                          std::string_view reference, float clock, float align_x, float align_y);

}  // namespace quell::gui
