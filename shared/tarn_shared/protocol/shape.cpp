/*
 * Turns bytes into Value trees and back, guided by a Shape tree. The functions in shapes build
 * immutable nodes from the leaves up; decode_value and encode_value switch on a node's kind and
 * recurse into its children through the helpers. Both directions must treat each kind alike, so a
 * change to one needs the matching change in the other. Decoding stops at the first error and
 * returns it, while encoding returns false when a value does not fit its shape.
 */
#include "tarn_shared/protocol/shape.hpp"

#include <limits>
#include <utility>

#include "tarn_shared/text.hpp"

namespace tarn_shared::protocol {

const std::vector<ShapeRef>& Shape::variant_fields(std::uint32_t index) const {
  // Never destroyed: a decode on another thread may still ask for it while
  // the process ends.
  static const auto& none = *new const std::vector<ShapeRef>;
  // An index without an entry falls through to the empty list, which is how variants without
  // fields are described. The returned reference into variants is valid only as long as the shape.
  for (const auto& variant : variants)
    if (variant.index == index) return variant.fields;
  return none;
}

namespace shapes {
namespace {

// What the parts hold depends on the kind. fields has the single element shape of an option, list
// or array, or all the fields of a record. size is an array's length or an enumeration's number of
// variants, and stays 0 for the others.
ShapeRef make(Shape::Kind kind, std::vector<ShapeRef> fields = {}, std::uint32_t size = 0,
              std::vector<Shape::VariantFields> variants = {}) {
  return std::make_shared<const Shape>(Shape{kind, std::move(fields), size, std::move(variants)});
}

}  // namespace

ShapeRef u8() {
  return make(Shape::Kind::U8);
}
ShapeRef u16() {
  return make(Shape::Kind::U16);
}
ShapeRef u32() {
  return make(Shape::Kind::U32);
}
ShapeRef u64() {
  return make(Shape::Kind::U64);
}
ShapeRef i16() {
  return make(Shape::Kind::I16);
}
ShapeRef i32() {
  return make(Shape::Kind::I32);
}
ShapeRef f32() {
  return make(Shape::Kind::F32);
}
ShapeRef boolean() {
  return make(Shape::Kind::Bool);
}
ShapeRef text() {
  return make(Shape::Kind::Text);
}
ShapeRef opt(ShapeRef value) {
  return make(Shape::Kind::Option, {std::move(value)});
}
ShapeRef list(ShapeRef element) {
  return make(Shape::Kind::List, {std::move(element)});
}
// Unlike a list's, the length is part of the shape and is never written to the wire.
ShapeRef array(ShapeRef element, std::uint32_t size) {
  return make(Shape::Kind::Array, {std::move(element)}, size);
}
ShapeRef record(std::vector<ShapeRef> fields) {
  return make(Shape::Kind::Record, std::move(fields));
}
// Only variants that carry fields need an entry in with_fields; variants is the full number, so
// valid indexes run from 0 to variants - 1.
ShapeRef enumeration(std::uint32_t variants, std::vector<Shape::VariantFields> with_fields) {
  return make(Shape::Kind::Enum, {}, variants, std::move(with_fields));
}

}  // namespace shapes

namespace {

// Passes an error on, or wraps the result as the alternative Held. Naming Held widens the narrow
// integers: a u8 of 7 is held as a 64-bit 7, so readers of a Value need to know one unsigned and
// one signed type.
template <typename Held, typename T>
Decoded<Value> held_as(Decoded<T> decoded) {
  if (!decoded) return std::unexpected(decoded.error());
  return Value{Held{std::move(*decoded)}};
}

Decoded<std::vector<Value>> decode_fields(const std::vector<ShapeRef>& fields,
                                          RecordReader& reader) {
  std::vector<Value> values;
  // The size comes from the shape, not from the input, so it is reserved in full.
  values.reserve(fields.size());
  for (const auto& field : fields) {
    auto value = decode_value(*field, reader);
    if (!value) return std::unexpected(value.error());
    values.push_back(std::move(*value));
  }
  return values;
}

// An absent value is an empty vector, a present one a vector of one item.
Decoded<Value> decode_option(const Shape& shape, RecordReader& reader) {
  const auto present = reader.option_tag();
  if (!present) return std::unexpected(present.error());
  Value::Option option;
  if (*present) {
    auto value = decode_value(*shape.fields[0], reader);
    if (!value) return std::unexpected(value.error());
    option.value.push_back(std::move(*value));
  }
  return Value{std::move(option)};
}

// reserve only saves reallocations. count decides how many elements are read, and the vector grows
// past the reservation when it has to.
Decoded<Value> decode_elements(const Shape& element, std::uint64_t count, std::size_t reserve,
                               RecordReader& reader) {
  Value::Sequence sequence;
  sequence.items.reserve(reserve);
  for (std::uint64_t i = 0; i < count; ++i) {
    auto value = decode_value(element, reader);
    if (!value) return std::unexpected(value.error());
    sequence.items.push_back(std::move(*value));
  }
  return Value{std::move(sequence)};
}

Decoded<Value> decode_list(const Shape& shape, RecordReader& reader) {
  const auto count = reader.count();
  if (!count) return std::unexpected(count.error());
  // Taken after the count has been read, so bytes_left covers just the elements and what follows
  // them. A count of 1,000 with 10 bytes left reserves 0, and the loop then fails when the input
  // runs out.
  const auto reserve = list_reservation(*count, sizeof(Value), reader.bytes_left());
  return decode_elements(*shape.fields[0], *count, reserve, reader);
}

Decoded<Value> decode_enum(const Shape& shape, RecordReader& reader) {
  // The reader refuses an index at or above size, so the lookup below sees only indexes that the
  // shape allows.
  const auto index = reader.variant_index(shape.size);
  if (!index) return std::unexpected(index.error());
  auto fields = decode_fields(shape.variant_fields(*index), reader);
  if (!fields) return std::unexpected(fields.error());
  return Value{Value::Variant{*index, std::move(*fields)}};
}

}  // namespace

Decoded<Value> decode_value(const Shape& shape, RecordReader& reader) {
  using Kind = Shape::Kind;
  // The recursion goes as deep as the shape is nested. A node is built from finished children, so
  // the input cannot deepen it; it only sets how many elements a list has.
  switch (shape.kind) {
    case Kind::U8:
      return held_as<std::uint64_t>(reader.u8());
    case Kind::U16:
      return held_as<std::uint64_t>(reader.u16());
    case Kind::U32:
      return held_as<std::uint64_t>(reader.u32());
    case Kind::U64:
      return held_as<std::uint64_t>(reader.u64());
    case Kind::I16:
      return held_as<std::int64_t>(reader.i16());
    case Kind::I32:
      return held_as<std::int64_t>(reader.i32());
    case Kind::F32:
      return held_as<float>(reader.f32());
    case Kind::Bool:
      return held_as<bool>(reader.boolean());
    case Kind::Text:
      return held_as<std::string>(reader.text());
    case Kind::Option:
      return decode_option(shape, reader);
    case Kind::List:
      return decode_list(shape, reader);
    case Kind::Array:
      // The shape fixes the length, so it serves as both count and reservation.
      return decode_elements(*shape.fields[0], shape.size, shape.size, reader);
    case Kind::Record:
      return held_as<Value::Sequence>(decode_fields(shape.fields, reader));
    case Kind::Enum:
      return decode_enum(shape, reader);
  }
  return std::unexpected(DecodeError::ValueOutOfRange);  // not a kind: a defect
}

namespace {

bool encode_fields(const std::vector<ShapeRef>& shapes, const std::vector<Value>& values,
                   RecordWriter& writer) {
  // Checked before any field is written. It also keeps the loop from indexing past the shorter
  // vector.
  if (shapes.size() != values.size()) return false;
  for (std::size_t i = 0; i < shapes.size(); ++i)
    if (!encode_value(*shapes[i], values[i], writer)) return false;
  return true;
}

bool encode_elements(const Shape& element, const std::vector<Value>& values, RecordWriter& writer) {
  for (const auto& value : values)
    if (!encode_value(element, value, writer)) return false;
  return true;
}

// Writes an unsigned value of the width `kind` names, when it fits.
bool encode_unsigned(Shape::Kind kind, std::uint64_t v, RecordWriter& writer) {
  using Kind = Shape::Kind;
  // Refuses a value that is too wide instead of cutting it: 256 for a U8 returns false and writes
  // nothing. The default case is U64, since encode_value passes only the four unsigned kinds.
  switch (kind) {
    case Kind::U8:
      if (v > std::numeric_limits<std::uint8_t>::max()) return false;
      writer.u8(static_cast<std::uint8_t>(v));
      return true;
    case Kind::U16:
      if (v > std::numeric_limits<std::uint16_t>::max()) return false;
      writer.u16(static_cast<std::uint16_t>(v));
      return true;
    case Kind::U32:
      if (v > std::numeric_limits<std::uint32_t>::max()) return false;
      writer.u32(static_cast<std::uint32_t>(v));
      return true;
    default:
      writer.u64(v);
      return true;
  }
}

// Anything but I16 is treated as I32, the only other kind that encode_value passes here.
bool encode_signed(Shape::Kind kind, std::int64_t v, RecordWriter& writer) {
  if (kind == Shape::Kind::I16) {
    if (v < std::numeric_limits<std::int16_t>::min() ||
        v > std::numeric_limits<std::int16_t>::max())
      return false;
    writer.i16(static_cast<std::int16_t>(v));
    return true;
  }
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    return false;
  writer.i32(static_cast<std::int32_t>(v));
  return true;
}

}  // namespace

// Output is not taken back on failure: if a record's second field does not fit, its first is
// already in the writer. The caller must discard the buffer when this returns false.
bool encode_value(const Shape& shape, const Value& value, RecordWriter& writer) {
  using Kind = Shape::Kind;
  const auto& data = value.data;
  switch (shape.kind) {
    case Kind::U8:
    case Kind::U16:
    case Kind::U32:
    case Kind::U64: {
      // get_if gives null when the value holds another alternative, so a signed 5 is refused for
      // an unsigned shape.
      const auto* v = std::get_if<std::uint64_t>(&data);
      return v && encode_unsigned(shape.kind, *v, writer);
    }
    case Kind::I16:
    case Kind::I32: {
      const auto* v = std::get_if<std::int64_t>(&data);
      return v && encode_signed(shape.kind, *v, writer);
    }
    case Kind::F32: {
      const auto* v = std::get_if<float>(&data);
      if (v) writer.f32(*v);
      return v != nullptr;
    }
    case Kind::Bool: {
      const auto* v = std::get_if<bool>(&data);
      if (v) writer.boolean(*v);
      return v != nullptr;
    }
    case Kind::Text: {
      const auto* v = std::get_if<std::string>(&data);
      // RecordReader::text refuses text that is not UTF-8, so it is kept off the wire here too.
      if (!v || !valid_utf8(*v)) return false;
      writer.text(*v);
      return true;
    }
    case Kind::Option: {
      const auto* v = std::get_if<Value::Option>(&data);
      // The tag can announce one value at most, so a vector of two has no encoding.
      if (!v || v->value.size() > 1) return false;
      writer.option_tag(!v->value.empty());
      // Runs over zero or one item, matching the tag just written.
      return encode_elements(*shape.fields[0], v->value, writer);
    }
    case Kind::List: {
      const auto* v = std::get_if<Value::Sequence>(&data);
      if (!v) return false;
      writer.count(v->items.size());
      return encode_elements(*shape.fields[0], v->items, writer);
    }
    case Kind::Array: {
      const auto* v = std::get_if<Value::Sequence>(&data);
      // No count is written, so a wrong number of items would make a reader take the bytes that
      // follow for elements, or elements for what follows.
      return v && v->items.size() == shape.size &&
             encode_elements(*shape.fields[0], v->items, writer);
    }
    case Kind::Record: {
      const auto* v = std::get_if<Value::Sequence>(&data);
      return v && encode_fields(shape.fields, v->items, writer);
    }
    case Kind::Enum: {
      const auto* v = std::get_if<Value::Variant>(&data);
      // The same bound that decode_enum applies. encode_fields then compares the field count, so a
      // variant without fields is refused if its value holds one.
      if (!v || v->index >= shape.size) return false;
      writer.variant_index(v->index);
      return encode_fields(shape.variant_fields(v->index), v->fields, writer);
    }
  }
  return false;
}

}  // namespace tarn_shared::protocol
