/*
 * Turns raw values into the short texts of the screens: dates, grouped numbers and a size suffix.
 * format_date cuts its input with row_text, splits it at the dashes, parses three numbers and
 * checks them against the calendar; a failure at any step falls through to the same upper-cased
 * result. size_suffix finds a package in the manifest and passes its size on to dot_separated. The
 * functions share no mutable state and can be called in any order.
 */
#include "launcher/gui/chrome/format.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "launcher/gui/toolkit/upper_case.hpp"
#include "launcher/paths.hpp"
#include "tarn_shared/text.hpp"

namespace quell::gui {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// An unsigned decimal number: one optional "+", then digits only, not
// empty, not overflowing T.
template <typename T>
std::optional<T> read_unsigned(std::string_view s) {
  // from_chars does not accept a plus, so one is dropped by hand. A lone "+" is then empty, and
  // "++7" fails the digit test.
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  T value{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // ec reports a value too large for T, such as 4294967296 for a std::uint32_t.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Gives one piece more than there are dashes, empty ones included: "2025--07" has an empty middle
// piece, which read_unsigned rejects. The pieces are views into `s`.
std::vector<std::string_view> split_dashes(std::string_view s) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const auto dash = s.find('-');
    pieces.push_back(s.substr(0, dash));
    if (dash == std::string_view::npos) return pieces;
    s.remove_prefix(dash + 1);
  }
}

bool leap_year(std::uint32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Whether the day exists in that month of that year (Gregorian calendar).
bool real_day(std::uint32_t year, std::uint64_t month, std::uint32_t day) {
  constexpr std::array<std::uint32_t, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `month` must be 1..12, as it indexes the table.
  const std::uint32_t last = month == 2 && leap_year(year) ? 29 : kDays[month - 1];
  return day >= 1 && day <= last;
}

}  // namespace

std::string_view row_text(std::string_view text, std::size_t max_chars) {
  return tarn_shared::utf8_prefix(text, max_chars);
}

std::string format_date(std::string_view text) {
  const std::string_view trimmed = tarn_shared::trim_white_space(row_text(text));
  const auto pieces = split_dashes(trimmed);
  if (pieces.size() == 3) {
    const auto year = read_unsigned<std::uint32_t>(pieces[0]);
    const auto month = read_unsigned<std::uint64_t>(pieces[1]);
    const auto day = read_unsigned<std::uint32_t>(pieces[2]);
    // The order matters: the month's range is tested before real_day uses it as an index.
    if (year && month && day && *month >= 1 && *month <= 12 && real_day(*year, *month, *day)) {
      return fmt::format("{} {} {}", *day, kMonths[*month - 1], *year);
    }
  }
  return ui::to_upper(trimmed);
}

std::string group_thousands(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Counts the digits left, this one included. For 1200000 it is 6 at i = 1 and 3 at i = 4, so
    // the commas go before those two digits.
    const std::size_t after = digits.size() - i;
    if (i > 0 && after % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string dot_separated(std::string_view text) {
  return fmt::format("  \u00b7  {}", text);
}

std::string size_suffix(const Manifest* manifest, std::string_view platform_key) {
  if (manifest == nullptr) return {};
  const auto it = manifest->platforms.find(std::string(platform_key));
  if (it == manifest->platforms.end()) return {};
  return dot_separated(human_size(it->second.size));
}

}  // namespace quell::gui
