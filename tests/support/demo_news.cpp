/*
 * Builds the demo manifest's news as a fixed JSON array of seven entries, the first of which takes
 * its body from long_article_body. That function repeats a few stock paragraphs up to the wanted
 * count, so equal counts give equal text. Entries leave out different members, so whoever reads
 * them has to cope without a picture, teaser, link or featured mark.
 */
#include "tests/support/demo_news.hpp"

#include <fmt/format.h>

#include <array>
#include <string>

namespace quell::test {

// A count of zero or less gives an empty string.
std::string long_article_body(int paragraphs) {
  // The second text has a single "\r\n" inside it: one line end is a break within a paragraph, and
  // only a doubled one separates paragraphs.
  static constexpr std::array<const char*, 4> kLines = {
      "The county line was never a wall. It was a promise we kept breaking: every time the map "
      "grew, the roads had to carry more carts, more quell and more stubborn survivors.",
      "So we rebuilt the road network from the ground up. Bridges now remember who repaired "
      "them,\r\nand a broken one shows on every map until somebody brings planks.",
      "Members will find the first of the new regions past the salt flats. Everyone else keeps "
      "the whole county, with every road, every bridge and every fair.",
      "We read every report you sent from the last test weekend. Thank you: the long road is "
      "shorter because of you.",
  };
  std::string body;
  for (int i = 0; i < paragraphs; ++i) {
    // The separator goes before every paragraph but the first, so three paragraphs get two
    // separators and the text does not end in blank lines.
    if (i > 0) body += "\r\n\r\n";
    // The texts repeat in order: index 5 takes 5 % 4 = 1, the second text. The 24 paragraphs of
    // the dev blog run through all four six times.
    body += kLines[static_cast<std::size_t>(i) % kLines.size()];
  }
  return body;
}

nlohmann::json demo_news() {
  using nlohmann::json;
  // Each inner list of pairs that start with a string becomes an object, and json::array keeps the
  // outer list an array. The entries are not sorted by date, one category is capitalised and one
  // is empty, and bodies use both "\n" and "\r\n" line ends.
  return json::array({
      {{"title", "Dev blog: the long road to the county line"},
       {"date", "2026-12-02"},
       {"category", "dev_blog"},
       {"image", "bundled:news_skills"},
       {"teaser", "How we rebuilt every road in the county, and what comes after."},
       {"body", long_article_body(24)}},
      {{"title", "Hotfix 1.0.2: lanterns stay lit"},
       {"date", "2026-12-14"},
       {"category", "hotfix"},
       {"image", "pictures/news-hotfix.jpg"},
       {"body",
        "Lanterns no longer go out when a player logs off beside them.\n"
        "Carts keep their cargo across world changes.\n\n"
        "Thank you for the reports."}},
      {{"title", "Brackwater Fair opens its gates"},
       {"date", "2026-12-12"},
       {"category", "event"},
       {"featured", true},
       {"image", "pictures/news-event.jpg"},
       {"url", "https://quellmoor.example/news/brackwater-fair"},
       {"teaser", "Three days of games, trade and bonfires on the green."},
       {"body",
        "The fair is back on the green for three days.\r\n\r\n"
        "Bring your best catch to the weighing stall and your worst joke to the bonfire.\r\n\r\n"
        "Prizes are handed out on the last evening."}},
      {{"title", "The members' winter chest"},
       {"date", "2026-11-28"},
       {"category", "members"},
       {"image", "pictures/news-members.jpg"},
       {"body", "Every member finds a winter chest in their camp: a coat, a lantern and a map."}},
      {{"title", "Community screenshot contest"},
       {"date", "2026-11-20"},
       {"category", "Community"},
       {"image", "pictures/contest.png"},
       {"teaser", "Show us the county at its finest. Entries on the website."},
       {"body", ""},
       {"url", "https://quellmoor.example/contest"}},
      {{"title", "Server maintenance"},
       {"date", "2026-11-31"},
       {"category", ""},
       {"body", "The worlds restart for half an hour on Tuesday morning."}},
      {{"title", "Patch 1.0.1: bridges hold again"},
       {"date", "2026-11-18"},
       {"category", "patch"},
       {"image", "pictures/news-patch.jpg"},
       {"body",
        "Bridges no longer drop carts into the river.\n\nFishing nets can be mended at any "
        "workbench."}},
  });
}

}  // namespace quell::test
