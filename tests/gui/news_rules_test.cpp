// The news pages' rules that draw nothing: labels, summaries, paragraphs,
// chips and filter, fallback pictures, where a click leads.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/pages/news_list.hpp"
#include "launcher/gui/pages/news_rules.hpp"

namespace quell::gui {
namespace {

// Only the body, teaser and address are set; the other fields keep their defaults. Leaving `url`
// out gives an entry with no address at all, while "" gives one that is present but blank, and the
// tests below need both.
NewsItem item(std::string body, std::string teaser = "", std::optional<std::string> url = {}) {
  NewsItem n;
  n.body = std::move(body);
  n.teaser = std::move(teaser);
  n.url = std::move(url);
  return n;
}

TEST(TagLabel, TrimsJoinsWithSpacesAndUpperCases) {
  // Trimming comes before separators turn into spaces. "_" is not blank, so it survives the trim
  // and becomes " "; the other order would leave nothing and give "NEWS". The ideographic space
  // U+3000 counts as blank, and upper-casing may lengthen the text, as ß becomes SS.
  const std::pair<const char*, const char*> cases[] = {
      {"dev_blog", "DEV BLOG"},
      {"Dev-Blog", "DEV BLOG"},
      {"  dev blog \t", "DEV BLOG"},
      {"", "NEWS"},
      {" \u3000\n", "NEWS"},
      {"event", "EVENT"},
      {"straße", "STRASSE"},
      {"_", " "},
  };
  for (const auto& [category, label] : cases) EXPECT_EQ(tag_label(category), label) << category;
}

TEST(NewsSummary, TeaserElseFirstParagraphCollapsed) {
  EXPECT_EQ(news_summary(item("Body.", "  The teaser. ")), "The teaser.");
  // The teaser " " is blank, so the body is used. A single line end inside the paragraph collapses
  // to one space with the blanks around it; only the empty line ends the paragraph.
  EXPECT_EQ(news_summary(item("  First line\n  goes on\t here.\n\nSecond.", " ")),
            "First line goes on here.");
  // Windows line ends end the first paragraph too, and leave no "\r".
  EXPECT_EQ(news_summary(item("First\r\nline.\r\n\r\nSecond.")), "First line.");
  EXPECT_EQ(news_summary(item("Only one paragraph.")), "Only one paragraph.");
  // With no text in either field the summary is empty, with no placeholder put in.
  EXPECT_EQ(news_summary(item(" \n\n ")), "");
}

TEST(SummaryPreview, CutsAHugeBodyBeforeWorkingOnIt) {
  std::string body(1 << 20, 'a');
  // The limit counts bytes: 1,048,576 go in and 4,096 come out.
  const std::string preview = summary_preview(item(body), 4096);
  EXPECT_EQ(preview.size(), 4096u);
  // A cut never splits a character.
  const std::string accents = std::string(4095, 'a') + "\u00e9\u00e9";
  // The first é takes the bytes at 4095 and 4096, so a cut after 4,096 bytes would keep half of
  // it. The whole character is dropped, which leaves 4,095 bytes.
  EXPECT_EQ(summary_preview(item(accents), 4096), std::string(4095, 'a'));
  EXPECT_EQ(summary_preview(item("Short.", "Teaser.")), "Teaser.");
}

TEST(ArticleParagraphs, SplitAtBlankLinesWhateverTheLineEnds) {
  struct Case {
    const char* body;
    std::vector<std::string> paragraphs;
  };
  // A run of blank lines, even one holding only spaces and tabs, counts as a single break, and
  // blank lines at either end add no empty paragraph. A single line end within a paragraph becomes
  // a space.
  const Case cases[] = {
      {"Lead.\n\nSecond\nline.\n\nThird.", {"Lead.", "Second line.", "Third."}},
      {"Lead.\r\n\r\nSecond\r\nline.\r\n\r\nThird.", {"Lead.", "Second line.", "Third."}},
      {"Lead.\r\rSecond.", {"Lead.", "Second."}},  // old Mac line ends
      {"\n\n  Lead.  \n\n\n\n \t \n\nLast.\n\n", {"Lead.", "Last."}},
      {"One\n\n\nTwo", {"One", "Two"}},
  };
  for (const Case& c : cases) {
    const auto got = article_paragraphs(item(c.body));
    EXPECT_EQ(got, c.paragraphs) << c.body;
    for (const std::string& p : got) EXPECT_EQ(p.find('\r'), std::string::npos) << c.body;
  }
}

TEST(ArticleParagraphs, ABlankBodyShowsTheSummaryAlone) {
  EXPECT_EQ(article_paragraphs(item("  \r\n ", "The teaser.")),
            std::vector<std::string>{"The teaser."});
  // With neither body nor teaser there is still one paragraph, an empty one, not an empty list.
  EXPECT_EQ(article_paragraphs(item("")), std::vector<std::string>{""});
}

TEST(NewsOpen, ABlankBodyWithALinkGoesToTheBrowserElseTheArticleOpens) {
  struct Case {
    NewsItem item;
    NewsOpen target;
  };
  // The browser needs both a blank body and an address that is not blank; every other combination
  // opens the article.
  const Case cases[] = {
      {item("", "", "https://quellmoor.example/a"), NewsOpen::Browser},
      {item(" \r\n\t", "Teaser", "https://quellmoor.example/a"), NewsOpen::Browser},
      {item("Text.", "", "https://quellmoor.example/a"), NewsOpen::Article},
      {item("", "Teaser"), NewsOpen::Article},
      // A blank address counts as none: the article opens with its teaser
      // instead of an empty address going to the browser.
      {item("", "Teaser", ""), NewsOpen::Article},
      {item("", "Teaser", "  \t"), NewsOpen::Article},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(news_open_target(c.item), c.target)
        << "body '" << c.item.body << "' url '" << c.item.url.value_or("(none)") << "'";
  }
}

TEST(HasLink, PresentAndNotBlank) {
  EXPECT_TRUE(has_link(std::string("https://x.example")));
  EXPECT_TRUE(has_link(std::string(" https://x.example ")));
  // No address, an empty one and one of blanks alone all count as no link, whereas blanks around a
  // real address do not matter.
  EXPECT_FALSE(has_link(std::nullopt));
  EXPECT_FALSE(has_link(std::string()));
  EXPECT_FALSE(has_link(std::string(" \u3000\t")));
}

TEST(CardFallbackPicture, ByTagElseByCardIndex) {
  // The tag wins over the position: by index, card 3 would get "news_skills".
  EXPECT_EQ(card_fallback_picture("EVENT", 3), "news_opening");
  EXPECT_EQ(card_fallback_picture("PATCH", 0), "news_bikes");
  EXPECT_EQ(card_fallback_picture("HOTFIX", 0), "news_bikes");
  EXPECT_EQ(card_fallback_picture("MEMBERS", 0), "news_members");
  EXPECT_EQ(card_fallback_picture("DEV BLOG", 0), "news_skills");
  const char* by_index[] = {"news_bounty", "news_pets",  "news_opening",
                            "news_skills", "news_bikes", "news_members"};
  // "NEWS" has no picture of its own, so the index picks one and wraps after six: card 7 takes
  // entry 7 % 6 = 1. Twelve cards go round the table twice.
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(card_fallback_picture("NEWS", i), by_index[i % 6]);
  EXPECT_EQ(card_fallback_picture("NEWS", 7), "news_pets");
  EXPECT_EQ(card_fallback_picture("Event", 0), "news_bounty") << "labels are compared exactly";
}

TEST(TagChips, AllAndEveryLabelOnceWhenThereAreTwoOrMore) {
  using Chips = std::vector<TagChip>;
  EXPECT_EQ(tag_chips(std::vector<std::string>{}), Chips{});
  // Two entries but only one distinct label, so there is nothing to choose between and not even
  // "ALL" is offered.
  EXPECT_EQ(tag_chips(std::vector<std::string>{"DEV BLOG", "DEV BLOG"}), Chips{});
  // Chips keep the order in which labels first appear, unsorted. "ALL" comes first and carries no
  // value, which as a filter means every entry.
  EXPECT_EQ(tag_chips(std::vector<std::string>{"PATCH", "EVENT", "PATCH", "NEWS"}),
            (Chips{{std::nullopt, "ALL"}, {"PATCH", "PATCH"}, {"EVENT", "EVENT"}, {"NEWS", "NEWS"}}));
  NewsItem a, b, c;
  a.category = "dev_blog";
  b.category = " Dev-Blog ";
  c.category = "";
  // One label per entry, repeats included, so positions match the news list; dropping repeats is
  // left to `tag_chips`.
  EXPECT_EQ(tag_labels(std::vector<NewsItem>{a, b, c}),
            (std::vector<std::string>{"DEV BLOG", "DEV BLOG", "NEWS"}));
}

TEST(ShownNews, TheFilterPicksItsLabelEvenWithoutChips) {
  const std::vector<std::string> labels = {"PATCH", "EVENT", "PATCH"};
  // The results are positions in the full list, not in the filtered one.
  EXPECT_EQ(shown_news(labels, std::nullopt), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(shown_news(labels, std::string("PATCH")), (std::vector<std::size_t>{0, 2}));
  EXPECT_TRUE(shown_news(labels, std::string("MEMBERS")).empty());
  const std::vector<std::string> one = {"PATCH"};
  EXPECT_TRUE(tag_chips(one).empty());
  EXPECT_TRUE(shown_news(one, std::string("EVENT")).empty()) << "a stale filter still applies";
}

// The tags the News page keeps per list give the chips and the shown
// entries the rules above give, for every filter.
TEST(NewsTags, AgreeWithTheChipsAndTheFilterRules) {
  // The first two lists are too short for chips. The last has seven entries but four distinct
  // labels, PATCH, EVENT, NEWS and STRASSE, so five chips with "ALL".
  const std::vector<std::vector<std::string>> lists = {
      {},
      {"patch"},
      {"dev_blog", " Dev-Blog ", ""},
      {"patch", "event", "PATCH", "", "news", "straße", "STRASSE"},
  };
  for (const auto& categories : lists) {
    std::vector<NewsItem> news(categories.size());
    for (std::size_t i = 0; i < news.size(); ++i) news[i].category = categories[i];
    const std::vector<std::string> labels = tag_labels(news);
    const std::vector<TagChip> chips = tag_chips(labels);
    const NewsTags tags = news_tags(news);
    // This has to stop the test on a mismatch, because the loop below uses the same index for both
    // sides.
    ASSERT_EQ(chip_count(tags), chips.size());
    for (std::size_t i = 0; i < chips.size(); ++i) {
      EXPECT_EQ(chip_text(tags, i), chips[i].text);
      // A null pointer stands for the "ALL" chip; it is turned into an empty optional to compare
      // with the chip's value.
      const std::string* value = chip_value(tags, i);
      EXPECT_EQ(value ? std::optional(*value) : std::nullopt, chips[i].value);
    }
    // "MEMBERS" occurs in none of the lists, so both sides must agree on an empty result too.
    for (const std::optional<std::string>& filter :
         {std::optional<std::string>(), std::optional<std::string>("PATCH"),
          std::optional<std::string>("NEWS"), std::optional<std::string>("MEMBERS")})
      EXPECT_EQ(entries_with_tag(tags, filter), shown_news(labels, filter))
          << filter.value_or("all");
  }
}

TEST(TagLabel, OnlyWhatARowShowsOfAHugeCategory) {
  const std::string huge(4'000'000, 'x');
  EXPECT_EQ(tag_label(huge), std::string(kRowTextChars, 'X'));
  // If the end were read, "_b" would show up as " B".
  EXPECT_EQ(tag_label(huge + "_b"), tag_label(huge)) << "the rest is never looked at";
}

TEST(NewsGrid, TwoToFourColumns) {
  // 1182 is the narrowest width with four columns and 882 the narrowest with three; one point less
  // loses a column. Below that the count stays at two, and however wide the page it stops at four.
  EXPECT_EQ(news_grid_columns(1254 - 72), 4);
  EXPECT_EQ(news_grid_columns(1254 - 72 - 1), 3);
  EXPECT_EQ(news_grid_columns(882), 3);
  EXPECT_EQ(news_grid_columns(881), 2);
  EXPECT_EQ(news_grid_columns(10), 2);
  EXPECT_EQ(news_grid_columns(5000), 4);
}

TEST(MoreNews, UpToThreeOthersInListOrder) {
  EXPECT_EQ(more_news(1, 0), std::vector<std::size_t>{});
  EXPECT_EQ(more_news(5, 0), (std::vector<std::size_t>{1, 2, 3}));
  // The open entry is skipped and the count starts at the top of the list, not after the open
  // entry.
  EXPECT_EQ(more_news(5, 1), (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_EQ(more_news(3, 2), (std::vector<std::size_t>{0, 1}));
}

}  // namespace
}  // namespace quell::gui
