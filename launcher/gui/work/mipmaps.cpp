#include "launcher/gui/work/mipmaps.hpp"

#include <algorithm>
#include <cstddef>

namespace quell::gui {
namespace {

// One pixel of the level below: the average of the 2 x 2 block `p` of the
// level above, each colour weighted by its alpha so that transparent pixels
// give no colour; a block all transparent keeps the plain average.
void average(const std::uint8_t* const (&p)[4], std::uint8_t* out) {
  const unsigned alpha = unsigned(p[0][3]) + p[1][3] + p[2][3] + p[3][3];
  if (alpha == 4 * 255 || alpha == 0) {
    for (int c = 0; c < 4; ++c)
      out[c] = static_cast<std::uint8_t>((unsigned(p[0][c]) + p[1][c] + p[2][c] + p[3][c] + 2) / 4);
    return;
  }
  for (int c = 0; c < 3; ++c) {
    const unsigned sum =
        p[0][c] * p[0][3] + p[1][c] * p[1][3] + p[2][c] * p[2][3] + p[3][c] * p[3][3];
    out[c] = static_cast<std::uint8_t>((sum + alpha / 2) / alpha);
  }
  out[3] = static_cast<std::uint8_t>((alpha + 2) / 4);
}

// The level below one of `width` x `height`: each side halved, rounded
// down, at least 1. A side of 1 stays 1 (its block repeats the row or
// column); the last row or column of an odd side is left out.
std::vector<std::uint8_t> half(const std::uint8_t* above, int width, int height) {
  const int w = std::max(1, width / 2), h = std::max(1, height / 2);
  std::vector<std::uint8_t> level(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::uint8_t* out = level.data();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* top =
        above + static_cast<std::size_t>(std::min(2 * y, height - 1)) * stride;
    const std::uint8_t* bottom =
        above + static_cast<std::size_t>(std::min(2 * y + 1, height - 1)) * stride;
    for (int x = 0; x < w; ++x, out += 4) {
      const std::size_t left = static_cast<std::size_t>(std::min(2 * x, width - 1)) * 4;
      const std::size_t right = static_cast<std::size_t>(std::min(2 * x + 1, width - 1)) * 4;
      average({top + left, top + right, bottom + left, bottom + right}, out);
    }
  }
  return level;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> make_mipmaps(std::span<const std::uint8_t> rgba, int width,
                                                    int height) {
  std::vector<std::vector<std::uint8_t>> levels;
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return levels;
  const std::uint8_t* above = rgba.data();
  while (width > 1 || height > 1) {
    levels.push_back(half(above, width, height));
    above = levels.back().data();
    width = std::max(1, width / 2);
    height = std::max(1, height / 2);
  }
  return levels;
}

}  // namespace quell::gui
