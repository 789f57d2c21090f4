// The demo release's news: enough entries for every look of the news pages
// (served, built-in, missing and no pictures; featured and not; several
// tags; an entry that only links to the web; an impossible date; one long
// article with paragraphs separated by Windows line ends).
#pragma once

#include <nlohmann/json.hpp>

namespace quell::test {

// The "news" array of the demo manifest. Picture addresses are relative to
// the manifest: "pictures/news-1.png" and "pictures/news-2.png" are served
// by tools/demo_release, "pictures/contest.png" never is.
nlohmann::json demo_news();

// The long article's body: `paragraphs` paragraphs joined by "\r\n\r\n".
std::string long_article_body(int paragraphs);

}  // namespace quell::test
