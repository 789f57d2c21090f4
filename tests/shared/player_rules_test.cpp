/*
 * Runs the player name and email checks over tables of texts, each with the verdict it must get.
 * The rows sit in pairs around each limit, so a changed rule shows up as one named row.
 */
#include "tarn_shared/protocol/player_rules.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarn_shared::protocol {
namespace {

struct Case {
  std::string text;
  bool valid;
};

TEST(PlayerRules, Names) {
  // The limit of 12 characters applies after trimming, so twelve letters with two spaces on each
  // side still pass. Literals are split after some escapes because a hex escape would swallow a
  // following letter such as A.
  const std::vector<Case> cases = {
      {"Ada", true},
      {"  Ada  ", true},
      {"\xE3\x80\x80"
       "Ada\xC2\xA0",
       true},  // trimmed of Unicode white space
      {"Ada Byron", true},
      {"Ada  Byron", true},
      {"a-1_B-2_c", true},
      {"_-9", true},
      {"", false},
      {"    ", false},
      {"abcdefghijkl", true},
      {"abcdefghijklm", false},
      {"  abcdefghijkl  ", true},
      {"Zo\xC3\xAB", false},  // a letter outside ASCII
      {"Ada!", false},
      {"A.da", false},
      {"A\tda", false},  // only the space character counts as a space
      {"A\xC2\xA0"
       "da",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(valid_name(c.text), c.valid);
  }
}

TEST(PlayerRules, Emails) {
  const std::string local_part_of_76(76, 'a');
  // A dot is needed after the @, and the part after the @ may neither start nor end with one. The
  // length limit counts bytes: 76 + 4 = 80 passes.
  const std::vector<Case> cases = {
      {"a@b.c", true},
      {"  a@b.c \t", true},
      {"@b.c", false},
      {"a@bc", false},
      {"a@.b.c", false},
      {"a@b.c.", false},
      {"a.b@c", false},
      {"a@b@c.d", false},
      {"a@b.c@d", false},
      {"a b@c.d", false},
      {"a@b..c", true},
      {"\xC3\xA9@b.c", true},
      {"a.b.@c.d", true},
      {local_part_of_76 + "@b.c", true},    // 80 bytes
      {local_part_of_76 + "a@b.c", false},  // 81 bytes
      {"a\x07@b.c", false},
      {"a@b.c\x7F"
       "d",
       false},
      {"a@b.\xC2\x85"
       "c",
       false},  // U+0085: control and white space
      {"a@b.\xC2\x9F"
       "c",
       false},  // U+009F
      {"a@b.\xC2\xA0"
       "c",
       false},  // no-break space inside
      {"a@b.\xC2\xA1"
       "c",
       true},                // U+00A1 is neither
      {"a\xFF@b.c", false},  // not UTF-8
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(valid_email(c.text), c.valid);
  }
}

}  // namespace
}  // namespace tarn_shared::protocol
