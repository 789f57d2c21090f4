// Short builders for decoded values in test tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn_shared/protocol/shape.hpp"

namespace tarn_shared::protocol::test_values {

// The parameter type converts a plain literal before Value sees it: U(5) passes an unsigned 64-bit
// integer, I(5) a signed one.
inline Value U(std::uint64_t v) {
  return Value{v};
}
inline Value I(std::int64_t v) {
  return Value{v};
}
inline Value F(float v) {
  return Value{v};
}
inline Value B(bool v) {
  return Value{v};
}
inline Value T(std::string v) {
  return Value{std::move(v)};
}
inline Value None() {
  return Value{Value::Option{}};
}
inline Value Some(Value v) {
  return Value{Value::Option{{std::move(v)}}};
}
inline Value Seq(std::vector<Value> items) {
  return Value{Value::Sequence{std::move(items)}};
}
// Var(2) stands for a variant that carries its index and an empty list of fields.
inline Value Var(std::uint32_t index, std::vector<Value> fields = {}) {
  return Value{Value::Variant{index, std::move(fields)}};
}

}  // namespace tarn_shared::protocol::test_values
