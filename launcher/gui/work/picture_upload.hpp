// One fetched picture on its way into a texture, a slice of rows at a time,
// so that a large picture is spread over a few frames instead of stalling
// one: a 1920 x 1920 picture and its mipmaps are 20 MB to copy, and a
// software renderer writing them into new storage takes tens of
// milliseconds. The pixels stay with the upload until the last row is in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/gui/toolkit/textures.hpp"
#include "launcher/gui/work/color_image.hpp"

namespace quell::gui {

struct PictureUpload {
  std::string key;
  ColorImage picture;
  ui::Texture texture;  // its storage (ui::Textures::reserve), filled so far up to the cursor
  std::size_t level = 0;  // 0: the picture; then its mipmaps, in order
  int row = 0;

  bool done() const { return level > picture.mipmaps.size(); }
  // Copies the next rows of the current level: whole rows, as many as fit
  // in `bytes` (at least one). The bytes copied; none once done.
  std::uint64_t copy_next(const ui::Textures& textures, std::uint64_t bytes);
};

}  // namespace quell::gui
