// Text helpers shared by the game and its launcher.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarn_shared {

// True when `s` begins with a character of the Unicode White_Space
// property; `length` receives its byte length in UTF-8.
bool starts_with_white_space(std::string_view s, std::size_t& length);
// True when `s` ends with such a character; `length` as above.
bool ends_with_white_space(std::string_view s, std::size_t& length);

// `s` without leading and trailing Unicode White_Space.
std::string_view trim_white_space(std::string_view s);

// One character decoded from UTF-8: its code point and its byte length.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 0;
};

// The character at the start of `s`, or nothing when `s` is empty or does not
// start with well-formed UTF-8 (overlong forms, surrogates and values above
// U+10FFFF are not well-formed).
std::optional<CodePoint> first_code_point(std::string_view s);

// `s` with ASCII letters lower-cased, everything else kept.
std::string ascii_lower(std::string_view s);

// `s` without leading and trailing ASCII white space (space, \t, \n, \r,
// \f, \v).
std::string_view trim_ascii_space(std::string_view s);

// True when all of `s` is well-formed UTF-8.
bool valid_utf8(std::string_view s);

// `s` when it holds at most `max_characters` characters; otherwise its first
// `max_characters` - 1 characters followed by "…" (U+2026), so the result
// never holds more than `max_characters`. Characters are code points; a byte
// that is not well-formed UTF-8 counts as one and is never split from the
// rest. Reads no further than the cut.
std::string cut_text(std::string_view s, std::size_t max_characters);

// The first `max_chars` characters of `s` (all of it when shorter), cut at
// a character boundary. A byte that starts no well-formed character counts
// as one character of its own. Reads no further than the cut.
std::string_view utf8_prefix(std::string_view s, std::size_t max_chars);

}  // namespace tarn_shared
