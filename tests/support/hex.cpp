/*
 * Converts between spaced hexadecimal text and bytes. Parsing takes either letter case and output
 * is upper case, so "0a" comes back as "0A".
 */
#include "tests/support/hex.hpp"

#include <stdexcept>

namespace quell::test {
namespace {

int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw std::invalid_argument("not a hexadecimal digit");
}

}  // namespace

std::vector<std::uint8_t> hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  // Counted after the spaces are dropped: "0 2" is the single byte 0x02, while "020" throws.
  if (digits.size() % 2 != 0) throw std::invalid_argument("odd number of hexadecimal digits");
  for (std::size_t i = 0; i < digits.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(nibble(digits[i]) * 16 + nibble(digits[i + 1])));
  return bytes;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (auto b : bytes) {
    if (!text.empty()) text += ' ';
    // For 0x2F the high four bits pick '2' and the low four pick 'F'.
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

}  // namespace quell::test
