// Texts the screens show: dates, grouped numbers, the package-size suffix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/manifest.hpp"

namespace quell::gui {

// The most characters of a text from outside (a version, a name, a title, a
// date, a place) that a one-row place of the screens makes anything of: the
// rest is cut before the text is formatted, upper-cased or laid out, so an
// overlong one costs no more than what a row can show.
inline constexpr std::size_t kRowTextChars = 256;
// `text` cut to `max_chars` characters at a character boundary.
std::string_view row_text(std::string_view text, std::size_t max_chars = kRowTextChars);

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
