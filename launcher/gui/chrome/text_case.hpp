// Upper-casing of labels by the Unicode rules.
#pragma once

#include <string>
#include <string_view>

namespace quell::gui {

// The UTF-8 text upper-cased code point by code point, with the one-to-many
// mappings (such as "ß" -> "SS"); invalid bytes pass through unchanged.
std::string upper_case(std::string_view text);
// The first character (one code point, or one invalid byte) of the text.
std::string_view first_character(std::string_view text);

}  // namespace quell::gui
