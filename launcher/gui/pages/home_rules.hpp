// The home page's rules that draw nothing: the banner's texts and sizes,
// where its call to action leads, which news the latest cards show.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "launcher/gui/pages/page.hpp"
#include "launcher/manifest.hpp"

namespace quell::gui {

// The banner's picture and texts, from the manifest's hero block or the
// built-in ones without it.
struct BannerTexts {
  std::optional<std::string> image;  // falls back to the built-in "hero"
  std::string headline;              // not yet upper-cased
  std::string pitch;                 // may be empty: no pitch
  std::string button_label;          // not yet upper-cased
  std::optional<std::string> button_url;
  bool operator==(const BannerTexts&) const = default;
};
BannerTexts banner_texts(const std::optional<Hero>& hero);

// The banner's height for a page rectangle `page_height` tall.
float banner_height(float page_height);
// The featured panel's width: 330 on a page at least 940 wide with a
// featured entry, else 0 (no panel).
float featured_panel_width(float page_width, bool has_featured);
// The headline's size for the banner's text width.
float home_headline_size(float text_width);

// What the call to action does.
struct NoAction {
  bool operator==(const NoAction&) const = default;
};
struct OpenNewsItem {  // the click rule of an entry (article or browser)
  std::size_t index;
  bool operator==(const OpenNewsItem&) const = default;
};
struct OpenArticle {  // the entry inside the window, whatever it holds
  std::size_t index;
  bool operator==(const OpenArticle&) const = default;
};
struct ShowPage {
  Page page;
  bool operator==(const ShowPage&) const = default;
};
struct OpenWebAddress {
  std::string url;
  bool operator==(const OpenWebAddress&) const = default;
};
using BannerAction = std::variant<NoAction, OpenNewsItem, OpenArticle, ShowPage, OpenWebAddress>;

// The call to action's link rules: no link opens the featured entry;
// "news:" a numbered entry or the first whose title's slug matches;
// "page:" a page by name; anything else not blank, the browser.
BannerAction banner_action(const std::optional<std::string>& link,
                           std::optional<std::size_t> featured, const std::vector<NewsItem>& news);
// The page a "page:" link names; Home for any other name.
Page page_by_name(std::string_view name);

// The latest news cards' entries: the first `columns` in list order,
// leaving out the featured one only when its panel is shown.
std::vector<std::size_t> latest_news(std::size_t count, std::optional<std::size_t> featured,
                                     bool panel_shown, std::size_t columns);

}  // namespace quell::gui
