#include "launcher/gui/work/picture_budget.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "launcher/gui/work/images.hpp"

namespace quell::gui {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint64_t kMiB = 1ull << 20;
// The decoder's own state, tables and line buffers, and the scaler's
// working rows: a few hundred kilobytes, counted generously.
constexpr std::uint64_t kFixedOverhead = 4 * kMiB;
constexpr std::size_t kPngSignature = 8;

std::uint32_t be32(Bytes b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | std::uint32_t{b[at + 3]};
}

std::uint16_t be16(Bytes b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// One PNG chunk: its type and data.
struct Chunk {
  std::string_view type;
  Bytes data;
};

// The chunks after the signature, up to IEND or the end of the bytes; a
// chunk that runs past the end ends the list.
std::vector<Chunk> png_chunks(Bytes b) {
  std::vector<Chunk> chunks;
  std::size_t at = kPngSignature;
  while (b.size() - at >= 12) {
    const std::uint32_t length = be32(b, at);
    if (length > b.size() - at - 12) break;
    const std::string_view type(reinterpret_cast<const char*>(b.data() + at + 4), 4);
    chunks.push_back({type, b.subspan(at + 8, length)});
    if (type == "IEND") break;
    at += 12 + std::size_t{length};
  }
  return chunks;
}

// Samples per pixel of a PNG colour type; 0 for none.
int png_samples(int colour_type) {
  switch (colour_type) {
    case 0:
      return 1;  // grey
    case 2:
      return 3;  // RGB
    case 3:
      return 1;  // palette
    case 4:
      return 2;  // grey and alpha
    case 6:
      return 4;  // RGBA
    default:
      return 0;
  }
}

std::expected<PictureHeader, std::string> read_png_header(Bytes b) {
  const auto chunks = png_chunks(b);
  std::size_t first = 0;
  PictureHeader header;
  if (!chunks.empty() && chunks[0].type == "CgBI") {
    header.apple = true;
    first = 1;
  }
  if (chunks.size() <= first || chunks[first].type != "IHDR" || chunks[first].data.size() != 13)
    return std::unexpected("no PNG header");
  const Bytes ihdr = chunks[first].data;
  header.format = PictureHeader::Format::Png;
  header.width = be32(ihdr, 0);
  header.height = be32(ihdr, 4);
  header.bit_depth = ihdr[8];
  header.colour_type = ihdr[9];
  header.interlaced = ihdr[12] != 0;
  if (png_samples(header.colour_type) == 0) return std::unexpected("unknown PNG colour type");
  if (header.bit_depth != 1 && header.bit_depth != 2 && header.bit_depth != 4 &&
      header.bit_depth != 8 && header.bit_depth != 16)
    return std::unexpected("unknown PNG bit depth");
  return header;
}

bool is_frame_marker(std::uint8_t marker) {
  return marker == 0xc0 || marker == 0xc1 || marker == 0xc2;  // baseline, extended, progressive
}

// Walks the JPEG's marker segments up to the first frame header the
// decoder reads (SOF0, SOF1 or SOF2).
std::expected<PictureHeader, std::string> read_jpeg_header(Bytes b) {
  std::size_t at = 2;  // after SOI
  while (at < b.size()) {
    if (b[at] != 0xff) return std::unexpected("JPEG marker expected");
    while (at < b.size() && b[at] == 0xff) ++at;  // fill bytes
    if (at >= b.size()) break;
    const std::uint8_t marker = b[at++];
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // no length
    if (marker == 0xd9 || marker == 0xda) return std::unexpected("no JPEG frame header");
    if (b.size() - at < 2) break;
    const std::uint16_t length = be16(b, at);
    if (length < 2 || length > b.size() - at) break;
    if (is_frame_marker(marker)) {
      const Bytes frame = b.subspan(at + 2, length - 2);
      if (frame.size() < 6) break;
      PictureHeader header;
      header.format = PictureHeader::Format::Jpeg;
      header.progressive = marker == 0xc2;
      header.height = be16(frame, 1);
      header.width = be16(frame, 3);
      const int count = frame[5];
      if (count != 1 && count != 3 && count != 4)
        return std::unexpected("unsupported JPEG component count");
      if (frame.size() < 6 + 3 * std::size_t(count)) break;
      for (int i = 0; i < count; ++i) {
        const std::uint8_t factors = frame[6 + 3 * i + 1];
        const int h = factors >> 4, v = factors & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4) return std::unexpected("bad JPEG sampling factors");
        header.components.push_back({h, v});
      }
      return header;
    }
    at += length;
  }
  return std::unexpected("JPEG cut short before its frame header");
}

std::uint64_t png_estimate(const PictureHeader& h, std::uint64_t file_size,
                           std::uint64_t data_size) {
  const std::uint64_t pixels = std::uint64_t{h.width} * h.height;
  const std::uint64_t sample_bytes = h.bit_depth == 16 ? 2 : 1;
  // The compressed data gathered from the IDAT chunks, grown by doubling.
  const std::uint64_t gathered = 2 * file_size + 4096;
  const std::uint64_t gathering = gathered + file_size;  // while it is copied to a larger buffer
  // The inflated data: the first guess, doubled while more comes; each
  // doubling copies the old buffer into the new one.
  std::uint64_t inflated = png_data_guess(h);
  std::uint64_t previous = 0;
  while (inflated < data_size) {
    previous = inflated;
    inflated *= 2;
  }
  const std::uint64_t inflating = gathered + inflated + previous;
  // The unfiltered picture, with room for an alpha channel where a
  // transparency chunk may ask for one; interlaced pictures also hold the
  // largest pass (half the picture) while it is placed.
  std::uint64_t out_samples = 4;
  if (h.colour_type == 0 || h.colour_type == 4) out_samples = 2;
  if (h.colour_type == 3) out_samples = 1;
  const std::uint64_t unfiltered_size = pixels * out_samples * sample_bytes;
  const std::uint64_t unfiltering =
      inflated + unfiltered_size + (h.interlaced ? unfiltered_size / 2 : 0);
  // To RGBA: a palette is expanded while the inflated data is still held;
  // other layouts but RGBA are converted after it is freed.
  std::uint64_t converting = 0;
  if (h.colour_type == 3)
    converting = inflated + unfiltered_size + pixels * 4;
  else if (out_samples != 4)
    converting = unfiltered_size + pixels * 4 * sample_bytes;
  // From 16 bits to 8.
  const std::uint64_t narrowing = h.bit_depth == 16 ? pixels * 8 + pixels * 4 : 0;
  return std::max({gathering, inflating, unfiltering, converting, narrowing});
}

std::uint64_t jpeg_estimate(const PictureHeader& h) {
  int h_max = 1, v_max = 1;
  for (const auto& c : h.components) {
    h_max = std::max(h_max, c.horizontal);
    v_max = std::max(v_max, c.vertical);
  }
  const std::uint64_t mcu_x = (std::uint64_t{h.width} + 8 * h_max - 1) / (8 * h_max);
  const std::uint64_t mcu_y = (std::uint64_t{h.height} + 8 * v_max - 1) / (8 * v_max);
  // Each component's samples padded to whole blocks, and a 16-bit
  // coefficient for each sample while a progressive picture is decoded.
  std::uint64_t components = 0;
  for (const auto& c : h.components) {
    const std::uint64_t samples = mcu_x * c.horizontal * 8 * (mcu_y * c.vertical * 8);
    components += samples * (h.progressive ? 3 : 1) + 32;
  }
  return components + std::uint64_t{h.width} * h.height * 4;
}

}  // namespace

