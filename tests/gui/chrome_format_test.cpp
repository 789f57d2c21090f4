/*
 * Checks the chrome's colour arithmetic and the text it builds from tags, dates, counts and
 * package sizes. The functions are called with plain values and without a window, so the tests
 * share no state and need no order. Most of the text rules are kept as tables of input and
 * expected output, and a failing row prints its input, so a new rule is best added as a row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/chrome/palette.hpp"

namespace quell::gui {
namespace {

TEST(Colors, OpacityAndMixingRoundAsThePalettesTranslucentColoursNeedThem) {
  // The palette gives these premultiplied bytes beside its rules.
  EXPECT_EQ(Palette::accent.scaled(0.1f), (Color{23, 10, 4, 26}));
  // Each channel is multiplied and rounded on its own, alpha included: at 0.25 the green of 98
  // becomes 24.5 and then 25, and 255 becomes 63.75 and then 64.
  EXPECT_EQ(Palette::accent.scaled(0.25f), (Color{58, 25, 10, 64}));
  EXPECT_EQ(Palette::warn.scaled(0.35f), (Color{78, 59, 23, 89}));
  EXPECT_EQ(Palette::warn.scaled(0.75f), (Color{167, 126, 50, 191}));
  EXPECT_EQ(Palette::text.scaled(1.5f), Palette::text);  // the opacity is clamped
  // Halves go away from zero, both upwards and downwards.
  EXPECT_EQ(mix(rgb(31, 28, 25), rgb(44, 39, 34), 0.5f), rgb(38, 34, 30));
  EXPECT_EQ(mix(rgb(44, 39, 34), rgb(31, 28, 25), 0.5f), rgb(38, 34, 30));
  EXPECT_EQ(mix(Palette::accent, ui::TRANSPARENT, 1.0f), ui::TRANSPARENT);
  // The amount isn't limited to 1 here: the mix runs on past the second colour, and the channels
  // are clamped afterwards. Green goes from 98 to 128 and as far again to 158, while red would
  // reach 278 and stops at 255.
  EXPECT_EQ(mix(Palette::accent, Palette::hot, 2.0f), (Color{255, 158, 90, 255}));
  EXPECT_EQ(scaled_opaque(rgb(52, 46, 40), 0.5f), (Color{26, 23, 20, 128}));
}

TEST(Colors, TagsAreMatchedByteForByte) {
  // The last rows show that nothing is trimmed and no case is folded: a trailing space or small
  // letters are enough to get the muted colour.
  const std::pair<const char*, Color> cases[] = {
      {"NEW", Palette::accent},   {"UPDATE", Palette::accent},   {"FIX", Palette::good},
      {"PATCH", Palette::good},   {"HOTFIX", Palette::good},     {"LIVE", Palette::bad},
      {"EVENT", Palette::bad},    {"DEVBLOG", Palette::steel},   {"DEV BLOG", Palette::steel},
      {"MEMBERS", Palette::warn}, {"COMMUNITY", Palette::lilac}, {"Event", Palette::muted},
      {"NEW ", Palette::muted},   {"", Palette::muted},
  };
  for (const auto& [label, color] : cases) EXPECT_EQ(tag_color(label), color) << label;
}

TEST(FormatDate, ReadsYearMonthDayOrUpperCasesTheText) {
  // A date needs exactly three numbers between hyphens, each with an optional plus sign and
  // leading zeros, and a day which that month has in that year. Anything else comes back trimmed
  // and in upper case, so 2025-03-07x ends in X.
  const std::pair<const char*, const char*> cases[] = {
      {"2025-03-07", "7 MAR 2025"},
      {" \t2025-03-07\u3000\n", "7 MAR 2025"},  // Unicode white space trimmed
      {"2025-3-7", "7 MAR 2025"},
      {"+2025-03-07", "7 MAR 2025"},
      {"2025-+12-+01", "1 DEC 2025"},
      {"0-01-01", "1 JAN 0"},
      // Days that no calendar has come back as the text, not as a date.
      {"0-01-00", "0-01-00"},
      {"2025-03-99", "2025-03-99"},
      {"2025-04-31", "2025-04-31"},
      {"2025-02-29", "2025-02-29"},
      {"2024-02-29", "29 FEB 2024"},
      {"2000-02-29", "29 FEB 2000"},
      {"1900-02-29", "1900-02-29"},
      {"2025-12-31", "31 DEC 2025"},
      {"2025-0000000000000000000012-31", "31 DEC 2025"},  // the month may be long
      {"2025-13-01", "2025-13-01"},
      {"2025-00-10", "2025-00-10"},
      {"2025-03", "2025-03"},
      {"2025-03-07-1", "2025-03-07-1"},
      {"2025--07", "2025--07"},
      {"+-03-07", "+-03-07"},
      {"2025-03-07x", "2025-03-07X"},
      {"2025- 03-07", "2025- 03-07"},
      {"4294967296-01-01", "4294967296-01-01"},  // the year overflows 32 bits
      {"4294967295-01-01", "1 JAN 4294967295"},
      {"2025-99999999999999999999-01", "2025-99999999999999999999-01"},
      {"soon", "SOON"},
      {"  spring straße ", "SPRING STRASSE"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(format_date(in), out) << in;
}

TEST(GroupThousands, PutsACommaBeforeEveryThirdDigitFromTheRight) {
  // 100000 has a digit count divisible by three and must not start with a comma.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {1234, "1,234"},
      {100000, "100,000"},
      {1200000, "1,200,000"},
      {std::numeric_limits<std::uint32_t>::max(), "4,294,967,295"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(group_thousands(n), text) << n;
}

TEST(SizeSuffix, NamesThePackageSizeOfThePlatformOnly) {
  Manifest manifest;
  manifest.platforms["macos-universal"] = {"https://x/p.zip", std::string(64, 'a'), 412'000'000};
  manifest.platforms["empty"] = {"https://x/e.zip", std::string(64, 'b'), 0};
  // Units are decimal: 412,000,000 bytes give 412.0 MB, not 392.9. A size of zero is still named,
  // whereas a missing platform or manifest gives no text at all, separator included.
  EXPECT_EQ(size_suffix(&manifest, "macos-universal"), "  \u00b7  412.0 MB");
  EXPECT_EQ(size_suffix(&manifest, "empty"), "  \u00b7  0 B");
  EXPECT_EQ(size_suffix(&manifest, "windows"), "");
  EXPECT_EQ(size_suffix(nullptr, "macos-universal"), "");
}

}  // namespace
}  // namespace quell::gui
