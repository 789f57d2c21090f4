// The smaller copies of a picture (mipmaps) that its texture samples when
// it is drawn smaller than it is. They are made on the fetch thread, so that
// the UI thread only copies them into the texture: a software renderer
// takes some 20 ms to make them for a picture of 1920 x 1920, several times
// what the upload itself takes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quell::gui {

// The mipmaps of an 8-bit RGBA picture, level 1 first, down to 1 x 1: each
// level half the size of the one before (rounded down, at least 1 pixel),
// each of its pixels the average of a 2 x 2 block of the one before, the
// colours weighted by alpha. None for a picture of 1 x 1 or a size that
// does not match the pixels. Some 9 ms for 1920 x 1920, where
// stb_image_resize's box filter took 80.
std::vector<std::vector<std::uint8_t>> make_mipmaps(std::span<const std::uint8_t> rgba, int width,
                                                    int height);

}  // namespace quell::gui