std::expected<PictureHeader, std::string> read_picture_header(Bytes bytes) {
  static constexpr std::array<std::uint8_t, kPngSignature> png{0x89, 'P',  'N',  'G',
                                                               '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= png.size() && std::equal(png.begin(), png.end(), bytes.begin()))
    return read_png_header(bytes);
  if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
    return read_jpeg_header(bytes);
  return std::unexpected("not a PNG or JPEG picture");
}

std::uint64_t png_data_guess(const PictureHeader& h) {
  const std::uint64_t row = (std::uint64_t{h.width} * h.bit_depth + 7) / 8;
  return row * h.height * static_cast<std::uint64_t>(png_samples(h.colour_type)) + h.height;
}

std::expected<std::uint64_t, std::string> png_inflated_size(Bytes bytes,
                                                            const PictureHeader& header,
                                                            std::uint64_t stop_after) {
  z_stream z{};
  if (inflateInit2(&z, header.apple ? -15 : 15) != Z_OK)
    return std::unexpected("can't start inflating");
  std::array<Bytef, 64 * 1024> sink;
  std::uint64_t total = 0;
  int status = Z_OK;
  for (const Chunk& chunk : png_chunks(bytes)) {
    if (chunk.type != "IDAT") continue;
    z.next_in = const_cast<Bytef*>(chunk.data.data());
    z.avail_in = static_cast<uInt>(chunk.data.size());
    do {
      z.next_out = sink.data();
      z.avail_out = static_cast<uInt>(sink.size());
      status = inflate(&z, Z_NO_FLUSH);
      total += sink.size() - z.avail_out;
    } while (status == Z_OK && total <= stop_after && (z.avail_in > 0 || z.avail_out == 0));
    if (status == Z_BUF_ERROR) status = Z_OK;  // this chunk is used up: on to the next
    if (status != Z_OK || total > stop_after) break;
  }
  const std::string why = z.msg ? z.msg : "";
  inflateEnd(&z);
  // The decoder checks no data check value: what came before it counts.
  if (status == Z_DATA_ERROR && why != "incorrect data check")
    return std::unexpected(fmt::format("bad PNG image data: {}", why));
  if (status != Z_OK && status != Z_STREAM_END && status != Z_DATA_ERROR)
    return std::unexpected("bad PNG image data");
  return total;
}

std::uint64_t decode_peak_bytes(const PictureHeader& header, std::uint64_t file_size,
                                std::uint64_t data_size) {
  const std::uint64_t decoding = header.format == PictureHeader::Format::Png
                                     ? png_estimate(header, file_size, data_size)
                                     : jpeg_estimate(header);
  // The decoded RGBA picture beside its scaled copy.
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  const auto side = [](std::uint32_t n) {
    return static_cast<int>(std::min<std::uint32_t>(n, INT32_MAX));
  };
  const PictureSize fitted = fitted_size(side(header.width), side(header.height));
  const std::uint64_t scaling = pixels * 4 + std::uint64_t(fitted.width) * fitted.height * 4;
  return std::max(decoding, scaling) + kFixedOverhead;
}

}  // namespace quell::gui
