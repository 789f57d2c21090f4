#include "launcher/install/world_host.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <string>

#include "tarn_shared/text.hpp"

namespace quell {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool valid_port(std::string_view text) {
  if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), is_digit))
    return false;
  return std::stoul(std::string(text)) <= 65535;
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
    if (!valid_label(name.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    name.remove_prefix(dot + 1);
  }
}

bool valid_address(std::string_view text, int family) {
  if (text.find('\0') != std::string_view::npos) return false;
  in6_addr buffer{};
  return ::inet_pton(family, std::string(text).c_str(), &buffer) == 1;
}

}  // namespace

bool valid_world_host(std::string_view host) {
  host = tarn_shared::trim_ascii_space(host);
  if (host.starts_with('[')) {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && !(rest.starts_with(':') && valid_port(rest.substr(1)))) return false;
    return valid_address(host.substr(1, close - 1), AF_INET6);
  }
  if (const auto colon = host.find(':'); colon != std::string_view::npos) {
    if (!valid_port(host.substr(colon + 1))) return false;
    host = host.substr(0, colon);
  }
  return valid_address(host, AF_INET) || valid_host_name(host);
}

}  // namespace quell
