/*
 * Decodes primitive values by moving one cursor, position_, forward through the byte slice. The
 * integer readers share varint and differ in the limits they pass; the signed ones then undo the
 * zigzag step, and counts and variant indexes build on the unsigned ones. Values carry no type
 * marks, so the caller has to ask for them in the order they were written. A failure is handed
 * back as a DecodeError, and the cursor is not rewound.
 */
#include "tarn_shared/protocol/record_reader.hpp"

#include <algorithm>
#include <bit>

#include "tarn_shared/text.hpp"

namespace tarn_shared::protocol {

std::string_view describe(DecodeError error) {
  switch (error) {
    case DecodeError::EndOfInput:
      return "unexpected end of input";
    case DecodeError::OverlongInteger:
      return "overlong variable-length integer";
    case DecodeError::InvalidBool:
      return "invalid boolean";
    case DecodeError::InvalidText:
      return "text is not valid UTF-8";
    case DecodeError::InvalidOptionTag:
      return "invalid option tag";
    case DecodeError::ValueOutOfRange:
      return "value out of range";
  }
  return "decode error";
}

std::size_t list_reservation(std::uint64_t count, std::size_t element_size,
                             std::size_t bytes_left) {
  // A count of 5 with 3 bytes left reserves nothing. That is no error here: the caller still
  // decodes the elements and meets the end of the input itself.
  if (count > bytes_left) return 0;
  // Elements of 64 bytes give a cap of 16,384. The max keeps a size of 0 from dividing by zero.
  const std::size_t cap = MAX_LIST_RESERVE_BYTES / std::max<std::size_t>(element_size, 1);
  return static_cast<std::size_t>(std::min<std::uint64_t>(count, cap));
}

// Gathers seven bits per byte, lowest group first, until a byte without the high bit ends the
// value. AC 02 gives 0x2C, then 2 << 7, which makes 300. Padding within the width is accepted: 80
// 00 reads as 0.
Decoded<std::uint64_t> RecordReader::varint(std::size_t max_bytes, std::uint8_t last_byte_cap) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < max_bytes; ++i) {
    if (position_ == bytes_.size()) return std::unexpected(DecodeError::EndOfInput);
    const std::uint8_t byte = bytes_[position_++];
    // The last allowed byte may hold only the bits that the width has left. For u16 two bytes give
    // 14 bits, so the third may add 2 (cap 0x03); u32 has 4 left after 28, and u64 has 1 left
    // after 63. Each cap is below 0x80, so a further continuation is refused too.
    if (i + 1 == max_bytes && byte > last_byte_cap)
      return std::unexpected(DecodeError::OverlongInteger);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) return value;
  }
  // Unreachable: the last allowed byte either breaks its cap or ends the value.
  return std::unexpected(DecodeError::OverlongInteger);
}

Decoded<std::uint8_t> RecordReader::u8() {
  if (position_ == bytes_.size()) return std::unexpected(DecodeError::EndOfInput);
  return bytes_[position_++];
}

Decoded<std::uint16_t> RecordReader::u16() {
  const auto v = varint(3, 0x03);
  if (!v) return std::unexpected(v.error());
  return static_cast<std::uint16_t>(*v);
}

Decoded<std::uint32_t> RecordReader::u32() {
  const auto v = varint(5, 0x0F);
  if (!v) return std::unexpected(v.error());
  return static_cast<std::uint32_t>(*v);
}

Decoded<std::uint64_t> RecordReader::u64() {
  return varint(10, 0x01);
}

// Zigzag: the lowest bit is the sign, the rest the magnitude.
Decoded<std::int16_t> RecordReader::i16() {
  const auto u = u16();
  if (!u) return std::unexpected(u.error());
  // The sign becomes a mask of all ones or all zeros: 3 gives 1 ^ 0xFFFF = 0xFFFE, which is -2,
  // while 4 gives 2.
  const auto sign = static_cast<std::uint16_t>(0U - (*u & 1U));
  return std::bit_cast<std::int16_t>(static_cast<std::uint16_t>((*u >> 1) ^ sign));
}

Decoded<std::int32_t> RecordReader::i32() {
  const auto u = u32();
  if (!u) return std::unexpected(u.error());
  return std::bit_cast<std::int32_t>((*u >> 1) ^ (0U - (*u & 1U)));
}

Decoded<bool> RecordReader::boolean() {
  const auto b = u8();
  if (!b) return std::unexpected(b.error());
  if (*b > 1) return std::unexpected(DecodeError::InvalidBool);
  return *b == 1;
}

Decoded<float> RecordReader::f32() {
  if (bytes_left() < 4) {
    // A short float uses up the rest of the slice, so a later read of a byte fails as well.
    position_ = bytes_.size();
    return std::unexpected(DecodeError::EndOfInput);
  }
  std::uint32_t bits = 0;
  // Starting at the highest byte makes the value little-endian: 00 00 80 3F becomes 0x3F800000,
  // which is 1.0.
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | bytes_[position_ + i];
  position_ += 4;
  return std::bit_cast<float>(bits);
}

Decoded<std::string> RecordReader::text() {
  const auto length = count();
  if (!length) return std::unexpected(length.error());
  // Compared as 64-bit values before the cast below, so a huge length can neither be cut short nor
  // reach past the slice.
  if (*length > bytes_left()) return std::unexpected(DecodeError::EndOfInput);
  const auto* start = reinterpret_cast<const char*>(bytes_.data() + position_);
  const std::string_view view(start, static_cast<std::size_t>(*length));
  if (!valid_utf8(view)) return std::unexpected(DecodeError::InvalidText);
  position_ += view.size();
  return std::string(view);
}

Decoded<bool> RecordReader::option_tag() {
  const auto b = u8();
  if (!b) return std::unexpected(b.error());
  if (*b > 1) return std::unexpected(DecodeError::InvalidOptionTag);
  return *b == 1;
}

Decoded<std::uint64_t> RecordReader::count() {
  return u64();
}

Decoded<std::uint32_t> RecordReader::variant_index(std::uint32_t variants) {
  const auto index = u32();
  if (!index) return std::unexpected(index.error());
  if (*index >= variants) return std::unexpected(DecodeError::ValueOutOfRange);
  return *index;
}

}  // namespace tarn_shared::protocol
