// Texts the screens show: dates, grouped numbers, the package-size suffix.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/manifest.hpp"

namespace quell::gui {

// "2025-03-07" -> "7 MAR 2025"; anything that is not such a date, also one
// that names no real day ("2025-02-30", "2025-03-99"), comes back trimmed
// and upper-cased.
std::string format_date(std::string_view text);
// 1200000 -> "1,200,000".
std::string group_thousands(std::uint64_t n);
// "  ·  {text}": how the screens append a detail to a line.
std::string dot_separated(std::string_view text);
// "  ·  412 MB" for the package of `platform_key`, or "" when the manifest
// is absent or has no such package.
std::string size_suffix(const Manifest* manifest, std::string_view platform_key);

}  // namespace quell::gui
