// The home page's rules that draw nothing: banner texts and sizes, the call
// to action's link rules, the featured choice and the latest cards.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "launcher/gui/pages/home_rules.hpp"
#include "launcher/gui/pages/page_area.hpp"

namespace quell::gui {
namespace {

// Sets only the titles, so the other fields keep their defaults: no entry is flagged as featured
// until a test does so.
std::vector<NewsItem> titled(std::initializer_list<const char*> titles) {
  std::vector<NewsItem> news;
  for (const char* t : titles) {
    NewsItem n;
    n.title = t;
    news.push_back(n);
  }
  return news;
}

TEST(BannerTexts, HeroTextsWithBuiltInFallbacks) {
  // With no hero at all the headline, pitch and button label are built in, while the image and
  // address stay unset.
  const BannerTexts none = banner_texts(std::nullopt);
  EXPECT_EQ(none.headline, "Survive the quell");
  EXPECT_EQ(none.pitch,
            "Scavenge, build and fight your way across Brackwater County. Free to play; members go "
            "beyond the county line.");
  EXPECT_EQ(none.button_label, "Read the latest");
  EXPECT_FALSE(none.image);
  EXPECT_FALSE(none.button_url);

  // A hero that is present but blank differs from no hero: its blank title still takes the
  // built-in headline, but its empty subtitle stays empty and its blank label becomes "Read more",
  // not "Read the latest".
  Hero hero{std::string("pictures/hero.png"), "  ", "", " \t", std::string("page:worlds")};
  const BannerTexts blank = banner_texts(hero);
  EXPECT_EQ(blank.headline, "Survive the quell");
  EXPECT_EQ(blank.pitch, "") << "an empty subtitle shows no pitch";
  EXPECT_EQ(blank.button_label, "Read more");
  EXPECT_EQ(blank.image, "pictures/hero.png");
  EXPECT_EQ(blank.button_url, "page:worlds");

  hero = {std::nullopt, " Open ", " pitch ", " Go ", std::nullopt};
  const BannerTexts own = banner_texts(hero);
  EXPECT_EQ(own.headline, " Open ") << "texts are used untrimmed";
  EXPECT_EQ(own.pitch, " pitch ");
  EXPECT_EQ(own.button_label, " Go ");
}

TEST(BannerSizes, HeightPanelAndHeadline) {
  EXPECT_EQ(banner_height(700), 418);
  EXPECT_EQ(banner_height(500), 320);
  EXPECT_EQ(banner_height(900), 520);
  // The panel appears from a width of 940, at 330 wide. Passing false gives 0 however wide the
  // page is.
  EXPECT_EQ(featured_panel_width(939, true), 0);
  EXPECT_EQ(featured_panel_width(940, true), 330);
  EXPECT_EQ(featured_panel_width(2000, false), 0);
  // The step lies between 459 and 460: 460 already takes the larger size.
  EXPECT_EQ(home_headline_size(459), 54);
  EXPECT_EQ(home_headline_size(460), 70);
}

TEST(FeaturedNews, FirstFlaggedElseFirstElseNone) {
  std::vector<NewsItem> news = titled({"a", "b", "c"});
  EXPECT_EQ(featured_news(news), 0u);
  news[2].featured = true;
  EXPECT_EQ(featured_news(news), 2u);
  // Entries 1 and 2 are now both flagged, and the lower index wins.
  news[1].featured = true;
  EXPECT_EQ(featured_news(news), 1u);
  // An empty list gives no index, so callers must check before they index into the news.
  EXPECT_EQ(featured_news({}), std::nullopt);
}

TEST(BannerAction, LinkRulesInOrder) {
  // The titles matter to the cases below: "Hello, World!" at index 2 is what "hello-world" and
  // "Hello World" must both find.
  const std::vector<NewsItem> news = titled({"Fair opens", "Patch 1.0.1", "Hello, World!"});
  struct Case {
    std::optional<std::string> link;
    std::optional<std::size_t> featured;
    BannerAction action;
  };
  // Without a link the featured index decides, and gives OpenNewsItem, not OpenArticle. With one,
  // the prefix decides. "news:" takes an index counted from 0 or a title, and does nothing if
  // neither matches. "page:" takes a lower-case name and shows Home for an unknown one. Other text
  // that isn't blank is a web address, "NEWS:1" too, as the prefixes are case-sensitive.
  const Case cases[] = {
      {std::nullopt, 1, OpenNewsItem{1}},
      {std::nullopt, std::nullopt, NoAction{}},
      {"news:2", 0, OpenArticle{2}},
      {"news:+2", 0, OpenArticle{2}},
      {"news:-2", 0, NoAction{}},
      {"news:hello-world", 0, OpenArticle{2}},
      {"news:Hello World", 0, OpenArticle{2}},
      {"news:abc", 0, NoAction{}},
      {"news:99", 0, NoAction{}},
      {"news:99999999999999999999999", 0, NoAction{}},
      {"page:patch-notes", 0, ShowPage{Page::PatchNotes}},
      {"page:patch", 0, ShowPage{Page::PatchNotes}},
      {"page:store", 0, ShowPage{Page::Account}},
      {"page:account", 0, ShowPage{Page::Account}},
      {"page:worlds", 0, ShowPage{Page::Worlds}},
      {"page:news", 0, ShowPage{Page::News}},
      {"page:News", 0, ShowPage{Page::Home}},
      {"page:", 0, ShowPage{Page::Home}},
      {"https://quellmoor.example/", 0, OpenWebAddress{"https://quellmoor.example/"}},
      {"x.io", 0, OpenWebAddress{"x.io"}},
      {"NEWS:1", 0, OpenWebAddress{"NEWS:1"}},
      // Blank addresses, short or long, go nowhere.
      {"", 0, NoAction{}},
      {"    ", 0, NoAction{}},
      {"          ", 0, NoAction{}},
      {" \t\n\u3000 ", 0, NoAction{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(banner_action(c.link, c.featured, news), c.action) << c.link.value_or("(none)");
  }
  // A numbered entry opens even when its body is blank (no browser).
  std::vector<NewsItem> linked = news;
  // The entry now has an address of its own, which must not change what a numbered link gives.
  linked[2].url = "https://quellmoor.example/x";
  EXPECT_EQ(banner_action(std::string("news:2"), 0, linked), BannerAction{OpenArticle{2}});
  // A number past the list falls back to the titles: "99" is one.
  linked[1].title = "99";
  // The list has three entries, so 99 is no index, and the title "99" at index 1 is matched
  // instead.
  EXPECT_EQ(banner_action(std::string("news:99"), 0, linked), BannerAction{OpenArticle{1}});
}

TEST(LatestNews, LeavesOutTheFeaturedOneOnlyBesideItsPanel) {
  // The arguments are the number of entries, the featured index, whether the panel shows and the
  // most cards. Of 0 to 4, index 1 is left out and the next three are 0, 2 and 3.
  EXPECT_EQ(latest_news(5, 1, true, 3), (std::vector<std::size_t>{0, 2, 3}));
  // Without the panel the featured entry would show nowhere else, so it keeps its place among the
  // cards.
  EXPECT_EQ(latest_news(5, 1, false, 3), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(latest_news(5, 0, true, 2), (std::vector<std::size_t>{1, 2}));
  EXPECT_TRUE(latest_news(1, 0, true, 3).empty()) << "one entry: only in the panel";
  EXPECT_TRUE(latest_news(0, std::nullopt, false, 3).empty());
}

}  // namespace
}  // namespace quell::gui
