/*
 * Turns the argument strings into Options in one pass from left to right that stops at the first
 * error; when an option is repeated, the last one wins. A window size goes through
 * parse_window_size and read_float down to read_general, which gives the same reading on systems
 * with and without a floating-point from_chars. The remaining functions use the parsed result to
 * tell whether a window opens, pick the install root and build what the window is given.
 */
#include "launcher/cli.hpp"

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <string_view>

#if !defined(__cpp_lib_to_chars)
#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <string>
#if defined(__APPLE__)
#include <xlocale.h>
#endif
#endif

#include "launcher/version.hpp"
#include "tarn_shared/text.hpp"

namespace quell {
namespace {

// Names that take the next argument as their value. Except for --window-size, each also needs a
// branch in apply_value, or its value would be consumed and dropped.
constexpr std::array<std::string_view, 8> kValueOptions = {
    "--manifest", "--install-dir", "--platform", "--screenshot",
    "--page",     "--shot-state",  "--auth-url", "--window-size"};

constexpr std::array<std::string_view, 9> kActions = {
    "--headless-update", "--verify",  "--repair", "--rollback", "--print-launch",
    "--launch",          "--version", "--help",   "-h"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view arg) {
  for (auto name : names)
    if (name == arg) return true;
  return false;
}

// std::from_chars for a double in the general format. Apple's libc++ has no
// floating-point from_chars (or only on newer systems): there the text is
// read by strtod_l in the C locale, kept to the same forms (no leading white
// space; of a hexadecimal "0x..." only the "0").
std::from_chars_result read_general(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
  return std::from_chars(first, last, value, std::chars_format::general);
#else
  const std::string text(first, last);
  const std::size_t digits = !text.empty() && text.front() == '-' ? 1 : 0;
  if (text.size() > digits + 1 && text[digits] == '0' &&
      (text[digits + 1] == 'x' || text[digits + 1] == 'X')) {
    value = digits ? -0.0 : 0.0;
    // Stops just past the "0": for "0x1F" the end points at "x", so read_float finds unused text
    // and rejects the whole.
    return {first + digits + 1, std::errc{}};
  }
  // strtod_l would skip white space and accept a plus sign, which from_chars does not, so the
  // first character is checked beforehand.
  if (text.size() == digits || !(text[digits] == '.' || text[digits] == 'i' ||
                                 text[digits] == 'I' || text[digits] == 'n' ||
                                 text[digits] == 'N' || (text[digits] >= '0' && text[digits] <= '9')))
    return {first, std::errc::invalid_argument};
  // Made once and kept for the life of the process; a fixed locale keeps the decimal point a "."
  // whatever the user's settings are.
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
  errno = 0;
  char* end = nullptr;
  const double parsed = ::strtod_l(text.c_str(), &end, c_locale);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* ptr = first + (end - text.c_str());
  if (errno == ERANGE) return {ptr, std::errc::result_out_of_range};
  value = parsed;
  return {ptr, std::errc{}};
#endif
}

// Standard text-to-float reading: optional sign, fraction, exponent, and the
// words inf, infinity and nan; the whole text must be used.
std::optional<float> read_float(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A second sign is refused here because from_chars takes a minus itself, and "+-5" would
  // otherwise pass as a number.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  double value = 0;
  auto [end, ec] = read_general(text.data(), text.data() + text.size(), value);
  // The bracket test turns away the "nan(...)" form, which the number readers accept.
  if (end != text.data() + text.size() || text.find('(') != std::string_view::npos)
    return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Beyond any float: a negative exponent or a leading zero means the value
    // rounds to zero, anything else overflows to infinity.
    const auto e = text.find_first_of("eE");
    // "1e-400" has a minus after its e and becomes 0, while "1e400" becomes infinity; without an
    // exponent, a long "0.000...1" is told by its leading zero.
    const bool tiny = e != std::string_view::npos ? text.substr(e + 1).starts_with('-')
                                                  : text.starts_with('0') || text.starts_with('.');
    value = tiny ? 0.0 : HUGE_VAL;
  } else if (ec != std::errc{}) {
    return std::nullopt;
  }
  // A double too large for a float, such as 1e39, is made infinity by hand, as casting it would be
  // undefined; nan fails the comparison and is cast as it is.
  const float f = std::fabs(value) > FLT_MAX ? INFINITY : static_cast<float>(value);
  return negative ? -f : f;
}

void apply_value(Options& o, std::string_view name, const std::string& value) {
  if (name == "--manifest")
    o.manifest = value;
  else if (name == "--install-dir")
    o.install_dir = value;
  else if (name == "--platform")
    o.platform = value;
  else if (name == "--screenshot")
    o.screenshot = value;
  else if (name == "--page")
    o.page = value;
  else if (name == "--shot-state")
    o.shot_state = value;
  else if (name == "--auth-url")
    o.auth_url = value;
}

}  // namespace

