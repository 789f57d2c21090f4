/*
 * Both decisions work on text passed in and read neither files nor the environment, so they give
 * the same answer on any system.
 */
#include "launcher/platform/memory.hpp"

#include <algorithm>

namespace quell::platform {
namespace {

constexpr std::string_view HUGE_PAGES_SETTING = "glibc.malloc.hugetlb";

}  // namespace

bool huge_pages_only_when_asked(std::string_view mode) {
  return mode.find("[madvise]") != std::string_view::npos;
}

std::optional<std::string> tunables_with_huge_pages(std::optional<std::string_view> tunables) {
  const std::string asked = std::string(HUGE_PAGES_SETTING) + "=1";
  if (!tunables || tunables->empty()) return asked;
  // Settings are "name=value" items separated by colons.
  std::string_view rest = *tunables;
  while (!rest.empty()) {
    const std::string_view item = rest.substr(0, rest.find(':'));
    // The whole name must match, and any value counts, so "glibc.malloc.hugetlb=0" is left as it
    // is.
    if (item.substr(0, item.find('=')) == HUGE_PAGES_SETTING) return std::nullopt;
    // Skips the item and its colon; the last item has no colon, hence the bound.
    rest.remove_prefix(std::min(rest.size(), item.size() + 1));
  }
  return std::string(*tunables) + ":" + asked;
}

}  // namespace quell::platform
