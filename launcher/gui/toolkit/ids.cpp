/*
 * Mixes bytes, then their count, into a seed; numbers take the same path as eight bytes.
 */
#include "launcher/gui/toolkit/ids.hpp"

namespace quell::gui::ui {

Id hash_id(Id seed, std::string_view bytes) {
  Id h = seed ^ 0x9e3779b97f4a7c15ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  // A length terminator keeps ("ab","c") apart from ("a","bc").
  h ^= bytes.size();
  h *= 0x100000001b3ull;
  return h;
}

Id hash_id(Id seed, std::uint64_t number) {
  char bytes[8];
  // Shifts put the low byte first whatever the machine's byte order.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((number >> (8 * i)) & 0xff);
  return hash_id(seed, std::string_view(bytes, 8));
}

}  // namespace quell::gui::ui
