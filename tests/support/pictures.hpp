// Small pictures made in memory for tests of picture decoding and fetching.
#pragma once

#include <cstdint>
#include <string>

namespace quell::test {

// A PNG of one colour (RGBA).
std::string png_picture(int width, int height, std::uint32_t rgba = 0xff8040ffu);
// A JPEG of one colour (RGB).
std::string jpeg_picture(int width, int height);
// A PNG whose header announces width x height but whose data is cut short:
// what a decompression bomb looks like before it is decoded.
std::string png_header_only(std::uint32_t width, std::uint32_t height);

}  // namespace quell::test
