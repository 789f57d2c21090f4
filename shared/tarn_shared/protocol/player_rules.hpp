// The rules that a player's display name and e-mail address must meet, so
// that every program of the game judges them alike. Both look at the text
// trimmed of Unicode White_Space; neither changes it.
#pragma once

#include <string_view>

namespace tarn_shared::protocol {

// 1 to 12 bytes of ASCII letters, digits, spaces, '-' and '_'.
bool valid_name(std::string_view text);

// At most 80 bytes; a non-empty part before the first '@'; after it a domain
// that holds a '.', does not start with '.' and holds no other '@'; no '.' at
// the end; no white space or control character anywhere. Text that is not
// well-formed UTF-8 is refused.
bool valid_email(std::string_view text);

}  // namespace tarn_shared::protocol
