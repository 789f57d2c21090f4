// The News, Home and Account pages with releases that list a million of
// something (made here, in memory): a million empty news items, a million
// news items of distinct categories (a million tag chips), 100,000
// community links. Each page draws; an item far down its list can be
// scrolled to and clicked and does what it should; a frame paints about as
// many vertices as the same view of a short list does; and what the page
// derives from the list is worked out once, not on every frame.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "launcher/gui/pages/account_page.hpp"
#include "launcher/gui/pages/news_list.hpp"
#include "launcher/gui/toolkit/scroll_area.hpp"
#include "tests/gui/page_window_fixture.hpp"

namespace quell::gui::test {
namespace {

constexpr ui::Vec2 kWindow{1280, 760};
const ui::Rect kPage{{92, 52}, {1280, 672}};  // the page area of that window
// Where a far item is brought to: this far below the page's top.
constexpr float kAt = 200;

Manifest empty_news(std::size_t count) {
  Manifest m;
  m.version = "1.0.0";
  m.news.resize(count);
  return m;
}

// Categories "c{first}", "c{first + 1}"...
Manifest distinct_categories(std::size_t count, std::size_t first = 0) {
  Manifest m = empty_news(count);
  for (std::size_t i = 0; i < count; ++i) m.news[i].category = fmt::format("c{}", first + i);
  return m;
}

Manifest community_links(std::size_t count) {
  Manifest m;
  m.version = "1.0.0";
  m.socials.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    m.socials.push_back(
        {i % 7 ? "Town" : "Discord", fmt::format("ftp://quellmoor.example/town-{}", i)});
  return m;
}

// The vertices of a view of a long list against those of the same view of a
// short one: about as many (a long list paints no more, and still paints).
void expect_as_many(int long_list, int short_list) {
  EXPECT_GT(short_list, 1000) << "the short list's view paints something";
  EXPECT_LE(long_list, short_list + short_list / 4) << short_list << " for the short list";
  EXPECT_GE(long_list, short_list - short_list / 4) << short_list << " for the short list";
}

class LongPageLists : public PageWindowTest {
 protected:
  LongPageLists() : PageWindowTest(kWindow, kPage) {}
  void SetUp() override {
    PageWindowTest::SetUp();
    app_->sign_in.reset();
    snapshot_.check_done = snapshot_.online = true;
  }