Options::Options() : manifest(DEFAULT_MANIFEST_URL), platform(DEFAULT_PLATFORM) {}

bool opens_window(const std::vector<std::string>& args) {
  const auto options = parse_command_line(args);
  return options && !options->action;
}

std::expected<WindowSize, std::string> parse_window_size(const std::string& value) {
  // Splits at the first x of either case: "1280x760" gives 1280 and 760, and white space around
  // each number is trimmed.
  const auto x = value.find_first_of("xX");
  if (x == std::string::npos)
    return std::unexpected(std::string("--window-size wants WxH, e.g. 1280x760"));
  auto width = read_float(tarn_shared::trim_white_space(std::string_view(value).substr(0, x)));
  auto height = read_float(tarn_shared::trim_white_space(std::string_view(value).substr(x + 1)));
  if (!width || !height) return std::unexpected("bad --window-size " + value);
  return WindowSize{*width, *height};
}

std::expected<Options, std::string> parse_command_line(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (one_of(kValueOptions, arg)) {
      if (i + 1 >= args.size()) return std::unexpected(arg + " needs a value");
      // The next argument is taken whatever it looks like, so "--page --verify" sets the page to
      // "--verify" and names no action.
      const std::string& value = args[++i];
      // choose_install_root uses this value verbatim, so an empty one would become an empty root
      // instead of falling back to the settings.
      if (arg == "--install-dir" && value.empty())
        return std::unexpected(std::string("--install-dir can't be empty"));
      if (arg == "--window-size") {
        auto size = parse_window_size(value);
        if (!size) return std::unexpected(size.error());
        o.window_size = *size;
      } else {
        apply_value(o, arg, value);
      }
    } else if (arg == "--force") {
      o.force = true;
    } else if (arg == "--no-retry") {
      o.retries = 0;
    } else if (one_of(kActions, arg)) {
      o.action = arg;
    } else if (arg.starts_with("-psn_")) {
      // macOS has passed such a process serial number to apps opened from the Finder; it is
      // skipped rather than refused as unknown.
      continue;
    } else {
      return std::unexpected("unknown option " + arg + " (try --help)");
    }
  }
  return o;
}

std::string choose_install_root(const std::optional<std::string>& install_dir,
                                const Settings& settings) {
  if (install_dir) return *install_dir;
  auto trimmed = tarn_shared::trim_white_space(settings.install_dir);
  if (!trimmed.empty()) return std::string(trimmed);
  return data_dir().string();
}

LaunchOptions launch_options(Options o, Settings settings) {
  // Filled by position, so the order must follow the fields of LaunchOptions: two swapped
  // neighbours of the same type would still compile. The action, retries and force are left
  // behind.
  return LaunchOptions{std::move(o.manifest),    std::move(o.platform),   std::move(settings),
                       std::move(o.install_dir), std::move(o.screenshot), std::move(o.page),
                       std::move(o.shot_state),  std::move(o.auth_url),   o.window_size};
}

}  // namespace quell
