// The news pages in a hidden window: opening an entry from its banner and
// closing it again, an entry that only links elsewhere leaving the window
// alone, and a long list asking only for the pictures in view.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "launcher/gui/toolkit/scroll_area.hpp"
#include "tests/gui/page_window_fixture.hpp"

namespace quell::gui::test {
namespace {

constexpr ui::Rect kPage{{92, 52}, {1280, 672}};  // the page area of a 1280 × 760 window

NewsItem entry(std::string title, std::string body, std::optional<std::string> url = {}) {
  NewsItem n;
  n.title = std::move(title);
  n.body = std::move(body);
  n.url = std::move(url);
  n.category = "event";
  n.date = "2026-12-12";
  return n;
}

class NewsPages : public PageWindowTest {
 protected:
  NewsPages() : PageWindowTest({1280, 760}, kPage) {}
  void SetUp() override {
    PageWindowTest::SetUp();
    app_->page = Page::News;
    manifest_.version = "1.0.0";
    snapshot_.check_done = snapshot_.online = true;
  }
  std::vector<NewsItem>& news() { return manifest_.news; }

  void draw_page(ui::Ui& ui) override {
    // What the test changed since the last frame comes as a new manifest.
    if (!snapshot_.manifest || *snapshot_.manifest != manifest_)
      snapshot_.manifest = share_manifest(manifest_);
    PageWindowTest::draw_page(ui);
  }

  Manifest manifest_;
};

// The featured banner of a 1188-point page: below the 128-point header and
// the layout's 6-point gap.
constexpr ui::Vec2 kBanner{400, 52 + 134 + 150};
constexpr ui::Vec2 kBackToNews{92 + 36 + 75, 52 + 22 + 18};

TEST_F(NewsPages, TheBannerOpensTheArticleAndBackToNewsClosesIt) {
  news() = {entry("Fair", "The fair is back.\r\n\r\nBring a coat."), entry("Patch", "Fixes.")};
  app_->world_menu_open = true;
  click(kBanner);
  EXPECT_EQ(app_->page, Page::News);
  EXPECT_EQ(app_->open_article, 0u);
  EXPECT_FALSE(app_->world_menu_open);

  step({1000, 600}, false);  // the article fades in
  click(kBackToNews);
  EXPECT_EQ(app_->page, Page::News);
  EXPECT_FALSE(app_->open_article);
}

TEST_F(NewsPages, AnEntryThatOnlyLinksElsewhereLeavesTheWindowAlone) {
  // The address is one the browser is never asked to open, so the test
  // sees the attempt in the log instead of a browser starting.
  news() = {entry("Contest", " \r\n", std::string("ftp://quellmoor.example/contest")),
            entry("Patch", "Fixes.")};
  click(kBanner);
  EXPECT_EQ(app_->page, Page::News);
  EXPECT_FALSE(app_->open_article);
  EXPECT_NE(log_.text().find("not opening ftp://quellmoor.example/contest"), std::string::npos)
      << log_.text();
}

TEST_F(NewsPages, ABlankAddressOpensTheArticleInstead) {
  news() = {entry("Contest", "", std::string("   ")), entry("Patch", "Fixes.")};
  news()[0].teaser = "Entries on the website.";
  click(kBanner);
  EXPECT_EQ(app_->open_article, 0u);
  EXPECT_EQ(log_.text().find("not opening"), std::string::npos) << log_.text();
}

TEST_F(NewsPages, AListOfThousandsAsksOnlyForThePicturesInView) {
  for (int i = 0; i < 5000; ++i) {
    news().push_back(entry(fmt::format("Dispatch {}", i), "Text."));
    news().back().image = fmt::format("missing-{}.png", i);
  }
  step({1000, 600}, false);
  step({1000, 600}, false);
  EXPECT_GT(app_->images.slots.size(), 3u);
  EXPECT_LT(app_->images.slots.size(), 20u) << "only the banner and the cards in view";
  EXPECT_TRUE(app_->images.slots.contains("missing-0.png"));
  EXPECT_FALSE(app_->images.slots.contains("missing-4999.png"));

  // Scrolled to the end, the last cards ask for theirs.
  auto& scroll = scene_.ui().memory<ui::ScrollState>(ui::make_id("page-scroll", "news"));
  scroll.offset = scroll.content_height;
  step({1000, 600}, false);
  step({1000, 600}, false);
  EXPECT_TRUE(app_->images.slots.contains("missing-4999.png"));
  EXPECT_LT(app_->images.slots.size(), 40u);
}

TEST_F(NewsPages, ALongArticleSettlesAndItsEndCanBeReached) {
  std::string body;
  for (int i = 0; i < 3000; ++i)
    body += fmt::format("Paragraph {} of the long road, with a few more words to wrap.\r\n\r\n", i);
  news() = {entry("Long road", body, std::string("ftp://quellmoor.example/long"))};
  app_->open_article = 0;
  auto& scroll = scene_.ui().memory<ui::ScrollState>(ui::make_id("article-scroll", 0));
  // Paragraphs out of view are laid out a few at a time: the height moves
  // until every one has its real size, then stays.
  float last = -1;
  int still = 0;
  for (int frame = 0; frame < 400 && still < 3; ++frame) {
    step({1000, 600}, false);
    still = scroll.content_height == last ? still + 1 : 0;
    last = scroll.content_height;
  }
  ASSERT_EQ(still, 3) << "the article's height never settled";
  EXPECT_GT(last, 3000 * 26.0f);
  // At the very end the link button sits on the view's bottom edge.
  scroll.offset = scroll.content_height;
  step({1000, 600}, false);
  click({92 + 40 + 115, 672 - 48 + 22});
  EXPECT_NE(log_.text().find("not opening ftp://quellmoor.example/long"), std::string::npos);
}

// The home banner's call to action on a 1188 × 620 page: the built-in
// headline and two-row pitch put it 300 points down.
constexpr ui::Vec2 kCallToAction{250, 323};

TEST_F(NewsPages, TheCallToActionOpensTheFeaturedEntryOrFollowsItsLink) {
  app_->page = Page::Home;
  app_->sign_in.open = false;
  news() = {entry("First", "Text."), entry("Fair", "The fair is back.")};
  news()[1].featured = true;
  click(kCallToAction);
  EXPECT_EQ(app_->page, Page::News);
  EXPECT_EQ(app_->open_article, 1u);

  app_->page = Page::Home;
  app_->open_article.reset();
  manifest_.hero = Hero{std::nullopt, "", "", "", std::string("page:worlds")};
  step({1000, 600}, false);
  // The hero's empty subtitle shows no pitch: the block is shorter and,
  // kept to the banner's bottom, puts the buttons at 312.
  click({250, 335});
  EXPECT_EQ(app_->page, Page::Worlds);
  EXPECT_FALSE(app_->open_article);
}

}  // namespace
}  // namespace quell::gui::test
