/*
 * Pins down the UTF-8 text helpers by input and expected output: trimming, validation, decoding
 * the first character, and two ways of shortening. Three of the tests walk a table of cases and
 * put the current text in a SCOPED_TRACE, so a failing row names itself. Limits are counted in
 * characters, not bytes, and malformed bytes are accepted input for the shortening functions.
 */
#include "tarn_shared/text.hpp"

#include <gtest/gtest.h>

namespace tarn_shared {
namespace {

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_white_space(" \t\r\nname\v\f "), "name");
  EXPECT_EQ(trim_white_space("\xE3\x80\x80name\xC2\xA0"), "name");
  EXPECT_EQ(trim_white_space("\xE2\x80\x8Bname"), "\xE2\x80\x8Bname");  // zero width: not space
  EXPECT_EQ(trim_white_space("a b"), "a b");
  EXPECT_EQ(trim_white_space("   "), "");
}

TEST(Utf8, AcceptsOnlyWellFormedText) {
  struct Case {
    std::string_view text;
    bool valid;
  };
  // The last row passes its length explicitly, because a plain literal would end at the NUL and
  // test only "a".
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9", true},           // U+00E9
      {"\xE2\x82\xAC", true},       // U+20AC
      {"\xF0\x9F\x98\x80", true},   // U+1F600
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xC0\xAF", false},          // overlong '/'
      {"\xE0\x80\xAF", false},      // overlong '/'
      {"\xED\xA0\x80", false},      // surrogate
      {"\xC3", false},              // cut short
      {"\xC3\x28", false},          // bad continuation
      {"\x80", false},              // lone continuation
      {"\xFF", false},
      {std::string_view("a\0b", 3), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(valid_utf8(c.text), c.valid);
  }
  // The payload bits 0x2, 0x02 and 0x2C join to 0x20AC. The length is in bytes and leaves out the
  // '!' that follows.
  const auto euro = first_code_point("\xE2\x82\xAC!");
  ASSERT_TRUE(euro.has_value());
  EXPECT_EQ(euro->value, U'\u20AC');
  EXPECT_EQ(euro->length, 3u);
}

TEST(CutText, KeepsWholeCharactersAndEndsACutInAnEllipsis) {
  struct Case {
    std::string_view text;
    std::size_t max;
    std::string_view cut;
  };
  // The ellipsis counts towards the limit: "abcd" at 3 keeps two letters, and a limit of 1 leaves
  // room for the ellipsis alone. A limit of 0 gives nothing, not even that.
  const Case cases[] = {
      {"", 3, ""},
      {"abc", 3, "abc"},
      {"abcd", 3, "ab\u2026"},
      {"\u00e9\u00e9\u00e9\u00e9", 3, "\u00e9\u00e9\u2026"},  // two bytes each
      {"\u00e9\u00e9\u00e9", 3, "\u00e9\u00e9\u00e9"},
      {"\U0001F600\U0001F600", 1, "\u2026"},
      {"a\xFF\xFE\xFD"
       "b",
       4, "a\xFF\xFE\u2026"},  // a stray byte counts as one
      {"abc", 0, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(cut_text(c.text, c.max), c.cut);
  }
  const std::string flood(10u << 20, 'x');
  EXPECT_EQ(cut_text(flood, 200), std::string(199, 'x') + "\u2026");
}

TEST(Utf8, PrefixCutsAtACharacterBoundary) {
  struct Case {
    std::string_view text;
    std::size_t max_chars;
    std::string_view prefix;
  };
  // No ellipsis is added here, so the full limit goes to the text. The mixed row cut to 3 keeps 2
  // + 3 + 4 = 9 bytes.
  const Case cases[] = {
      {"", 3, ""},
      {"abc", 0, ""},
      {"abc", 3, "abc"},
      {"abcdef", 3, "abc"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x", 3, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x", 2, "\xC3\xA9\xE2\x82\xAC"},  // never mid-character
      {"\x80\xFF" "ab", 3, "\x80\xFF" "a"},  // a stray byte counts as one character
      {"\xE2\x82" "ab", 2, "\xE2\x82"},      // so does each byte of a cut-short one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)) + " to " + std::to_string(c.max_chars));
    EXPECT_EQ(utf8_prefix(c.text, c.max_chars), c.prefix);
  }
  const std::string huge(4'000'000, 'x');
  EXPECT_EQ(utf8_prefix(huge, 256).size(), 256u);
}

}  // namespace
}  // namespace tarn_shared
