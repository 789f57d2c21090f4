/*
 * Trims, decodes, validates and cuts UTF-8 text. first_code_point is the one decoder: valid_utf8,
 * utf8_prefix and cut_text step through a string by the byte length it reports, and the last two
 * count a byte it rejects as one character, so bad input still moves them forward. The Unicode
 * white-space functions decode nothing and compare whole byte sequences from one table. Views
 * returned by the trimming and prefix functions point into the caller's text, which must outlive
 * them.
 */
#include "tarn_shared/text.hpp"

#include <array>
#include <cstdint>

namespace tarn_shared {
namespace {

// Code points with the White_Space property, as UTF-8.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

}  // namespace

bool starts_with_white_space(std::string_view s, std::size_t& length) {
  // No entry is a prefix of another, so the table's order does not matter; `length` is written
  // only on a match.
  for (auto ws : kWhiteSpace)
    if (s.starts_with(ws)) {
      length = ws.size();
      return true;
    }
  return false;
}

bool ends_with_white_space(std::string_view s, std::size_t& length) {
  for (auto ws : kWhiteSpace)
    if (s.ends_with(ws)) {
      length = ws.size();
      return true;
    }
  return false;
}

std::string_view trim_white_space(std::string_view s) {
  // No table entry is empty, so each removal shortens `s` and both loops end, on an empty view if
  // all of it is white space.
  std::size_t n = 0;
  while (starts_with_white_space(s, n)) s.remove_prefix(n);
  while (ends_with_white_space(s, n)) s.remove_suffix(n);
  return s;
}

std::optional<CodePoint> first_code_point(std::string_view s) {
  if (s.empty()) return std::nullopt;
  // A plain char may be signed, and bytes from 0x80 up would then compare as negative.
  const auto lead = static_cast<unsigned char>(s[0]);
  if (lead < 0x80) return CodePoint{lead, 1};
  // Length, the lead byte's payload, and the smallest value of that length.
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (s.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(s[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Six more bits per byte: E2 80 A6 goes from 0x02 to 0x80 to 0x2026.
    value = (value << 6) | (next & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return std::nullopt;
  return CodePoint{value, length};
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim_ascii_space(std::string_view s) {
  constexpr std::string_view space = " \t\n\r\f\v";
  const auto first = s.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  // Some other character exists here, so the second search can't fail: "  ab " gives first 2, last
  // 3, length 2.
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

std::string_view utf8_prefix(std::string_view s, std::size_t max_chars) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < max_chars && at < s.size(); ++n) {
    if (static_cast<unsigned char>(s[at]) < 0x80) {
      ++at;
      continue;
    }
    const auto c = first_code_point(s.substr(at));
    at += c ? c->length : 1;
  }
  return s.substr(0, at);
}

bool valid_utf8(std::string_view s) {
  std::size_t at = 0;
  while (at < s.size()) {
    if (static_cast<unsigned char>(s[at]) < 0x80) {  // plain ASCII: the common case
      ++at;
      continue;
    }
    const auto c = first_code_point(s.substr(at));
    if (!c) return false;
    at += c->length;
  }
  return true;
}

std::string cut_text(std::string_view s, std::size_t max_characters) {
  // The byte length of the first `count` characters, or none when `s`
  // holds no more than that.
  const auto prefix = [s](std::size_t count) -> std::optional<std::size_t> {
    std::size_t at = 0;
    for (std::size_t n = 0; n < count; ++n) {
      if (at == s.size()) return std::nullopt;
      const auto c = first_code_point(s.substr(at));
      at += c ? c->length : 1;
    }
    return at;
  };
  const auto whole = prefix(max_characters);
  // With a maximum of 3, "abc" yields 3, its whole size, and is kept; "abcd" also yields 3 and
  // becomes "ab" plus the ellipsis.
  if (!whole || *whole == s.size()) return std::string(s);
  // Keeps the unsigned subtraction below from wrapping.
  if (max_characters == 0) return {};
  return std::string(s.substr(0, *prefix(max_characters - 1))) + "\u2026";
}

}  // namespace tarn_shared
