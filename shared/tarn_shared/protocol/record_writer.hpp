// Writing the game's record encoding: primitive values appended to a buffer,
// integers in their shortest variable-length form.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarn_shared::protocol {

// Builds one message in a growing buffer, with the calls made in wire order because nothing
// written marks a value's type or place. option_tag, count and variant_index write only the
// prefix; the caller must follow them with the value, elements or fields they announce.
class RecordWriter {
 public:
  void u8(std::uint8_t value) { bytes_.push_back(value); }
  void u16(std::uint16_t value) { varint(value); }
  void u32(std::uint32_t value) { varint(value); }
  void u64(std::uint64_t value) { varint(value); }
  void i16(std::int16_t value);
  void i32(std::int32_t value);
  void boolean(bool value) { u8(value ? 1 : 0); }
  void f32(float value);
  void text(std::string_view value);
  void option_tag(bool present) { u8(present ? 1 : 0); }
  void count(std::uint64_t value) { varint(value); }
  void variant_index(std::uint32_t index) { varint(index); }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // Hands the buffer over without copying it, so call it last, once the message is complete.
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  void varint(std::uint64_t value);

  std::vector<std::uint8_t> bytes_;
};

}  // namespace tarn_shared::protocol
