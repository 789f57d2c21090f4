// A long text laid out a slice of a couple of kilobytes at a time, from its start,
// into the rows that one layout of the whole text would give. The end of a
// slice may cut its last row short, so that row is dropped and the next
// slice starts with it. Each step costs what a short text costs, so one
// paragraph of megabytes can be laid out a little per frame.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "launcher/gui/toolkit/fonts.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"

namespace quell::gui {

struct TextSlice {
  float top = 0;  // below the text's top
  ui::TextLayout layout;
};

struct SlicedText {
  std::string text;
  std::vector<TextSlice> slices;
  std::size_t laid = 0;  // bytes of the text the slices hold
  float height = 0;      // of the slices
  bool done = false;
};

inline constexpr std::size_t kTextSliceBytes = 2048;

// Lays out the text's next slice of about `max_bytes` (more when that is
// less than a row) in `format` (whose rows all have its line height, or its
// font's size), wrapped at `width`.
void lay_out_next_slice(ui::Fonts& fonts, SlicedText& text, const ui::TextFormat& format,
                        float width, std::size_t max_bytes = kTextSliceBytes);

}  // namespace quell::gui
