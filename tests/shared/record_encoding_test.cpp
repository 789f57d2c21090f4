/*
 * Checks the wire encoding of values against shapes in both directions. Decoding tables turn hex
 * bytes into a value or a particular error; encoding tables turn values into exact bytes, and the
 * single-integer ones are decoded again to close the loop. Shapes and values are built separately,
 * so the encoder can also be given values that don't fit their shape. A separate test covers how
 * much memory a list's claimed count may reserve.
 */
#include <gtest/gtest.h>

#include <limits>
#include <variant>

#include "tarn_shared/protocol/record_reader.hpp"
#include "tarn_shared/protocol/record_writer.hpp"
#include "tarn_shared/protocol/shape.hpp"
#include "tests/shared/value_builders.hpp"
#include "tests/support/hex.hpp"

namespace tarn_shared::protocol {
namespace {

using namespace shapes;
using namespace test_values;
using quell::test::hex;
using quell::test::to_hex;

// One row of a decoding table. The alternative held by expected chooses the check: a Value means
// decoding must succeed, a DecodeError means it must fail with just that error.
struct DecodeCase {
  const char* what;
  ShapeRef shape;
  const char* bytes;
  std::variant<Value, DecodeError> expected;
};

// Decodes the case's bytes as its shape: the expected value, with every byte
// consumed, or the expected error.
void expect_decoding(const DecodeCase& c) {
  SCOPED_TRACE(c.what);
  const auto bytes = hex(c.bytes);
  RecordReader reader(bytes);
  const auto decoded = decode_value(*c.shape, reader);
  if (const auto* error = std::get_if<DecodeError>(&c.expected)) {
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), *error) << describe(decoded.error());
  } else {
    ASSERT_TRUE(decoded.has_value()) << describe(decoded.error());
    EXPECT_EQ(*decoded, std::get<Value>(c.expected));
    // Comparing the value alone would miss a decoder that stops early or reads too far. The
    // position is checked only on success.
    EXPECT_EQ(reader.position(), bytes.size());
  }
}

