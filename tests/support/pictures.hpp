// Small pictures made in memory for tests of picture decoding and fetching.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quell::test {

// A PNG of one colour (RGBA).
std::string png_picture(int width, int height, std::uint32_t rgba = 0xff8040ffu);
// A JPEG of one colour (RGB).
std::string jpeg_picture(int width, int height);

// The fields of a PNG header (IHDR).
struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int depth = 8;   // bits per sample: 1, 2, 4, 8 or 16
  int colour = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  bool interlaced = false;
};

// A PNG whose header announces width x height but whose data is cut short:
// what a decompression bomb looks like before it is decoded.
std::string png_header_only(std::uint32_t width, std::uint32_t height);
std::string png_header_only(const PngHeader& header);

// A whole PNG whose image data inflates to `inflated` zero bytes: with
// exactly the size the header needs (png_data_size), a black picture that
// compresses about a thousand to one (7000 x 7000 RGB at 16 bits is 294 MB
// of pixels in some 300 KB); with more, a picture that carries far more
// data than its header announces.
std::string png_of_zeros(const PngHeader& header, std::uint64_t inflated);
// The bytes of image data a non-interlaced picture of this header needs.
std::uint64_t png_data_size(const PngHeader& header);

// The start of a JPEG up to its frame header: enough for a decoder to read
// the size, but no picture. `progressive` writes SOF2 in place of SOF0;
// every component is sampled 1x1.
std::string jpeg_header_only(std::uint16_t width, std::uint16_t height, bool progressive,
                             int components = 3);

// A picture file (PNG or JPEG) decoded to 8-bit RGB, rows top first.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};
std::optional<DecodedPicture> decode_picture_file(std::string_view bytes);

}  // namespace quell::test
