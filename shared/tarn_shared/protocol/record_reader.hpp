// Reading the game's record encoding: the primitive values of a message, one
// after another, from a cursor over a byte slice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tarn_shared::protocol {

// Why a decode failed.
enum class DecodeError {
  EndOfInput,        // the data ends inside a value, or a text is longer than what is left
  OverlongInteger,   // a variable-length integer breaks its width's limits
  InvalidBool,       // a boolean byte other than 0x00 or 0x01
  InvalidText,       // a text that is not UTF-8
  InvalidOptionTag,  // an optional value's tag other than 0x00 or 0x01
  ValueOutOfRange,   // an enumeration index at or above its number of variants
};

std::string_view describe(DecodeError error);

template <typename T>
using Decoded = std::expected<T, DecodeError>;

// Most memory a list may reserve before its elements arrive.
inline constexpr std::size_t MAX_LIST_RESERVE_BYTES = 1'048'576;

// How many elements of `element_size` bytes a list of `count` elements may
// reserve up front with `bytes_left` bytes left in the slice: none when the
// count cannot fit in what is left (every element takes at least one byte),
// and never more than MAX_LIST_RESERVE_BYTES worth.
std::size_t list_reservation(std::uint64_t count, std::size_t element_size, std::size_t bytes_left);

// A cursor over a byte slice. Every read advances it past what it consumed;
// a failed read leaves it where it stopped.
class RecordReader {
 public:
  explicit RecordReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t position() const { return position_; }
  std::size_t bytes_left() const { return bytes_.size() - position_; }

  Decoded<std::uint8_t> u8();
  Decoded<std::uint16_t> u16();
  Decoded<std::uint32_t> u32();
  Decoded<std::uint64_t> u64();
  Decoded<std::int16_t> i16();
  Decoded<std::int32_t> i32();
  Decoded<bool> boolean();
  Decoded<float> f32();
  Decoded<std::string> text();
  // An optional value's tag: true when a value follows.
  Decoded<bool> option_tag();
  // A list's element count or a text's byte length.
  Decoded<std::uint64_t> count();
  // An enumeration's variant index, checked against its number of variants.
  Decoded<std::uint32_t> variant_index(std::uint32_t variants);

 private:
  Decoded<std::uint64_t> varint(std::size_t max_bytes, std::uint8_t last_byte_cap);

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace tarn_shared::protocol
