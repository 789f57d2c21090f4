// How a world's host text from the manifest is read, one rule for the ping
// of its status and for the world list handed to the game: white space
// (Unicode's) trimmed, then an optional port after the last ':'. The world
// list is "id=host,id=host:m", so a host with a comma, an equals sign, a
// line break or a NUL would add or change worlds: such a world is neither
// pinged nor listed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quell {

// The port of a world whose host names no valid port.
inline constexpr std::uint16_t DEFAULT_WORLD_PORT = 43594;

// A port as the host text may end in: decimal digits with an optional
// leading '+', 0 to 65535; '-' never, and a lone '+' is no port.
std::optional<std::uint16_t> parse_world_port(std::string_view text);

// The host without white space around it (Unicode White_Space).
std::string_view trimmed_world_host(std::string_view host);

// The address text to resolve: the trimmed host, unchanged when the text
// after its last ':' is a valid port, else with ":43594" appended.
std::string world_address(std::string_view host);

// True when the trimmed host, less the port that world_address reads at
// its end, is a host name (letters, digits, '-' and '_' in dot-separated
// labels of 1 to 63 characters, not starting or ending with '-'; at most
// 253 in all, one final dot allowed), an IPv4 address or a bracketed IPv6
// address.
bool valid_world_host(std::string_view host);

}  // namespace quell
