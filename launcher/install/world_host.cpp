/*
 * Splits a world's host text into name and port, and checks the name. Both the address builder and
 * the validity check cut the port through the same helper, so they agree on where the name ends.
 * The address builder doesn't validate, so a caller needs the validity check as well.
 */
#include "launcher/install/world_host.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "tarn_shared/text.hpp"

namespace quell {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool label_character(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

bool valid_label(std::string_view label) {
  return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
         std::all_of(label.begin(), label.end(), label_character);
}

bool valid_host_name(std::string_view name) {
  if (name.ends_with('.')) name.remove_suffix(1);
  if (name.empty() || name.size() > 253) return false;
  for (;;) {
    const auto dot = name.find('.');
    // With no dot left, substr takes the rest as the last label; an empty label, as in "a..b",
    // fails.
    if (!valid_label(name.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    name.remove_prefix(dot + 1);
  }
}

bool valid_address(std::string_view text, int family) {
  // inet_pton stops at a NUL, so text after one would go unchecked.
  if (text.find('\0') != std::string_view::npos) return false;
  in6_addr buffer{};
  return ::inet_pton(family, std::string(text).c_str(), &buffer) == 1;
}

// The trimmed host less a valid port after its last ':'.
std::string_view host_part(std::string_view host) {
  // "[::1]" stays whole, since "1]" is no port, while a bare "::1" loses its "1" and is then
  // refused as a name.
  const std::string_view trimmed = trimmed_world_host(host);
  const auto colon = trimmed.rfind(':');
  if (colon != trimmed.npos && parse_world_port(trimmed.substr(colon + 1)))
    return trimmed.substr(0, colon);
  return trimmed;
}

}  // namespace

std::optional<std::uint16_t> parse_world_port(std::string_view text) {
  // from_chars takes no '+', so one is removed here; a second fails the digit test.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::string_view trimmed_world_host(std::string_view host) {
  return tarn_shared::trim_white_space(host);
}

std::string world_address(std::string_view host) {
  const std::string_view trimmed = trimmed_world_host(host);
  // A shorter host part means a port was cut off, so the text already carries one.
  if (host_part(trimmed).size() < trimmed.size()) return std::string(trimmed);
  return fmt::format("{}:{}", trimmed, DEFAULT_WORLD_PORT);
}

bool valid_world_host(std::string_view host) {
  const std::string_view name = host_part(host);
  // The size test keeps a lone bracket from counting as both ends.
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
    return valid_address(name.substr(1, name.size() - 2), AF_INET6);
  return valid_address(name, AF_INET) || valid_host_name(name);
}

}  // namespace quell
