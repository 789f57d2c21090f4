/*
 * Copies a picture and then its mipmaps into a texture, keeping its place in `level` and `row`
 * between calls, so that repeated calls carry on until done().
 */
#include "launcher/gui/work/picture_upload.hpp"

#include <algorithm>

namespace quell::gui {

std::uint64_t PictureUpload::copy_next(const ui::Textures& textures, std::uint64_t bytes) {
  if (done()) return 0;
  const int width = ui::level_side(picture.width, level);
  const int height = ui::level_side(picture.height, level);
  // Rows are whole: a slice smaller than a row still copies one.
  const std::vector<std::uint8_t>& pixels = level == 0 ? picture.rgba : picture.mipmaps[level - 1];
  const std::uint64_t row_bytes = static_cast<std::uint64_t>(width) * 4;
  // At a width of 100 a row is 400 bytes: 1000 bytes fit 2 rows, while 300 fit none and the clamp
  // below makes it 1.
  const auto fits = static_cast<int>(std::min<std::uint64_t>(bytes / row_bytes, height));
  const int rows = std::clamp(fits, 1, height - row);
  textures.fill(texture, level, row, rows, pixels.data() + static_cast<std::size_t>(row) * row_bytes);
  row += rows;
  if (row >= height) {
    ++level;
    row = 0;
  }
  return static_cast<std::uint64_t>(rows) * row_bytes;
}

}  // namespace quell::gui
