// Message shapes written as data, and one generic walker that decodes (and
// encodes) any value of a shape. A shape is a tree: primitives at the leaves;
// optional values, lists, fixed-size arrays, records and enumerations above.
// Shapes are built once and shared; none refers back to itself, so decoding
// goes no deeper than the shape does.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "tarn_shared/protocol/record_reader.hpp"
#include "tarn_shared/protocol/record_writer.hpp"

namespace tarn_shared::protocol {

struct Shape;
using ShapeRef = std::shared_ptr<const Shape>;

struct Shape {
  enum class Kind {
    U8,
    U16,
    U32,
    U64,
    I16,
    I32,
    F32,
    Bool,
    Text,
    Option,
    List,
    Array,
    Record,
    Enum
  };

  // The fields that one variant of an enumeration carries.
  struct VariantFields {
    std::uint32_t index = 0;
    std::vector<ShapeRef> fields;
  };

  Kind kind = Kind::U8;
  // Option, List, Array: the element; Record: the fields in wire order.
  std::vector<ShapeRef> fields;
  // Array: the number of elements; Enum: the number of variants.
  std::uint32_t size = 0;
  // Enum: the variants that carry fields, by index; the others carry none.
  std::vector<VariantFields> variants;

  // The fields of variant `index` of an enumeration (empty for most).
  const std::vector<ShapeRef>& variant_fields(std::uint32_t index) const;
};

// Building shapes, in the notation of the message tables.
namespace shapes {
ShapeRef u8();
ShapeRef u16();
ShapeRef u32();
ShapeRef u64();
ShapeRef i16();
ShapeRef i32();
ShapeRef f32();
ShapeRef boolean();
ShapeRef text();
ShapeRef opt(ShapeRef value);
ShapeRef list(ShapeRef element);
ShapeRef array(ShapeRef element, std::uint32_t size);
ShapeRef record(std::vector<ShapeRef> fields);
// An enumeration of `variants` variants; those listed carry the given fields.
ShapeRef enumeration(std::uint32_t variants, std::vector<Shape::VariantFields> with_fields = {});
}  // namespace shapes

// A decoded value of some shape.
struct Value {
  // An optional value: `value` holds nothing (none) or exactly one value.
  struct Option {
    std::vector<Value> value;
    bool operator==(const Option&) const = default;
  };
  // A record's fields, a list's or a fixed-size array's elements.
  struct Sequence {
    std::vector<Value> items;
    bool operator==(const Sequence&) const = default;
  };
  // An enumeration's variant and the fields it carries.
  struct Variant {
    std::uint32_t index = 0;
    std::vector<Value> fields;
    bool operator==(const Variant&) const = default;
  };

  // Unsigned integers are held as std::uint64_t, signed ones as std::int64_t.
  std::variant<std::uint64_t, std::int64_t, float, bool, std::string, Option, Sequence, Variant>
      data;

  bool operator==(const Value&) const = default;
};

// Decodes one value of `shape` from the reader: the first failing part fails
// the whole value, and what was decoded of it is discarded.
Decoded<Value> decode_value(const Shape& shape, RecordReader& reader);

// Encodes `value` as `shape` says; false (with part of it written) when the
// value does not have that shape.
bool encode_value(const Shape& shape, const Value& value, RecordWriter& writer);

}  // namespace tarn_shared::protocol
