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
  std::size_t n = 0;
  while (starts_with_white_space(s, n)) s.remove_prefix(n);
  while (ends_with_white_space(s, n)) s.remove_suffix(n);
  return s;
}

}  // namespace tarn_shared
