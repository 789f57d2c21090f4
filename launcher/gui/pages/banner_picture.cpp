/*
 * Asks the image cache for the picture on each call and paints what its slot's state allows, so a
 * caller repeats the call every frame to see loading turn into a picture.
 */
#include "launcher/gui/pages/banner_picture.hpp"

#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/work/images.hpp"

namespace quell::gui {

void paint_banner_picture(const ui::Area& area, ui::Rect rect, ImageCache& images,
                          std::string_view reference, float clock, float align_x, float align_y) {
  const ImageSlot slot = image_get_or_fetch(images, reference);
  switch (slot.state) {
    case ImageSlot::State::Ready:
      paint_cover(area, rect, slot.texture, 1, align_x, align_y);
      return;
    case ImageSlot::State::Loading:
      // The clock matters only to the placeholder, the alignment only to a ready picture.
      paint_placeholder(area, rect, true, clock);
      return;
    case ImageSlot::State::Failed:
      paint_placeholder(area, rect, false, clock);
      return;
  }
}

}  // namespace quell::gui
