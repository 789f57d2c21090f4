/*
 * Both checks trim the text and then judge the trimmed view, so a caller that keeps the text has
 * to trim it itself. A name is tested byte by byte against a fixed ASCII set. An address first
 * passes structural tests around its first '@' and is then walked one code point at a time.
 */
#include "tarn_shared/protocol/player_rules.hpp"

#include <algorithm>
#include <cstddef>

#include "tarn_shared/text.hpp"

namespace tarn_shared::protocol {
namespace {

constexpr std::size_t MAX_NAME_BYTES = 12;
constexpr std::size_t MAX_EMAIL_BYTES = 80;

bool name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '-' || c == '_';
}

bool control_character(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// True when every character is well-formed and neither white space nor control.
bool only_visible_characters(std::string_view s) {
  while (!s.empty()) {
    std::size_t length = 0;
    if (starts_with_white_space(s, length)) return false;
    // A malformed sequence gives no code point and ends the walk with a refusal.
    const auto c = first_code_point(s);
    if (!c || control_character(c->value)) return false;
    s.remove_prefix(c->length);
  }
  return true;
}

}  // namespace

bool valid_name(std::string_view text) {
  // The limit counts what is left after trimming, so "  Bob  " counts as 3 bytes.
  const auto name = trim_white_space(text);
  return !name.empty() && name.size() <= MAX_NAME_BYTES &&
         std::all_of(name.begin(), name.end(), name_character);
}

bool valid_email(std::string_view text) {
  const auto email = trim_white_space(text);
  const auto at = email.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  if (email.size() > MAX_EMAIL_BYTES) return false;
  const auto domain = email.substr(at + 1);
  if (domain.find('.') == std::string_view::npos || domain.starts_with('.') ||
      domain.find('@') != std::string_view::npos)
    return false;
  if (email.ends_with('.')) return false;
  return only_visible_characters(email);
}

}  // namespace tarn_shared::protocol
