// Text helpers shared by the game and its launcher.
#pragma once

#include <string_view>

namespace tarn_shared {

// True when `s` begins with a character of the Unicode White_Space
// property; `length` receives its byte length in UTF-8.
bool starts_with_white_space(std::string_view s, std::size_t& length);
// True when `s` ends with such a character; `length` as above.
bool ends_with_white_space(std::string_view s, std::size_t& length);

// `s` without leading and trailing Unicode White_Space.
std::string_view trim_white_space(std::string_view s);

}  // namespace tarn_shared
