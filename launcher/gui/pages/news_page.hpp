// The News page's placing that depends on measured text.
#pragma once

#include <span>
#include <vector>

#include "launcher/gui/pages/news_rules.hpp"
#include "launcher/gui/toolkit/fonts.hpp"
#include "launcher/gui/toolkit/geometry.hpp"

namespace quell::gui {

// Where the tag chips go: one row inside the header, right-aligned, when it
// fits beside the title; else rows under the header that wrap at the page's
// inner width. `space_after` is the room the page leaves after the header
// for them (0 inside it).
struct ChipPlaces {
  std::vector<ui::Rect> rects;  // one per chip, in order
  float space_after = 0;
};
ChipPlaces tag_chip_places(ui::Fonts& fonts, ui::Rect page, ui::Rect header_row,
                           std::span<const TagChip> chips);

}  // namespace quell::gui
