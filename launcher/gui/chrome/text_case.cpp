/*
 * Upper-cases UTF-8 text one code point at a time without touching the process's locale.
 * upper_case decodes a sequence, looks for it in the table of longer replacements, otherwise asks
 * the C library through a locale object of its own, and encodes the result again. Bytes that do
 * not decode are copied as they are, so the walk gets through malformed text. first_character uses
 * the same decoder to find where the first character ends.
 */
#include "launcher/gui/chrome/text_case.hpp"

#include <locale.h>
#include <wctype.h>
#if defined(__APPLE__)
#include <xlocale.h>
#endif

#include <array>
#include <cstdint>
#include <utility>

namespace quell::gui {
namespace {

// Code points whose upper case is more than one code point.
constexpr std::array<std::pair<char32_t, std::u32string_view>, 15> kSpecial = {{
    {U'\u00DF', U"SS"},
    {U'\u0149', U"\u02BCN"},
    {U'\u01F0', U"J\u030C"},
    {U'\u0587', U"\u0535\u0552"},
    {U'\uFB00', U"FF"},
    {U'\uFB01', U"FI"},
    {U'\uFB02', U"FL"},
    {U'\uFB03', U"FFI"},
    {U'\uFB04', U"FFL"},
    {U'\uFB05', U"ST"},
    {U'\uFB06', U"ST"},
    {U'\uFB13', U"\u0544\u0546"},
    {U'\uFB14', U"\u0544\u0535"},
    {U'\uFB15', U"\u0544\u053B"},
    {U'\uFB16', U"\u054E\u0546"},
}};

locale_t utf8_locale() {
  // Made on the first call and kept for the life of the process. Systems name their UTF-8 locales
  // differently, so several names are tried in order; if none exists the result is zero, and
  // upper_one leaves characters beyond ASCII unchanged.
  static const locale_t locale = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "UTF-8"}) {
      if (locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0))) return l;
    }
    return static_cast<locale_t>(0);
  }();
  return locale;
}

char32_t upper_one(char32_t c) {
  // ASCII is handled without the locale, so it works even when none was found.
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  const locale_t l = utf8_locale();
  if (l == static_cast<locale_t>(0)) return c;
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), l));
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes one well-formed UTF-8 sequence at the front of `s`; 0 bytes used
// when it is not one.
std::pair<char32_t, std::size_t> decode(std::string_view s) {
  // Reads a byte at once, so `s` must not be empty; both callers test for that.
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t len = b0 < 0x80         ? 1
                    : (b0 >> 5) == 6  ? 2
                    : (b0 >> 4) == 14 ? 3
                    : (b0 >> 3) == 30 ? 4
                                      : 0;
  if (len == 0 || len > s.size()) return {0, 0};
  // The mask drops the length bits of the lead byte: 0x1F remains for two bytes, 0x0F for three
  // and 0x07 for four.
  char32_t c = len == 1 ? b0 : b0 & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (b & 0x3F);
  }
  constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, surrogates and values past the end of Unicode. The bytes C1 81 decode
  // to 0x41, below the 0x80 that two bytes must reach.
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, len};
}

}  // namespace

std::string_view first_character(std::string_view text) {
  if (text.empty()) return text;
  const std::size_t len = decode(text).second;
  // A malformed start counts as one byte, so text that is not empty gives a result that is not
  // empty.
  return text.substr(0, len == 0 ? 1 : len);
}

std::string upper_case(std::string_view text) {
  std::string out;
  // Only a first estimate: U+0149 grows from two bytes to three.
  out.reserve(text.size());
  while (!text.empty()) {
    const auto [c, len] = decode(text);
    if (len == 0) {
      // Moving on by a single byte lets decoding resume at the next well-formed sequence.
      out.push_back(text[0]);
      text.remove_prefix(1);
      continue;
    }
    text.remove_prefix(len);
    bool special = false;
    // The table comes first because towupper_l can return only one character.
    for (const auto& [from, to] : kSpecial) {
      if (from == c) {
        for (char32_t u : to) append_utf8(out, u);
        special = true;
        break;
      }
    }
    if (!special) append_utf8(out, upper_one(c));
  }
  return out;
}

}  // namespace quell::gui
