/*
 * Checks how JSON text is turned into C++ structs and how the errors read when it can't be. Two
 * small structs list their fields through RecordTraits, and read_document uses those lists to fill
 * a Holder, which nests Points in a vector and a map. One table pins the exact error for values
 * that don't fit; the other tests cover syntax errors from parse, the nesting limit, repeated keys
 * and the prefixes put before errors.
 */
#include "launcher/json_record.hpp"

#include <gtest/gtest.h>

namespace quell::json {

struct Point {
  std::uint16_t x = 0;
  std::string label;
  std::optional<std::string> note;
  bool flag = false;
};

// Has to be declared before the first use that would instantiate the traits for Point, so it
// stands ahead of the tests.
template <>
struct RecordTraits<Point> {
  // Shows up in messages, as in "expected struct Point".
  static constexpr std::string_view name = "Point";
  static std::vector<Field<Point>> fields() {
    // The order matters, because a Point may also be written as an array matched by position:
    // [1,"a",null,true] fills x, label, note and flag. The last two may be left out, so [1,"a"]
    // reads, but [1] lacks the required label. The 4 in that error counts all the fields, not just
    // the required ones.
    return {required("x", &Point::x), required("label", &Point::label), field("note", &Point::note),
            field("flag", &Point::flag)};
  }
};

struct Holder {
  std::vector<Point> points;
  std::map<std::string, Point> named;
  // The table tries both edges of the range: -2147483648 reads, and 2147483648, one past the
  // largest value, is refused.
  std::int32_t offset = 0;
};

template <>
struct RecordTraits<Holder> {
  static constexpr std::string_view name = "Holder";
  static std::vector<Field<Holder>> fields() {
    return {field("points", &Holder::points), field("named", &Holder::named),
            field("offset", &Holder::offset)};
  }
};

namespace {

struct Case {
  const char* text;
  Duplicates mode;
  const char* error;  // nullptr: reads fine
};

class RecordErrors : public ::testing::TestWithParam<Case> {};

TEST_P(RecordErrors, DescribesTheFirstBadValue) {
  const Case& c = GetParam();
  auto r = read_document<Holder>(c.text, c.mode);
  // A good case only has to read without error here; JsonRead below checks that values land in
  // their fields.
  if (!c.error) {
    EXPECT_TRUE(r.has_value()) << r.error();
  } else {
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
  }
}

// Under Fail a repeated known key is an error, though an unknown one may repeat. Under LastWins,
// values are checked in key order: with points and named both 5, named is reported first although
// points comes first in the text. Likewise the "a" entry's bad x is reported before the missing
// label of "b".
constexpr auto F = Duplicates::Fail;
constexpr auto L = Duplicates::LastWins;

// Numbers aren't converted: 1e2 is a whole number but counts as floating point, and "5" stays a
// string. Null suits only the optional note, not label or points. A Holder can be an array too, so
// [[], {}, 1] gives no points, no named entries and an offset of 1.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordErrors,
    ::testing::Values(
        Case{R"({"points":[{"x":1,"label":"a"}]})", F, nullptr},
        Case{R"({"points":[[1,"a"]]})", F, nullptr},
        Case{R"({"points":[[1,"a",null,true]]})", F, nullptr},
        Case{R"({"points":[[1]]})", F, "invalid length 1, expected struct Point with 4 elements"},
        Case{R"({"points":[[1,"a",null,true,5]]})", F,
             "invalid length 5, expected fewer elements in array"},
        Case{R"({"points":[{"label":"a"}]})", F, "missing field `x`"},
        Case{R"({"points":[{"x":"5","label":"a"}]})", F,
             "invalid type: string \"5\", expected u16"},
        Case{R"({"points":[{"x":65536,"label":"a"}]})", F,
             "invalid value: integer `65536`, expected u16"},
        Case{R"({"points":[{"x":-1,"label":"a"}]})", F,
             "invalid value: integer `-1`, expected u16"},
        Case{R"({"points":[{"x":1.5,"label":"a"}]})", F,
             "invalid type: floating point `1.5`, expected u16"},
        Case{R"({"points":[{"x":1e2,"label":"a"}]})", F,
             "invalid type: floating point `100.0`, expected u16"},
        Case{R"({"points":[{"x":1,"label":5}]})", F,
             "invalid type: integer `5`, expected a string"},
        Case{R"({"points":[{"x":1,"label":null}]})", F, "invalid type: null, expected a string"},
        Case{R"({"points":[{"x":1,"label":"a","note":null}]})", F, nullptr},
        Case{R"({"points":[{"x":1,"label":"a","note":true}]})", F,
             "invalid type: boolean `true`, expected a string"},
        Case{R"({"points":[{"x":1,"label":"a","flag":"yes"}]})", F,
             "invalid type: string \"yes\", expected a boolean"},
        Case{R"({"points":null})", F, "invalid type: null, expected a sequence"},
        Case{R"({"points":[5]})", F, "invalid type: integer `5`, expected struct Point"},
        Case{R"({"named":[]})", F, "invalid type: sequence, expected a map"},
        Case{R"([[], {}, 1])", F, nullptr},
        Case{R"("x")", F, "invalid type: string \"x\", expected struct Holder"},
        Case{R"({"offset":-2147483648})", F, nullptr},
        Case{R"({"offset":2147483648})", F, "invalid value: integer `2147483648`, expected i32"},
        Case{R"({"offset":1,"offset":2})", F, "duplicate field `offset`"},
        Case{R"({"offset":1,"offset":2})", L, nullptr},
        Case{R"({"unknown":1,"unknown":{"deep":[1,2]}})", F, nullptr},
        // Document order decides under Fail, key order under LastWins.
        Case{R"({"points":5,"named":5})", F, "invalid type: integer `5`, expected a sequence"},
        Case{R"({"points":5,"named":5})", L, "invalid type: integer `5`, expected a map"},
        Case{R"({"points":[{"x":1}],"offset":"o"})", L, "invalid type: string \"o\", expected i32"},
        Case{R"({"named":{"b":{"x":1},"a":{"x":"bad","label":"y"}}})", L,
             "invalid type: string \"bad\", expected u16"}));

TEST(JsonParse, SyntaxErrorsNameTheirPlace) {
  for (const char* text :
       {"", "{", "{\"a\":1} x", "[1,]", "{\"a\" 1}", "\"\xff\"", "\xEF\xBB\xBF{}"}) {
    auto r = parse(text);
    ASSERT_FALSE(r.has_value()) << text;
    EXPECT_NE(r.error().find("line"), std::string::npos) << r.error();
    // nlohmann/json opens its own messages this way; that opening must not reach the reader of the
    // error.
    EXPECT_FALSE(r.error().starts_with("[json.exception")) << r.error();
  }
}

// The reader quotes the token it failed in; the quote stays short and fit
// for one line of text, whatever the document holds.
TEST(JsonParse, SyntaxErrorsQuoteLittleAndOnlyPrintableText) {
  struct Case {
    std::string text;
    std::string quote;  // how the error ends
  };
  // A long token keeps only its last 40 bytes, after three dots. In the last case those are 33 x's
  // and 7 bytes of é, which takes two bytes each: three whole letters and half of a fourth. The
  // half is dropped, so 39 bytes remain and no character is split. Bytes that aren't valid UTF-8
  // and control characters are spelled out.
  const Case cases[] = {
      {"{\"a\":\"" + std::string(5000, 'x'), "last read: '..." + std::string(40, 'x') + "'"},
      {"[" + std::string(5000, '9'), "number overflow parsing '..." + std::string(40, '9') + "'"},
      {"[\"ab\xff\"]", "last read: '\"ab\\x{ff}'"},
      {"\x7f", "last read: '\\u{7f}'"},
      {"{\"a\":\"" + std::string(100, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9" + std::string(33, 'x'),
       "last read: '...\xc3\xa9\xc3\xa9\xc3\xa9" + std::string(33, 'x') + "'"},
  };
  for (const auto& c : cases) {
    auto r = parse(c.text);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().ends_with(c.quote)) << r.error();
    EXPECT_LT(r.error().size(), 200u) << r.error();
  }
}

TEST(JsonParse, DeepNestingIsRefusedNotOverflowed) {
  // The arrays are never closed, so the depth has to be noticed on the way in; reaching the end of
  // the text would give a different error.
  std::string deep(100000, '[');
  auto r = parse(deep);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("recursion limit"), std::string::npos);
  EXPECT_TRUE(parse(std::string(100, '[') + std::string(100, ']')).has_value());
}

