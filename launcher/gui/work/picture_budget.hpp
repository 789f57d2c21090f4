// What pictures may take in memory: the budgets of decoding and of shown
// pictures; and what decoding one picture takes: its header read without
// decoding it, and the peak of memory that the decoder (stb_image) and the
// scaling after it allocate for a picture with that header.
//
// A file of a few hundred kilobytes can announce a picture that takes
// gigabytes to decode: a 7000 x 7000 PNG of 16-bit samples compresses to
// some 300 KB and needs 690 MB at the decoder's peak; a PNG of one pixel can
// carry image data that inflates to gigabytes, which the decoder would
// take in whole. The estimate follows the decoder's buffers stage by stage
// (compressed data, inflated data with its growth by doubling, the
// unfiltered picture, conversions to RGBA and from 16 to 8 bits; for JPEG
// the components padded to whole blocks, with a coefficient buffer for
// each when progressive), so a picture is refused before any of them is
// allocated.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace quell::gui {

// The memory budgets of pictures, all in one place.
//
// Decoding: the pictures being decoded share this much memory at their
// peaks with the decoded ones waiting for their upload, and at most
// MAX_DECODES_AT_ONCE decode together. A picture whose
// decoding alone would take more is refused; a large one that fits waits
// for the room and then decodes alone. Room for an RGBA PNG of 8K UHD
// (7680 x 4320, some 257 MiB) or a progressive JPEG of that size with
// every component at full resolution (some 415 MiB).
inline constexpr std::uint64_t DECODE_BUDGET_BYTES = 448ull << 20;
inline constexpr std::ptrdiff_t MAX_DECODES_AT_ONCE = 2;
// Picture fetches (reading, downloading, decoding) run on at most this many
// worker threads: two decode while a third reads the next picture.
inline constexpr std::size_t PICTURE_FETCH_WORKERS = 3;
// How long a decode waits for room before it gives up. Decodes ahead of it
// take seconds at most; this only keeps a wait from being endless.
inline constexpr std::chrono::seconds DECODE_WAIT_LIMIT{120};
// Shown pictures: what the decoded pictures held as textures may take.
// Pictures not drawn for a while are released beyond it, least recently
// drawn first; what is in view always stays. Room, with their mipmaps, for
// thirteen pictures of 1920 x 1920 (all the News page shows of them at once
// in the default window) or twenty-four of 1920 x 1080 (all it shows of
// those in a full-HD window).
inline constexpr std::uint64_t SHOWN_PICTURES_BYTES = 256ull << 20;

struct PictureHeader {
  enum class Format { Png, Jpeg };
  Format format = Format::Png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // PNG
  int bit_depth = 8;
  int colour_type = 6;
  bool interlaced = false;
  bool apple = false;  // the "CgBI" variant: raw deflate data
  // JPEG: each component's horizontal and vertical sampling factors
  bool progressive = false;
  struct Sampling {
    int horizontal = 1;
    int vertical = 1;
  };
  std::vector<Sampling> components;
};

// The header of a PNG (IHDR) or a JPEG (the first baseline, extended or
// progressive frame header), or why it can't be read.
std::expected<PictureHeader, std::string> read_picture_header(std::span<const std::uint8_t> bytes);

// The number of bytes the decoder's first guess for a PNG's inflated image
// data holds: every row's bytes and its filter byte.
std::uint64_t png_data_guess(const PictureHeader& header);

// The size of a PNG's image data once inflated, counted without keeping it;
// the count stops once it passes `stop_after`. An error for a stream that is
// not deflate data.
std::expected<std::uint64_t, std::string> png_inflated_size(std::span<const std::uint8_t> bytes,
                                                            const PictureHeader& header,
                                                            std::uint64_t stop_after);

// The peak of what decoding, converting to 8-bit RGBA and scaling down
// allocate: `file_size` is the whole file's, `data_size` a PNG's inflated
// image data (png_data_guess when not yet counted; ignored for JPEG).
std::uint64_t decode_peak_bytes(const PictureHeader& header, std::uint64_t file_size,
                                std::uint64_t data_size);

}  // namespace quell::gui