// The wire forms of every primitive, hex → value or error.
TEST(RecordDecoding, PrimitiveWireForms) {
  const auto E = [](DecodeError e) { return std::variant<Value, DecodeError>(e); };
  // Integers carry seven bits per byte, lowest first, and a set top bit means another byte
  // follows: 80 01 is 0 + 1 * 128 = 128. The last possible byte is capped by the width: the third
  // byte of a u16 has room for two bits, so 03 passes and 04 fails. Signed values are interleaved
  // first, so 0, -1, 1, -2 become 0, 1, 2, 3. Padded forms such as 80 00 are accepted when
  // reading.
  const std::vector<DecodeCase> cases = {
      {"u8", u8(), "FF", U(255)},
      {"u8 missing", u8(), "", E(DecodeError::EndOfInput)},
      {"u16 one byte", u16(), "7F", U(127)},
      {"u16 two bytes", u16(), "80 01", U(128)},
      {"u16 max", u16(), "FF FF 03", U(65'535)},
      {"u16 third byte over cap", u16(), "FF FF 04", E(DecodeError::OverlongInteger)},
      {"u16 third byte continues", u16(), "80 80 80", E(DecodeError::OverlongInteger)},
      {"u16 cut", u16(), "FF FF", E(DecodeError::EndOfInput)},
      {"u32 max", u32(), "FF FF FF FF 0F", U(4'294'967'295)},
      {"u32 fifth byte over cap", u32(), "FF FF FF FF 10", E(DecodeError::OverlongInteger)},
      {"u32 not shortest", u32(), "80 00", U(0)},
      {"u32 cut", u32(), "FF FF FF FF", E(DecodeError::EndOfInput)},
      {"u64 max", u64(), "FF FF FF FF FF FF FF FF FF 01",
       U(std::numeric_limits<std::uint64_t>::max())},
      {"u64 tenth byte over cap", u64(), "FF FF FF FF FF FF FF FF FF 02",
       E(DecodeError::OverlongInteger)},
      {"u64 ten bytes of zero", u64(), "80 80 80 80 80 80 80 80 80 00", U(0)},
      {"u64 missing", u64(), "", E(DecodeError::EndOfInput)},
      {"i16 0", i16(), "00", I(0)},
      {"i16 -1", i16(), "01", I(-1)},
      {"i16 1", i16(), "02", I(1)},
      {"i16 -2", i16(), "03", I(-2)},
      {"i16 max", i16(), "FE FF 03", I(32'767)},
      {"i16 min", i16(), "FF FF 03", I(-32'768)},
      {"i16 over cap", i16(), "FF FF 07", E(DecodeError::OverlongInteger)},
      {"i32 max", i32(), "FE FF FF FF 0F", I(2'147'483'647)},
      {"i32 min", i32(), "FF FF FF FF 0F", I(-2'147'483'648LL)},
      {"i32 over cap", i32(), "FF FF FF FF 1F", E(DecodeError::OverlongInteger)},
      {"bool false", boolean(), "00", B(false)},
      {"bool true", boolean(), "01", B(true)},
      {"bool 02", boolean(), "02", E(DecodeError::InvalidBool)},
      {"bool missing", boolean(), "", E(DecodeError::EndOfInput)},
      {"f32 1.0", f32(), "00 00 80 3F", F(1.0f)},
      {"f32 -2.5", f32(), "00 00 20 C0", F(-2.5f)},
      {"f32 cut", f32(), "00 00 80", E(DecodeError::EndOfInput)},
      {"text empty", text(), "00", T("")},
      {"text two-byte letter", text(), "02 C3 A9", T("\xC3\xA9")},
      {"text C3 28", text(), "02 C3 28", E(DecodeError::InvalidText)},
      {"text overlong slash", text(), "02 C0 AF", E(DecodeError::InvalidText)},
      {"text surrogate", text(), "03 ED A0 80", E(DecodeError::InvalidText)},
      {"text above U+10FFFF", text(), "04 F4 90 80 80", E(DecodeError::InvalidText)},
      {"text 5 with 3 left", text(), "05 61 62 63", E(DecodeError::EndOfInput)},
      {"text length overlong", text(), "FF FF FF FF FF FF FF FF FF 02",
       E(DecodeError::OverlongInteger)},
      {"text huge length", text(), "FF FF FF FF FF FF FF FF FF 01 61", E(DecodeError::EndOfInput)},
      {"option none", opt(u8()), "00", None()},
      {"option some", opt(u8()), "01 07", Some(U(7))},
      {"option tag 02", opt(u8()), "02 07", E(DecodeError::InvalidOptionTag)},
      {"option value missing", opt(u8()), "01", E(DecodeError::EndOfInput)},
      {"list empty", list(u8()), "00", Seq({})},
      {"list of two", list(u8()), "02 05 06", Seq({U(5), U(6)})},
      {"list short", list(u8()), "03 05 06", E(DecodeError::EndOfInput)},
      {"list 1,000,000 with 10 bytes left", list(u8()), "C0 84 3D 01 02 03 04 05 06 07 08 09 0A",
       E(DecodeError::EndOfInput)},
      {"list first bad element fails", list(boolean()), "03 01 02 00", E(DecodeError::InvalidBool)},
      {"array of three", array(u8(), 3), "01 02 03", Seq({U(1), U(2), U(3)})},
      {"array short", array(u8(), 3), "01 02", E(DecodeError::EndOfInput)},
      {"record", record({u8(), boolean(), i16()}), "07 01 03", Seq({U(7), B(true), I(-2)})},
      {"empty record", record({}), "", Seq({})},
  };
  for (const auto& c : cases) expect_decoding(c);
}

TEST(RecordDecoding, EnumerationsCheckTheirRangeAndCarryTheirVariantsFields) {
  // Three variants are declared, so the valid indexes are 0 to 2. Only those with fields are
  // listed, which leaves variant 0 without any.
  const auto shape = enumeration(3, {{1, {u32()}}, {2, {i32(), i32()}}});
  const auto E = [](DecodeError e) { return std::variant<Value, DecodeError>(e); };
  // The index is read as a u32 integer before its range is checked. An index of 3 is therefore out
  // of range, while a fifth byte of 10 already fails as an overlong integer. In the second row AC
  // 02 is 44 + 2 * 128 = 300.
  const std::vector<DecodeCase> cases = {
      {"variant without fields", shape, "00", Var(0)},
      {"variant with one field", shape, "01 AC 02", Var(1, {U(300)})},
      {"variant with two fields", shape, "02 01 02", Var(2, {I(-1), I(1)})},
      {"index at the count", shape, "03", E(DecodeError::ValueOutOfRange)},
      {"index overlong", shape, "FF FF FF FF 10", E(DecodeError::OverlongInteger)},
      {"field missing", shape, "02 01", E(DecodeError::EndOfInput)},
      {"index missing", shape, "", E(DecodeError::EndOfInput)},
  };
  for (const auto& c : cases) expect_decoding(c);
}

// A forged count reserves nothing when it cannot fit in what is left, and
// never more than 1 MiB of elements.
TEST(RecordDecoding, ListReservationIsCapped) {
  // The arguments are the claimed count, the size of one element in memory and the bytes left in
  // the input. A million elements can't come from 10 bytes, so nothing is reserved.
  EXPECT_EQ(list_reservation(1'000'000, sizeof(Value), 10), 0u);
  // The largest possible count must be turned away without a multiplication that overflows into a
  // small, plausible size.
  EXPECT_EQ(list_reservation(std::numeric_limits<std::uint64_t>::max(), 1, 1'000'000), 0u);
  // Eight elements can fit in 10 bytes, so the full count is reserved.
  EXPECT_EQ(list_reservation(8, sizeof(Value), 10), 8u);
  EXPECT_EQ(list_reservation(2'000'000, 1, 3'000'000), MAX_LIST_RESERVE_BYTES);
  // The result counts elements, not bytes: with 16 bytes each, the cap of 1 MiB allows 65,536 of
  // them, although 2,000,000 were claimed and enough input is left.
  EXPECT_EQ(list_reservation(2'000'000, 16, 3'000'000), MAX_LIST_RESERVE_BYTES / 16);
}

// The reader accepts padded integers, so decoding back would not prove that the shortest form was
// written; the bytes are compared as well. The values sit where the length changes, as from 127
// (7F) to 128 (80 01), and at the ends of each width.
TEST(RecordEncoding, WritesShortestFormsThatDecodeBack) {
  struct Case {
    ShapeRef shape;
    Value value;
    const char* bytes;
  };
  const std::vector<Case> cases = {
      {u16(), U(0), "00"},
      {u16(), U(127), "7F"},
      {u16(), U(128), "80 01"},
      {u16(), U(65'535), "FF FF 03"},
      {u32(), U(4'294'967'295), "FF FF FF FF 0F"},
      {u64(), U(std::numeric_limits<std::uint64_t>::max()), "FF FF FF FF FF FF FF FF FF 01"},
      {i16(), I(-1), "01"},
      {i16(), I(1), "02"},
      {i16(), I(-32'768), "FF FF 03"},
      {i16(), I(32'767), "FE FF 03"},
      {i32(), I(-2'147'483'648LL), "FF FF FF FF 0F"},
      {i32(), I(2'147'483'647), "FE FF FF FF 0F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    RecordWriter writer;
    ASSERT_TRUE(encode_value(*c.shape, c.value, writer));
    EXPECT_EQ(to_hex(writer.bytes()), c.bytes);
    RecordReader reader(writer.bytes());
    const auto back = decode_value(*c.shape, reader);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.value);
  }
}

// Read in order, the bytes are: 01 for an option that is set, 02 61 62 for the text and its
// length, and 02 for the list's count. Then come variant 2 with its float and bool (02, 00 00 80
// 3F, 01) and variant 0 (00). The array's elements follow as 01 02 with no count, since the shape
// fixes its size.
TEST(RecordEncoding, WritesCompoundValuesInWireOrder) {
  const auto shape =
      record({opt(text()), list(enumeration(3, {{2, {f32(), boolean()}}})), array(i16(), 2)});
  const auto value =
      Seq({Some(T("ab")), Seq({Var(2, {F(1.0f), B(true)}), Var(0)}), Seq({I(-1), I(1)})});
  RecordWriter writer;
  ASSERT_TRUE(encode_value(*shape, value, writer));
  EXPECT_EQ(to_hex(writer.bytes()), "01 02 61 62 02 02 00 00 80 3F 01 00 01 02");
}

// A value that does not have the shape is refused, never written as if it had.
TEST(RecordEncoding, RefusesValuesOfAnotherShape) {
  struct Case {
    const char* what;
    ShapeRef shape;
    Value value;
  };
  // Integers are refused one step past their width instead of being cut down: U(256) would
  // otherwise be written as a u8 of 0. Signedness belongs to the value, so I(1) is refused for a
  // u32 although the number would fit. In the last row the first element is fine, so the refusal
  // must come up from inside the list.
  const std::vector<Case> cases = {
      {"u8 above 255", u8(), U(256)},
      {"u16 above 65,535", u16(), U(65'536)},
      {"u32 above its width", u32(), U(4'294'967'296)},
      {"i16 below its width", i16(), I(-32'769)},
      {"i32 above its width", i32(), I(2'147'483'648LL)},
      {"signed for unsigned", u32(), I(1)},
      {"text not UTF-8", text(), T("\xC3\x28")},
      {"option of two", opt(u8()), Value{Value::Option{{U(1), U(2)}}}},
      {"array of the wrong size", array(u8(), 3), Seq({U(1)})},
      {"record missing a field", record({u8(), u8()}), Seq({U(1)})},
      {"variant index out of range", enumeration(3), Var(3)},
      {"variant with fields it lacks", enumeration(3), Var(1, {U(1)})},
      {"wrong field inside", list(boolean()), Seq({B(true), U(1)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordWriter writer;
    // Only the refusal is checked, not what the writer holds afterwards.
    EXPECT_FALSE(encode_value(*c.shape, c.value, writer));
  }
}

}  // namespace
}  // namespace tarn_shared::protocol