  void show(Page page, Manifest manifest) {
    app_->page = page;
    snapshot_.manifest = share_manifest(std::move(manifest));
    for (int i = 0; i < 3; ++i) step({1000, 700}, false);  // fonts baked, fade done
  }
  ui::ScrollState& scroll(std::string_view page) {
    return scene_.ui().memory<ui::ScrollState>(ui::make_id("page-scroll", page));
  }
  // The page scrolled by `offset` points, settled.
  void scroll_to(std::string_view page, float offset) {
    scroll(page).offset = offset;
    step({1000, 700}, false);
    step({1000, 700}, false);
  }
  // The vertices of a frame once the pictures in view are in.
  int settled_frame() {
    for (int i = 0; i < 500 && any_image_loading(app_->images); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      step({1000, 700}, false);
    }
    EXPECT_FALSE(any_image_loading(app_->images));
    step({1000, 700}, false);
    return step({1000, 700}, false);
  }
};

// --- News: a million empty items --------------------------------------

// The News grid of a 1188-point page: the 128-point header, the 300-point
// banner row and rows of 268 with the layout's 6 between; three cards a row,
// each 6 below its row's top.
constexpr float kGridTop = 128 + 6 + 300 + 6;
constexpr float kRowPitch = 268 + 6;
constexpr float kCardWidth = (1188 - 72 - 2 * 18) / 3.0f;

// The middle of card `column` of the grid row whose top is at `top`.
ui::Vec2 card_centre(float top, int column) {
  return {kPage.left() + 36 + column * (kCardWidth + 18) + kCardWidth / 2, top + 6 + 125};
}

TEST_F(LongPageLists, NewsScrollsToACardInTheMiddleOfAMillionAndOpensIt) {
  constexpr std::size_t kItems = 1'000'000;
  show(Page::News, empty_news(kItems));
  const float height = scroll("news").content_height;
  // Every row has its room: the banner's entry, then the rest three a row.
  EXPECT_NEAR(height, kGridTop + ((kItems - 1) / 3 - 1) * kRowPitch + 268, 64);

  const std::size_t row = (kItems - 1) / 3 / 2;
  scroll_to("news", kGridTop + static_cast<float>(row) * kRowPitch - kAt);
  click(card_centre(kPage.top() + kAt, 2));
  EXPECT_EQ(app_->open_article, 1 + 3 * row + 2) << "the card's own entry, by its index";
  EXPECT_EQ(app_->page, Page::News);
}

TEST_F(LongPageLists, NewsPaintsAsMuchForAMillionAsForAFewAndKeepsWhatItDerived) {
  // A grid row in the middle of the list 200 below the page's top.
  const auto middle_view = [&](std::size_t items) {
    show(Page::News, empty_news(items));
    scroll_to("news", kGridTop + static_cast<float>((items - 1) / 3 / 2) * kRowPitch - kAt);
    return settled_frame();
  };
  const int few = middle_view(60);
  const int million = middle_view(1'000'000);
  expect_as_many(million, few);

  // The next frames reuse the list's tags and shown entries.
  const std::size_t* shown = app_->news_list.shown.data();
  const std::uint32_t* tags = app_->news_list.tags.of_item.data();
  step({1000, 700}, false);
  EXPECT_EQ(app_->news_list.shown.data(), shown);
  EXPECT_EQ(app_->news_list.tags.of_item.data(), tags);
  EXPECT_EQ(app_->news_list.shown.size(), 1'000'000u);
}

// --- News: a million categories, a million chips ------------------------

// The chip row that holds chip `chip`.
std::size_t row_of_chip(const ChipFlow& flow, std::size_t chip) {
  const auto it = std::ranges::upper_bound(flow.rows, chip, {}, &FlowRow::first);
  return static_cast<std::size_t>(it - flow.rows.begin()) - 1;
}

// Chip `chip` on the page scrolled by `offset`.
ui::Rect chip_rect(const NewsListCache& list, std::size_t chip, float offset) {
  const ui::Rect header{{kPage.left(), kPage.top() - offset},
                        {kPage.right(), kPage.top() - offset + 128}};
  const std::size_t row = row_of_chip(list.flow, chip);
  ui::Rect found;
  place_chips(list.flow, list.chip_widths, kPage, header, row, row + 1,
              [&](std::size_t i, ui::Rect r) {
                if (i == chip) found = r;
              });
  return found;
}

TEST_F(LongPageLists, AChipFarDownAMillionFiltersAndItsEntryOpensFromTheBanner) {
  // The middle chip row 200 below the page's top: the same view of 1,000
  // chips and of a million paints about as much (chip texts of one length
  // in view: "C900000" to "C900999", and around "C500000").
  const auto middle_view = [&](std::size_t items, std::size_t first) {
    show(Page::News, distinct_categories(items, first));
    const std::size_t rows = app_->news_list.flow.rows.size();
    scroll_to("news", 128 - 8 + static_cast<float>(rows / 2) * (kChipHeight + kChipGap) - kAt);
    return settled_frame();
  };
  const int few = middle_view(1000, 900'000);
  constexpr std::size_t kItems = 1'000'000;
  expect_as_many(middle_view(kItems, 0), few);

  const NewsListCache& list = app_->news_list;
  ASSERT_EQ(list.chip_widths.size(), kItems + 1) << "ALL and one chip per category";
  ASSERT_FALSE(list.flow.in_header);
  const float* widths = list.chip_widths.data();

  // Chip 700,001 ("C700000"): its row brought to 200 below the page's top.
  constexpr std::size_t kChip = 700'001;
  const std::size_t row = row_of_chip(list.flow, kChip);
  scroll_to("news", 128 - 8 + static_cast<float>(row) * (kChipHeight + kChipGap) - kAt);
  const ui::Rect chip = chip_rect(list, kChip, scroll("news").offset);
  ASSERT_GT(chip.width(), 26);
  click(chip.center());
  EXPECT_EQ(app_->news_filter, std::optional<std::string>("C700000"));
  step({1000, 700}, false);
  EXPECT_EQ(app_->news_list.shown, std::vector<std::size_t>{700'000});
  EXPECT_EQ(app_->news_list.chip_widths.data(), widths) << "the chips were measured once";

  // Its one entry is the featured banner, at the very end, after the chips.
  scroll_to("news", scroll("news").content_height);
  click({kPage.left() + 300, kPage.bottom() - 150});
  EXPECT_EQ(app_->open_article, 700'000u);

  // "ALL", back at the top, shows everything again.
  app_->open_article.reset();
  scroll_to("news", 0);
  click(chip_rect(app_->news_list, 0, 0).center());
  EXPECT_EQ(app_->news_filter, std::nullopt);
}

// --- Home with a million empty items ------------------------------------

TEST_F(LongPageLists, HomeWithAMillionItemsOpensItsLatestCard) {
  const auto home_view = [&](std::size_t items) {
    show(Page::Home, empty_news(items));
    return settled_frame();
  };
  const int few = home_view(10);
  expect_as_many(home_view(1'000'000), few);
  // On a 620-point page the 338-point banner, the section header and the
  // row of cards: the second card is entry 2 (entry 0 is in the panel).
  click({kPage.left() + 36 + 360 + 18 + 180, 452 + 107});
  EXPECT_EQ(app_->open_article, 2u);
}

// --- Account with 100,000 community links -------------------------------

TEST_F(LongPageLists, AccountScrollsToALinkFarDownAndOpensIt) {
  constexpr std::size_t kLinks = 100'000;
  const auto link_at = [&](std::size_t link, std::size_t count) {
    // The help row ends 50 points above the content's end (the layout's 6
    // and 4, the closing note's 40).
    const CommunityGrid grid = community_grid(kPage, count);
    const float content = scroll("account").content_height;
    const float row_top = content - 50 - grid.height;  // from the content's top
    const float link_top = row_top + 4 + static_cast<float>(link / grid.per_row) * 50;
    scroll_to("account", link_top - kAt);
    const float top = kPage.top() - scroll("account").offset;
    return community_link(grid, top + row_top, link);
  };
  show(Page::Account, community_links(1000));
  link_at(500, 1000);
  const int few = settled_frame();
  show(Page::Account, community_links(kLinks));
  const ui::Rect far_link = link_at(77'777, kLinks);
  const int many = settled_frame();
  expect_as_many(many, few);
  EXPECT_NEAR(far_link.top(), kPage.top() + kAt, 1) << "scrolled that far";

  click(far_link.center());
  EXPECT_NE(log_.text().find("not opening ftp://quellmoor.example/town-77777:"), std::string::npos)
      << "link 77,777 opens its own address";
}

}  // namespace
}  // namespace quell::gui::test
