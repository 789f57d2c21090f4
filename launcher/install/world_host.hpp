// What a world's host may be when the game is given it: the world list
// handed to the game is "id=host,id=host:m", so a host with a comma, an
// equals sign, a line break or a NUL would add or change worlds.
#pragma once

#include <string_view>

namespace quell {

// A host name (letters, digits, '-' and '_' in dot-separated labels of 1
// to 63 characters, not starting or ending with '-'; at most 253 in all,
// one final dot allowed), an IPv4 address or a bracketed IPv6 address,
// with an optional ":port" of 1 to 5 digits up to 65535. White space
// around it is trimmed first.
bool valid_world_host(std::string_view host);

}  // namespace quell
