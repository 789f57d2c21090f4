// Strict reading of JSON text into the program's records.
//
// A document is first parsed into a small tree that keeps every member of
// every object in the order written, duplicates included. Records are then
// read from that tree by field tables: from an object by key, or from an
// array by position. Failures come back as descriptions such as
//   invalid type: integer `5`, expected a string
//   missing field `host`
//   invalid length 2, expected struct Platform with 3 elements
//   duplicate field `world`
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quell::json {

struct Value;
using Array = std::vector<Value>;
using Members = std::vector<std::pair<std::string, Value>>;

struct Null {};
struct Integer {
  bool negative = false;
  std::uint64_t magnitude = 0;  // absolute value
};
struct Float {
  double value = 0;
};

struct Value {
  std::variant<Null, bool, Integer, Float, std::string, Array, Members> data;
};

// Parses one JSON document (white space around it, nothing after it).
// Nesting deeper than 128 levels is refused. The error names the problem
// with its line and column.
std::expected<Value, std::string> parse(std::string_view text);

// Text in double quotes with quotes, backslashes and control characters
// escaped, as descriptions and log lines show it.
std::string quote_text(std::string_view text);

// `text` fit for one line of a message or of the log: control characters
// (C0, DEL, C1), the line and paragraph separators and the bidirectional
// controls (U+202A-U+202E, U+2066-U+2069) shown as quote_text shows
// controls ("\u{a}", "\u{2028}", "\u{202e}"), bytes that are not well-formed
// UTF-8 as "\x{ff}", everything else as it is. Every log line, and every
// line written to standard error, goes through it, so no text from a
// server can start a line of its own.
std::string printable_text(std::string_view text);

// The unexpected value in a description: null, boolean `true`, integer `5`,
// floating point `1.5`, string "abc", sequence, map.
std::string describe(const Value& v);

std::string invalid_type(const Value& v, std::string_view expected);
std::string invalid_value(const Value& v, std::string_view expected);

// How an object that names one of a record's keys twice is read.
enum class Duplicates {
  Fail,      // "duplicate field `{}`"; members read in document order
  LastWins,  // the last value counts; members read in ascending key order
};

using Result = std::expected<void, std::string>;

// Describes how to read one kind of record; specialise for each record type:
//   template <> struct RecordTraits<Platform> {
//     static constexpr std::string_view name = "Platform";
//     static std::vector<Field<Platform>> fields() { ... }
//   };
template <class T>
struct RecordTraits;

template <class T>
struct Field {
  std::string_view key;
  bool required = false;
  std::function<Result(const Value&, T&, Duplicates)> read;
};

template <class T>
concept Record = requires {
  RecordTraits<T>::name;
};

// ---- readers for single values ----------------------------------------

Result read_value(const Value& v, std::string& out, Duplicates);
Result read_value(const Value& v, bool& out, Duplicates);
Result read_value(const Value& v, double& out, Duplicates);
Result read_unsigned(const Value& v, std::uint64_t max, std::string_view name, std::uint64_t& out);
Result read_signed(const Value& v, std::int64_t min, std::int64_t max, std::string_view name,
                   std::int64_t& out);

template <class N>
requires std::is_integral_v<N> &&(!std::is_same_v<N, bool>)Result
    read_value(const Value& v, N& out, Duplicates) {
  constexpr std::string_view unsigned_names[] = {"u8", "u16", "u32", "u64"};
  constexpr std::string_view signed_names[] = {"i8", "i16", "i32", "i64"};
  constexpr auto bits = sizeof(N) == 1 ? 0 : sizeof(N) == 2 ? 1 : sizeof(N) == 4 ? 2 : 3;
  if constexpr (std::is_unsigned_v<N>) {
    std::uint64_t raw = 0;
    auto r = read_unsigned(v, std::numeric_limits<N>::max(), unsigned_names[bits], raw);
    if (r) out = static_cast<N>(raw);
    return r;
  } else {
    std::int64_t raw = 0;
    auto r = read_signed(v, std::numeric_limits<N>::min(), std::numeric_limits<N>::max(),
                         signed_names[bits], raw);
    if (r) out = static_cast<N>(raw);
    return r;
  }
}

template <Record T>
Result read_value(const Value& v, T& out, Duplicates mode);

template <class T>
Result read_value(const Value& v, std::optional<T>& out, Duplicates mode) {
  if (std::holds_alternative<Null>(v.data)) {
    out.reset();
    return {};
  }
  T inner{};
  auto r = read_value(v, inner, mode);
  if (r) out = std::move(inner);
  return r;
}

template <class T>
Result read_value(const Value& v, std::vector<T>& out, Duplicates mode) {
  const auto* items = std::get_if<Array>(&v.data);
  if (!items) return std::unexpected(invalid_type(v, "a sequence"));
  std::vector<T> result;
  result.reserve(items->size());
  for (const auto& item : *items) {
    T element{};
    if (auto r = read_value(item, element, mode); !r) return r;
    result.push_back(std::move(element));
  }
  out = std::move(result);
  return {};
}

// Members of an object as read under the duplicate rule: in document order
// (Fail) or by ascending key with the last value of each key (LastWins).
std::vector<std::pair<std::string_view, const Value*>> visit_order(const Members& members,
                                                                   Duplicates mode);

template <class T>
Result read_value(const Value& v, std::map<std::string, T>& out, Duplicates mode) {
  const auto* members = std::get_if<Members>(&v.data);
  if (!members) return std::unexpected(invalid_type(v, "a map"));
  std::map<std::string, T> result;
  for (auto [key, value] : visit_order(*members, mode)) {
    T element{};
    if (auto r = read_value(*value, element, mode); !r) return r;
    result[std::string(key)] = std::move(element);
  }
  out = std::move(result);
  return {};
}

// ---- field tables ------------------------------------------------------

template <class T, class M>
Field<T> field(std::string_view key, M T::*member) {
  return {key, false, [member](const Value& v, T& target, Duplicates mode) {
            return read_value(v, target.*member, mode);
          }};
}

template <class T, class M>
Field<T> required(std::string_view key, M T::*member) {
  auto f = field(key, member);
  f.required = true;
  return f;
}

std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string invalid_length(std::size_t length, std::string_view expected);

template <Record T>
Result read_value(const Value& v, T& out, Duplicates mode) {
  // Built once and never destroyed: detached threads (the account jobs)
  // may still read answers while the process's exit-time destructors run.
  static const auto& fields = *new const std::vector<Field<T>>(RecordTraits<T>::fields());
  static const auto& expected =
      *new const std::string("struct " + std::string(RecordTraits<T>::name));
  T record{};
  if (const auto* items = std::get_if<Array>(&v.data)) {
    if (items->size() > fields.size())
      return std::unexpected(invalid_length(items->size(), "fewer elements in array"));
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i >= items->size()) {
        if (fields[i].required)
          return std::unexpected(
              invalid_length(i, expected + " with " + std::to_string(fields.size()) + " elements"));
        continue;
      }
      if (auto r = fields[i].read((*items)[i], record, mode); !r) return r;
    }
  } else if (const auto* members = std::get_if<Members>(&v.data)) {
    std::vector<bool> seen(fields.size(), false);
    for (auto [key, value] : visit_order(*members, mode)) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key != key) continue;
        if (seen[i]) return std::unexpected(duplicate_field(key));
        seen[i] = true;
        if (auto r = fields[i].read(*value, record, mode); !r) return r;
        break;
      }
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].required && !seen[i]) return std::unexpected(missing_field(fields[i].key));
  } else {
    return std::unexpected(invalid_type(v, expected));
  }
  out = std::move(record);
  return {};
}

// Parses `text` and reads the whole document as a T.
// A syntax error comes back as `syntax_prefix` + the parser's description;
// a field error as `field_prefix` + the reader's description.
template <class T>
std::expected<T, std::string> read_document(std::string_view text, Duplicates mode,
                                            std::string_view syntax_prefix = "",
                                            std::string_view field_prefix = "") {
  auto doc = parse(text);
  if (!doc) return std::unexpected(std::string(syntax_prefix) + doc.error());
  T out{};
  if (auto r = read_value(*doc, out, mode); !r)
    return std::unexpected(std::string(field_prefix) + r.error());
  return out;
}

}  // namespace quell::json
