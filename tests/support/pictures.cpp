/*
 * Builds PNG and JPEG bytes in memory and decodes pictures back to RGB. Complete pictures come
 * from stb_image_write. The header-only and all-zero ones are assembled by hand, so that their
 * headers can announce sizes and formats without matching pixel data behind them. Hand-made PNGs
 * grow in file order: signature, IHDR, an optional palette, IDAT chunks, IEND.
 */
#include "tests/support/pictures.hpp"

#include <stb_image.h>
#include <stb_image_write.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace quell::test {
namespace {

// stb may call this several times for one picture, so it appends to the string that context points
// to.
void append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

void put_u32(std::string& out, std::uint32_t value) {
  // Most significant byte first, as PNG requires: 0x01020304 is written as 01 02 03 04.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

void put_u16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value & 0xff));
}

// One PNG chunk with its length and CRC.
void put_chunk(std::string& out, std::string_view type, std::string_view data) {
  // The length counts the data alone, while the CRC below covers the type and the data; hence the
  // joined string.
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  std::string typed(type);
  typed += data;
  out += typed;
  put_u32(out, static_cast<std::uint32_t>(
                   ::crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

std::string ihdr_data(const PngHeader& h) {
  std::string data;
  put_u32(data, h.width);
  put_u32(data, h.height);
  data.push_back(static_cast<char>(h.depth));
  data.push_back(static_cast<char>(h.colour));
  data.push_back(0);  // deflate
  data.push_back(0);  // adaptive filtering
  data.push_back(h.interlaced ? 1 : 0);
  return data;
}

// A zlib stream of `count` zero bytes, deflated piece by piece.
std::string deflate_zeros(std::uint64_t count) {
  // Feeds the same block of zeros again and again, so memory grows with the compressed output and
  // not with count. For 2.5 MiB the pieces are 1, 1 and 0.5 MiB.
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
  static const std::vector<Bytef> zeros(1 << 20, 0);
  std::vector<Bytef> buffer(1 << 16);
  std::string out;
  int flush = Z_NO_FLUSH;
  do {
    if (z.avail_in == 0) {
      const auto piece = static_cast<uInt>(std::min<std::uint64_t>(count, zeros.size()));
      z.next_in = const_cast<Bytef*>(zeros.data());
      z.avail_in = piece;
      count -= piece;
      // Z_FINISH goes with the last piece and stays until deflate reports the end, however many
      // output buffers that takes. A count of 0 finishes at once with a valid empty stream.
      flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
    }
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    const int r = deflate(&z, flush);
    if (r == Z_STREAM_ERROR) throw std::runtime_error("deflate");
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
    if (r == Z_STREAM_END) break;
  } while (true);
  deflateEnd(&z);
  return out;
}

int samples_per_pixel(int colour) {
  switch (colour) {
    case 0:
      return 1;
    case 2:
      return 3;
    // A palette picture stores one index per pixel, not three colours.
    case 3:
      return 1;
    case 4:
      return 2;
    default:
      return 4;
  }
}

}  // namespace

std::string png_picture(int width, int height, std::uint32_t rgba) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  // The colour reads 0xRRGGBBAA: c = 0 shifts by 24 for red, c = 3 by 0 for alpha.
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
  return png_header_only(PngHeader{width, height});
}

std::string png_header_only(const PngHeader& header) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  put_chunk(out, "IHDR", ihdr_data(header));
  return out;
}

std::uint64_t png_data_size(const PngHeader& h) {
  // A row is rounded up to whole bytes and preceded by one filter byte. Ten grey pixels of depth 1
  // take 10 bits, so 2 bytes plus 1, or 3 per row. The interlaced flag is not taken into account.
  const std::uint64_t row_bits =
      std::uint64_t{h.width} * static_cast<std::uint64_t>(samples_per_pixel(h.colour) * h.depth);
  return std::uint64_t{h.height} * (1 + (row_bits + 7) / 8);
}

// The inflated size is independent of the header, so the data can be shorter or longer than
// png_data_size gives.
std::string png_of_zeros(const PngHeader& header, std::uint64_t inflated) {
  std::string out = png_header_only(header);
  // Colour type 3 needs a palette before the data; one black entry suffices because each index is
  // zero.
  if (header.colour == 3) put_chunk(out, "PLTE", std::string(3, '\0'));
  const std::string data = deflate_zeros(inflated);
  constexpr std::size_t kChunk = 1 << 20;
  // The chunks are slices of a single zlib stream, which a reader joins again.
  for (std::size_t at = 0; at < data.size(); at += kChunk)
    put_chunk(out, "IDAT", std::string_view(data).substr(at, kChunk));
  put_chunk(out, "IEND", "");
  return out;
}

std::string jpeg_header_only(std::uint16_t width, std::uint16_t height, bool progressive,
                             int components) {
  std::string out("\xff\xd8", 2);
  out += progressive ? std::string("\xff\xc2", 2) : std::string("\xff\xc0", 2);
  // The segment length includes its own two bytes: 2 + 1 + 2 + 2 + 1 makes 8, plus 3 per
  // component, so 17 for three components.
  put_u16(out, static_cast<std::uint16_t>(8 + 3 * components));
  out.push_back(8);  // bits per sample
  // JPEG puts the height before the width.
  put_u16(out, height);
  put_u16(out, width);
  out.push_back(static_cast<char>(components));
  for (int c = 0; c < components; ++c) {
    out.push_back(static_cast<char>(c + 1));  // component id
    out.push_back(0x11);                      // sampled 1x1
    out.push_back(0);                         // quantisation table
  }
  return out;
}

std::optional<DecodedPicture> decode_picture_file(std::string_view bytes) {
  int width = 0, height = 0, channels = 0;
  // The final 3 asks for RGB whatever the file holds, so the buffer is width * height * 3 bytes
  // even when channels says otherwise.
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
