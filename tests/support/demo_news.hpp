// The demo release's news: enough entries for every look of the news pages
// (served, built-in, missing and no pictures; featured and not; several
// tags; an entry that only links to the web; an impossible date; one long
// article with paragraphs separated by Windows line ends).
#pragma once

#include <nlohmann/json.hpp>

namespace quell::test {

// The "news" array of the demo manifest. Picture addresses are relative to
// the manifest: "pictures/news-<tag>.jpg" are served by tools/demo_release
// (one per tag: event, members, hotfix, patch), "pictures/contest.png" never
// is; the dev blog names a built-in picture and the maintenance notice none.
nlohmann::json demo_news();

// The long article's body: `paragraphs` paragraphs joined by "\r\n\r\n".
std::string long_article_body(int paragraphs);

}  // namespace quell::test
