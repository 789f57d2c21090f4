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

}  // namespace
}  // namespace tarn_shared
