// Rows of controls that wrap: the News page's tag chips and the Account
// page's community links. With forty of each in a 980-point window every
// one is laid out inside the page, clear of the others, and answers a click.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <vector>

#include "launcher/gui/pages/account_page.hpp"
#include "launcher/gui/pages/flow_rows.hpp"
#include "launcher/gui/pages/news_page.hpp"
#include "launcher/gui/pages/page_area.hpp"
#include "launcher/gui/pages/page_bodies.hpp"
#include "tests/gui/page_window_fixture.hpp"

namespace quell::gui::test {
namespace {

TEST(FlowRows, RowsWrapBeforeTheyRunOut) {
  struct Expected {
    std::size_t first, end;
    float width;
  };
  const std::vector<float> widths = {40, 50, 30, 120, 10, 20};
  const std::vector<FlowRow> rows = flow_rows(widths, 8, 100);
  // 40 + 8 + 50 fits in 100; 30 + 8 + 120 does not; 120 alone is too wide
  // but gets a row of its own.
  const Expected expected[] = {{0, 2, 98}, {2, 3, 30}, {3, 4, 120}, {4, 6, 38}};
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].first, expected[i].first) << "row " << i;
    EXPECT_EQ(rows[i].end, expected[i].end) << "row " << i;
    EXPECT_FLOAT_EQ(rows[i].width, expected[i].width) << "row " << i;
  }
  EXPECT_TRUE(flow_rows({}, 8, 100).empty());
}

// The page area of a 980 × 620 window.
constexpr ui::Vec2 kWindow{980, 620};
const ui::Rect kPage{{92, 52}, {980, 532}};
constexpr std::size_t kMany = 40;

bool inside(ui::Rect inner, ui::Rect outer) {
  return inner.left() >= outer.left() && inner.right() <= outer.right() &&
         inner.top() >= outer.top() && inner.bottom() <= outer.bottom();
}

bool overlap(ui::Rect a, ui::Rect b) {
  return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
         b.top() < a.bottom();
}

class WrappingRows : public PageWindowTest {
 protected:
  WrappingRows() : PageWindowTest(kWindow, kPage) {}
  // Every rect inside `box` and none over another.
  static void expect_laid_out(const std::vector<ui::Rect>& rects, ui::Rect box) {
    for (std::size_t i = 0; i < rects.size(); ++i) {
      EXPECT_TRUE(inside(rects[i], box)) << "control " << i << " is not inside the page";
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_FALSE(overlap(rects[i], rects[j])) << "controls " << j << " and " << i;
    }
  }
};

TEST_F(WrappingRows, FortyTagChipsAllShowAndFilter) {
  Manifest release;
  release.version = "1.0.0";
  for (std::size_t i = 0; i < kMany; ++i) {
    NewsItem n;
    n.title = fmt::format("Dispatch {}", i);
    n.body = "Text.";
    n.category = fmt::format("region_{}", i);
    release.news.push_back(n);
  }
  FrameSnapshot snapshot;
  snapshot.manifest = share_manifest(std::move(release));
  snapshot.check_done = snapshot.online = true;
  app_->page = Page::News;
  const auto draw = [&](ui::Ui& ui) {
    ui::Area root(ui, ui.screen());
    page_body(*app_, root, kPage, snapshot);
  };
  for (int i = 0; i < 3; ++i) step({0, 0}, false, draw);  // fonts baked, fade done

  const std::vector<TagChip> chips = tag_chips(tag_labels(snapshot.manifest->news));
  ASSERT_EQ(chips.size(), kMany + 1);
  const ui::Rect header{kPage.min, {kPage.right(), kPage.top() + 128}};
  const ChipPlaces places = tag_chip_places(scene_.ui().fonts(), kPage, header, chips);
  ASSERT_EQ(places.rects.size(), chips.size());
  // In view on the page without scrolling, in more than one row.
  expect_laid_out(places.rects, {{kPage.left() + 36, kPage.top()}, {kPage.right() - 36, kPage.bottom()}});
  EXPECT_GT(places.rects.back().top(), places.rects.front().top());
  EXPECT_GT(places.space_after, 36);

  // Each chip answers; "ALL" last, as it is the filter at the start.
  for (std::size_t k = 1; k <= chips.size(); ++k) {
    const std::size_t i = k % chips.size();
    click(places.rects[i].center(), draw);
    EXPECT_EQ(app_->news_filter, chips[i].value) << "chip " << chips[i].text;
  }
}

TEST_F(WrappingRows, FortyCommunityLinksAllShowAndOpen) {
  std::vector<Social> socials;
  for (std::size_t i = 0; i < kMany; ++i)
    socials.push_back({fmt::format("Town {}", i), fmt::format("ftp://quellmoor.example/town-{}", i)});
  AccountInput input{.socials = socials};
  // The page scrolled to its end, as far as its scroll area goes.
  float shift = 0, end = 0;
  const auto draw = [&](ui::Ui& ui) {
    input.now = ui.time();
    ui::Area area = ui::Area(ui, ui.screen()).child(kPage).with_clip(kPage);
    ui::Area content = area.child({{kPage.left(), kPage.top() - shift}, kPage.max});
    account_body(content, kPage, *app_, input);
    end = content.cursor().y + shift;
  };
  for (int i = 0; i < 3; ++i) step({0, 0}, false, draw);
  shift = end - kPage.bottom();
  step({0, 0}, false, draw);

  // The help row: then the layout's 6, 4 points, the closing note (40 + 6)
  // and 20 points.
  const float row_height = community_row(kPage, 0, kMany).height;
  const float help_top = end - shift - 20 - 46 - 4 - (row_height + 6);
  const CommunityRow row = community_row(kPage, help_top, kMany);
  ASSERT_EQ(row.links.size(), kMany);
  expect_laid_out(row.links, {{kPage.left() + 36, kPage.top()}, {kPage.right() - 36, kPage.bottom()}});
  EXPECT_GT(row.links.back().top(), row.links.front().top()) << "more than one row";

  for (std::size_t i = 0; i < kMany; ++i) {
    click(row.links[i].center(), draw);
    EXPECT_NE(log_.text().find(fmt::format("not opening ftp://quellmoor.example/town-{}:", i)),
              std::string::npos)
        << "link " << i;
  }
}

}  // namespace
}  // namespace quell::gui::test
