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
// A PNG whose header announces width x height but whose data is cut short:
// what a decompression bomb looks like before it is decoded.
std::string png_header_only(std::uint32_t width, std::uint32_t height);

// A picture file (PNG or JPEG) decoded to 8-bit RGB, rows top first.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};
std::optional<DecodedPicture> decode_picture_file(std::string_view bytes);

}  // namespace quell::test