TEST(JsonRead, LastDuplicateWinsAndValuesLand) {
  auto r = read_document<Holder>(
      R"({"named":{"k":{"x":1,"label":"first"},"k":{"x":2,"label":"second","note":"n"}},"offset":-7})",
      Duplicates::LastWins);
  ASSERT_TRUE(r.has_value()) << r.error();
  // Stops the test if the map is empty, since the [] lookups below would quietly add a default
  // Point.
  ASSERT_EQ(r->named.size(), 1u);
  EXPECT_EQ(r->named["k"].x, 2);
  EXPECT_EQ(r->named["k"].label, "second");
  EXPECT_EQ(r->named["k"].note, "n");
  EXPECT_EQ(r->offset, -7);
}

// The first prefix goes with text that isn't JSON, the second with sound JSON whose value doesn't
// fit its field.
TEST(JsonRead, PrefixesTellSyntaxFromFieldErrors) {
  auto syntax = read_document<Holder>("{", Duplicates::Fail, "bad json: ", "bad field: ");
  ASSERT_FALSE(syntax);
  EXPECT_TRUE(syntax.error().starts_with("bad json: "));
  auto field =
      read_document<Holder>("{\"offset\":true}", Duplicates::Fail, "bad json: ", "bad field: ");
  ASSERT_FALSE(field);
  EXPECT_EQ(field.error(), "bad field: invalid type: boolean `true`, expected i32");
}

}  // namespace
}  // namespace quell::json
