// Rows of one height of which only those near the view are drawn: which
// rows count as in view, and that the rows drawn and the room the others
// take end exactly where allocating every row would, also a million rows
// down.
#include "launcher/gui/toolkit/equal_rows.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tests/gui/scene.hpp"

namespace quell::gui::test {
namespace {

using ui::RowRange;

// One list position and the rows expected for it. top is where row 0 starts and may be far above
// the view; expected is half open, so {1, 4} means rows 1, 2 and 3.
struct ViewCase {
  const char* name;
  // A double, because the longest list starts near -1.06e11, where neighbouring floats are 8192
  // apart, many times the height of a row.
  double top;
  std::size_t count;
  float margin;
  RowRange expected;
};

// Rows 100 tall, 106 apart, seen through a view from 0 to 300.
const ViewCase kViewCases[] = {
    {"list_from_the_top", 0, 1000, 0, {0, 3}},
    {"the_last_row_reaching_the_view_counts", -106, 1000, 0, {1, 4}},
    {"a_row_ending_just_above_the_view", -100.5, 1000, 0, {1, 4}},
    {"a_row_ending_on_the_view_top", -100, 1000, 0, {0, 4}},
    {"the_margin_reaches_further_each_way", -1060, 1000, 40, {9, 14}},
    {"short_list_wholly_in_view", 10, 2, 0, {0, 2}},
    {"list_below_the_view", 301, 10, 0, {0, 0}},
    {"list_above_the_view", -5000, 10, 0, {0, 0}},
    {"no_rows", 0, 0, 0, {0, 0}},
    {"a_million_rows_down", -106.0 * 1'000'000, 2'000'000, 0, {1'000'000, 1'000'003}},
    {"the_last_rows_of_a_list_too_long_for_float_positions", -106.0 * 999'999'998, 1'000'000'000,
     0, {999'999'998, 1'000'000'000}},
    {"no_position", std::numeric_limits<double>::quiet_NaN(), 5, 0, {0, 0}},
};

class RowsInView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(RowsInView, AreTheRowsThatReachTheView) {
  const ViewCase& c = GetParam();
  // A row counts if it touches the view widened by the margin at both ends. With top -1060 and
  // margin 40, row 9 spans -106 to -6 and row 13 starts at 318, within 340, so both count; row 8
  // ends at -112 and row 14 starts at 424, so neither does.
  EXPECT_EQ(ui::rows_in_view(c.top, 100, 106, c.count, 0, 300, c.margin), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RowsInView, ::testing::ValuesIn(kViewCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EqualRows, DrawOnlyTheRowsInViewWhereAllocatingEachWouldPutThem) {
  Scene scene({400, 300});
  ASSERT_TRUE(scene);
  for (const float shift : {0.0f, 5000.0f, 1e6f}) {
    SCOPED_TRACE(shift);
    const ui::Rect view{{0, 50}, {400, 250}};
    std::vector<std::pair<std::size_t, ui::Rect>> drawn;
    std::vector<ui::Rect> every;
    ui::Vec2 end_each, end_rows;
    ui::Rect used_each, used_rows;
    RowRange range;
    scene.frame([&](ui::Ui& ui) {
      const ui::Rect content{{0, 50 - shift}, {400, 50 - shift + 1e7f}};
      ui::Area each = ui::Area(ui, ui.screen()).child(view).child(content);
      // Both areas first take a block of 30, so the rows begin below something already placed and
      // equal_rows has to start from the cursor, not from the top of the area.
      each.allocate({400, 30});
      for (int i = 0; i < 20'000; ++i) every.push_back(each.allocate({400, 60}));
      end_each = each.cursor();
      used_each = each.used();

      ui::Area rows = ui::Area(ui, ui.screen()).child(view).child(content);
      rows.allocate({400, 30});
      range = ui::equal_rows(rows, {400, 60}, 20'000, 10,
                             [&](std::size_t i, ui::Rect r) { drawn.emplace_back(i, r); });
      end_rows = rows.cursor();
      used_rows = rows.used();
    });
    ASSERT_FALSE(drawn.empty());
    EXPECT_LE(drawn.size(), 5u) << "200 points of view: four rows of 66 and the margins";
    EXPECT_EQ(drawn.size(), range.size());
    for (const auto& [i, r] : drawn) {
      // The content starts up to a million points above the view, where floats are about 0.06
      // apart, hence the looser limit for the largest shift.
      EXPECT_NEAR(r.top(), every[i].top(), shift > 1e5f ? 0.5f : 0.01f) << "row " << i;
      EXPECT_FLOAT_EQ(r.height(), 60);
      EXPECT_TRUE(r.bottom() + 10 >= view.top() && r.top() - 10 <= view.bottom()) << "row " << i;
    }
    // What follows the list, and the scroll length, depend on these ends, so the rows left out
    // must still take their room.
    EXPECT_FLOAT_EQ(end_rows.y, end_each.y);
    EXPECT_FLOAT_EQ(used_rows.bottom(), used_each.bottom());
  }
}

}  // namespace
}  // namespace quell::gui::test
