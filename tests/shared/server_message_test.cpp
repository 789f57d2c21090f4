/*
 * Checks the decoding of whole server messages: a variant index followed by that variant's fields.
 * A hand-written table pins down particular payloads and errors. A second part walks the message
 * shape itself, builds sample values for each variant, encodes them and decodes them again, whole,
 * cut short and with a byte added. The sample builders call one another recursively along the
 * shape, so changes to the shape are followed without new table rows.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <variant>

#include "tarn_shared/protocol/server_message.hpp"
#include "tests/shared/value_builders.hpp"
#include "tests/support/hex.hpp"

namespace tarn_shared::protocol {
namespace {

using namespace test_values;
using quell::test::hex;
using Pong = ServerMessage::Pong;

// One payload in hex with either the message it must give or the error it must fail with.
struct PayloadCase {
  const char* bytes;
  std::variant<ServerMessage, DecodeError> expected;
};

// With no fields given, this is the expected form of a variant that carries none.
ServerMessage message(std::uint32_t index, std::vector<Value> fields = {}) {
  return ServerMessage{index, std::move(fields)};
}

TEST(ServerMessageDecoding, PayloadTable) {
  const auto E = [](DecodeError e) { return std::variant<ServerMessage, DecodeError>(e); };
  // The first byte is the variant index: 17 (23) is known and fails only because its fields are
  // missing, while 18 (24) is out of range. FF FF FF FF 0F is still a valid u32 and so fails on
  // range; ending in 10, it is no valid integer at all. The inner limits work alike: F1 07 is 113
  // + 7 * 128 = 1,009, and 9E 02 is 30 + 2 * 128 = 286, each the last index accepted.
  const std::vector<PayloadCase> cases = {
      {"02 05 64 00", message(2, {U(5), U(100), B(false)})},
      {"02 AC 02 D0 0F 01", message(2, {U(300), U(2'000), B(true)})},
      {"02 05 64 00 FF", message(2, {U(5), U(100), B(false)})},
      {"02 05 64", E(DecodeError::EndOfInput)},
      {"02", E(DecodeError::EndOfInput)},
      {"", E(DecodeError::EndOfInput)},
      {"02 05 64 02", E(DecodeError::InvalidBool)},
      {"18", E(DecodeError::ValueOutOfRange)},
      {"17", E(DecodeError::EndOfInput)},
      {"14", message(20)},
      {"0B 01 28", E(DecodeError::ValueOutOfRange)},
      {"0B 01 27", message(11, {Some(Var(39))})},
      {"0B 00", message(11, {None()})},
      {"FF FF FF FF 0F", E(DecodeError::ValueOutOfRange)},
      {"FF FF FF FF 10", E(DecodeError::OverlongInteger)},
      // An item stack's ItemId runs to 1,009.
      {"0A 01 01 F1 07 05", message(10, {Some(Seq({Seq({Var(1'009), U(5)})}))})},
      {"0A 01 01 F2 07 05", E(DecodeError::ValueOutOfRange)},
      // An NpcKind runs to 286 (here inside variant 7's enum4 {2: NpcKind}).
      {"07 01 00 00 00 02 9E 02 09 00",
       message(7, {Some(Seq({T(""), T(""), Seq({}), Var(2, {Var(286)}), Var(9), T("")}))})},
      {"07 01 00 00 00 02 9F 02 09 00", E(DecodeError::ValueOutOfRange)},
      {"08 07 01 02 00 00 80 3F", message(8, {Var(7), I(-1), I(1), F(1.0f)})},
      {"0D 02", E(DecodeError::InvalidOptionTag)},
      {"10 02 C3 28", E(DecodeError::InvalidText)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto decoded = decode_server_message(hex(c.bytes));
    if (const auto* error = std::get_if<DecodeError>(&c.expected)) {
      ASSERT_FALSE(decoded.has_value());
      EXPECT_EQ(decoded.error(), *error) << describe(decoded.error());
    } else {
      ASSERT_TRUE(decoded.has_value()) << describe(decoded.error());
      const auto& expected = std::get<ServerMessage>(c.expected);
      EXPECT_EQ(decoded->index, expected.index);
      EXPECT_EQ(decoded->fields, expected.fields);
    }
  }
}

// The accessor gives a value for the pong variant, index 2, and an empty optional for variant 20
// (hex 14), so callers can use it to tell them apart.
TEST(ServerMessageDecoding, PongKeepsPlayersCapacityAndFlag) {
  const auto pong = decode_server_message(hex("02 AC 02 D0 0F 01"));
  ASSERT_TRUE(pong.has_value());
  EXPECT_EQ(pong->pong(), (Pong{300, 2'000, true}));
  const auto other = decode_server_message(hex("14"));
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->pong(), std::nullopt);
}

// Values that reach every part of a shape: the least one (zeros, nothing in
// options and lists, the first variant) and a full one (each width's largest
// value, options set, lists of several elements with one per variant that
// carries fields, the last variant with fields).
enum class Fill { Least, Full };

// Declared ahead because the helpers below and sample call each other. The recursion ends at the
// primitive kinds, so it relies on shapes that don't contain themselves.
Value sample(const Shape& shape, Fill fill);

std::vector<Value> samples(const std::vector<ShapeRef>& shapes, Fill fill) {
  std::vector<Value> values;
  for (const auto& shape : shapes) values.push_back(sample(*shape, fill));
  return values;
}

Value sample_variant(const Shape& shape, std::uint32_t index, Fill fill) {
  return Var(index, samples(shape.variant_fields(index), fill));
}

// For an enumeration with listed variants, a full list holds one item per listed variant and then
// the usual full sample, which repeats the last one: listed indexes 1 and 2 give 1, 2, 2. Other
// elements appear twice.
Value sample_list(const Shape& element, Fill fill) {
  if (fill == Fill::Least) return Seq({});
  std::vector<Value> items;
  if (element.kind == Shape::Kind::Enum && !element.variants.empty()) {
    for (const auto& variant : element.variants)
      items.push_back(sample_variant(element, variant.index, fill));
  } else {
    items.push_back(sample(element, fill));
  }
  items.push_back(sample(element, fill));
  return Seq(std::move(items));
}

Value sample(const Shape& shape, Fill fill) {
  const bool full = fill == Fill::Full;
  using Kind = Shape::Kind;
  switch (shape.kind) {
    case Kind::U8:
      return U(full ? 0xFF : 0);
    case Kind::U16:
      return U(full ? 0xFFFF : 0);
    case Kind::U32:
      return U(full ? 0xFFFF'FFFF : 0);
    case Kind::U64:
      return U(full ? std::numeric_limits<std::uint64_t>::max() : 0);
    case Kind::I16:
      // The lowest value encodes as all ones, FF FF 03, and so fills every bit of the width.
      return I(full ? -32'768 : 0);
    case Kind::I32:
      return I(full ? -2'147'483'648LL : 0);
    case Kind::F32:
      // The value is exact in binary, so comparing it after the round trip is reliable; a NaN
      // would not equal itself.
      return F(full ? -1.5f : 0.0f);
    case Kind::Bool:
      return B(full);
    case Kind::Text:
      // The accented letter takes two bytes, so the length written is 5, not 4. Cuts can then fall
      // inside a character and must still count as missing input.
      return T(full ? "W\xC3\xA9st" : "");
    case Kind::Option:
      return full ? Some(sample(*shape.fields[0], fill)) : None();
    case Kind::List:
      return sample_list(*shape.fields[0], fill);
    case Kind::Array:
      return Seq(std::vector<Value>(shape.size, sample(*shape.fields[0], fill)));
    case Kind::Record:
      return Seq(samples(shape.fields, fill));
    case Kind::Enum: {
      std::uint32_t index = 0;
      // An enumeration without listed variants has no last one with fields, so its highest index
      // is used: the size is the variant count, hence the - 1.
      if (full) index = shape.variants.empty() ? shape.size - 1 : shape.variants.back().index;
      return sample_variant(shape, index, fill);
    }
  }
  // Reached only if kind holds none of the values handled above, since each case returns.
  return Value{};
}

// Every variant, least and full: its encoding decodes back to the same
// message, bytes after it are ignored, and every shorter prefix of it ends
// with EndOfInput.
TEST(ServerMessageDecoding, EveryVariantDecodesWholeAndFailsCut) {
  const auto& shape = server_message_shape();
  for (std::uint32_t index = 0; index < ServerMessage::VARIANTS; ++index) {
    for (const auto fill : {Fill::Least, Fill::Full}) {
      SCOPED_TRACE(testing::Message()
                   << "variant " << index << (fill == Fill::Full ? " full" : " least"));
      // The variant is built by index; sample would give only the first one or the last with
      // fields.
      const auto value = sample_variant(shape, index, fill);
      RecordWriter writer;
      ASSERT_TRUE(encode_value(shape, value, writer));
      auto bytes = writer.take();

      const auto decoded = decode_server_message(bytes);
      ASSERT_TRUE(decoded.has_value()) << describe(decoded.error());
      EXPECT_EQ(decoded->index, index);
      EXPECT_EQ(decoded->fields, std::get<Value::Variant>(value.data).fields);

      // The loop stops before the full length, which would decode. It starts at 0, the empty
      // payload, so even a message of one byte has a prefix to test.
      for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        const auto prefix = decode_server_message(std::span(bytes).first(cut));
        ASSERT_FALSE(prefix.has_value()) << "cut at " << cut;
        EXPECT_EQ(prefix.error(), DecodeError::EndOfInput) << "cut at " << cut;
      }

      // This comes after the prefix loop because it changes the bytes.
      bytes.push_back(0xFF);
      const auto trailing = decode_server_message(bytes);
      ASSERT_TRUE(trailing.has_value());
      EXPECT_EQ(trailing->fields, decoded->fields);
    }
  }
}

}  // namespace
}  // namespace tarn_shared::protocol
