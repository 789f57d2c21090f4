// Bytes written as hexadecimal text, for tables of wire cases.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quell::test {

// "02 05 64 00" → {0x02, 0x05, 0x64, 0x00}; spaces are ignored.
std::vector<std::uint8_t> hex(std::string_view text);

// {0x02, 0x05} → "02 05".
std::string to_hex(std::span<const std::uint8_t> bytes);

}  // namespace quell::test
