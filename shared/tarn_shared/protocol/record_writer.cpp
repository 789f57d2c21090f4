/*
 * Appends each value to the end of one buffer, with integers going through varint, seven bits per
 * byte. The signed writers apply zigzag first, so small negative numbers stay short.
 */
#include "tarn_shared/protocol/record_writer.hpp"

#include <bit>

namespace tarn_shared::protocol {

void RecordWriter::varint(std::uint64_t value) {
  while (value >= 0x80) {
    // The cast keeps the low seven bits plus the continuation bit: 300 is written as AC 02.
    bytes_.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  bytes_.push_back(static_cast<std::uint8_t>(value));
}

void RecordWriter::i16(std::int16_t value) {
  // For -2, 0xFFFE << 1 is 0x1FFFC; the XOR gives 0x10003, and the cast to 16 bits leaves 3.
  const auto u = std::bit_cast<std::uint16_t>(value);
  // Zigzag: the sign moves to the lowest bit.
  varint(static_cast<std::uint16_t>((u << 1) ^ (value < 0 ? 0xFFFF : 0)));
}

void RecordWriter::i32(std::int32_t value) {
  const auto u = std::bit_cast<std::uint32_t>(value);
  varint((u << 1) ^ (value < 0 ? 0xFFFFFFFFU : 0U));
}

void RecordWriter::f32(float value) {
  auto bits = std::bit_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i, bits >>= 8) bytes_.push_back(static_cast<std::uint8_t>(bits));
}

void RecordWriter::text(std::string_view value) {
  count(value.size());
  bytes_.insert(bytes_.end(), value.begin(), value.end());
}

}  // namespace tarn_shared::protocol
