#include "tests/support/pictures.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <vector>

namespace quell::test {
namespace {

void append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

}  // namespace

std::string png_picture(int width, int height, std::uint32_t rgba) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4)
    for (int c = 0; c < 4; ++c) pixels[i + c] = static_cast<std::uint8_t>(rgba >> (24 - 8 * c));
  std::string out;
  stbi_write_png_to_func(append, &out, width, height, 4, pixels.data(), width * 4);
  return out;
}

std::string jpeg_picture(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3, 0x60);
  std::string out;
  stbi_write_jpg_to_func(append, &out, width, height, 3, pixels.data(), 90);
  return out;
}

std::string png_header_only(std::uint32_t width, std::uint32_t height) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  put_u32(out, 13);
  out += "IHDR";
  put_u32(out, width);
  put_u32(out, height);
  out += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
  put_u32(out, 0);                                // CRC: not checked by the decoder
  return out;
}

std::optional<DecodedPicture> decode_picture_file(std::string_view bytes) {
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                            static_cast<int>(bytes.size()), &width, &height, &channels, 3);
  if (pixels == nullptr) return std::nullopt;
  DecodedPicture out{
      width, height, {pixels, pixels + static_cast<std::size_t>(width) * height * 3}};
  stbi_image_free(pixels);
  return out;
}

}  // namespace quell::test
