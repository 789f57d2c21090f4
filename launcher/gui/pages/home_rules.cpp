/*
 * Turns the hero block, the page's size and the news list into plain values, keeping no state
 * between calls. The longest path is the banner's link: banner_action() tells the kinds of link
 * apart, passes "news:" to news_link() and "page:" to page_by_name(), and returns a variant that
 * its caller still has to carry out.
 */
#include "launcher/gui/pages/home_rules.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "launcher/gui/chrome/format.hpp"
#include "launcher/paths.hpp"
#include "tarn_shared/text.hpp"

namespace quell::gui {
namespace {

constexpr std::string_view kHeadline = "Survive the quell";
constexpr std::size_t kPitchChars = 4 * kRowTextChars;
constexpr std::string_view kPitch =
    "Scavenge, build and fight your way across Brackwater County. Free to play; members go "
    "beyond the county line.";
constexpr std::string_view kButtonLabel = "Read more";
constexpr std::string_view kButtonLabelNoHero = "Read the latest";
constexpr std::string_view kNewsPrefix = "news:";
constexpr std::string_view kPagePrefix = "page:";

bool blank(std::string_view text) {
  return tarn_shared::trim_white_space(text).empty();
}

// Digits with one optional leading "+", not overflowing.
std::optional<std::uint64_t> whole_number(std::string_view text) {
  // One sign is dropped, so "+7" reads as 7, while "++7" fails the digit test below.
  if (text.starts_with('+')) text.remove_prefix(1);
  // The empty test is needed because all_of() holds for no characters, which is what a lone "+"
  // leaves.
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

BannerAction news_link(std::string_view rest, const std::vector<NewsItem>& news) {
  // Numbers count from 0. One past the end is not an error but is tried as a title, so "news:2024"
  // can still find an entry titled "2024".
  if (const auto n = whole_number(rest); n && *n < news.size())
    return OpenArticle{static_cast<std::size_t>(*n)};
  const std::string wanted = slug(rest);
  const auto it = std::ranges::find_if(news, [&](const NewsItem& item) {
    return slug(item.title) == wanted;
  });
  if (it == news.end()) return NoAction{};
  return OpenArticle{static_cast<std::size_t>(it - news.begin())};
}

}  // namespace

BannerTexts banner_texts(const std::optional<Hero>& hero) {
  // The built-in pitch belongs to this case alone: a hero with an empty subtitle shows no pitch,
  // whereas its blank title or button label is replaced.
  if (!hero) {
    return {std::nullopt, std::string(kHeadline), std::string(kPitch),
            std::string(kButtonLabelNoHero), std::nullopt};
  }
  // Each text cut to what the banner can show: the headline and the button
  // take one row or two, the pitch a few.
  const std::string_view title = row_text(hero->title);
  const std::string_view label = row_text(hero->button_label);
  return {hero->image, std::string(blank(title) ? kHeadline : title),
          std::string(row_text(hero->subtitle, kPitchChars)),
          std::string(blank(label) ? kButtonLabel : label), hero->button_url};
}

float banner_height(float page_height) {
  // A page 700 tall gives 418; the limits take over below 602 and above 802.
  return std::clamp(page_height - 282, 320.0f, 520.0f);
}

float featured_panel_width(float page_width, bool has_featured) {
  return page_width >= 940 && has_featured ? 330.0f : 0.0f;
}

float home_headline_size(float text_width) {
  return text_width >= 460 ? 70.0f : 54.0f;
}

// Names are compared exactly, case included, so "News" gives Home.
Page page_by_name(std::string_view name) {
  if (name == "news") return Page::News;
  if (name == "patch" || name == "patch-notes") return Page::PatchNotes;
  if (name == "worlds") return Page::Worlds;
  if (name == "account" || name == "store") return Page::Account;
  return Page::Home;
}

BannerAction banner_action(const std::optional<std::string>& link,
                           std::optional<std::size_t> featured, const std::vector<NewsItem>& news) {
  if (!link) {
    if (featured) return OpenNewsItem{*featured};
    return NoAction{};
  }
  // Both prefixes are five characters long, so a shorter link can be neither of them and is
  // settled at once.
  const std::string_view u = *link;
  // Blank addresses are never handed to the browser.
  if (u.size() < 5) return blank(u) ? BannerAction{NoAction{}} : OpenWebAddress{std::string(u)};
  if (u.starts_with(kNewsPrefix)) return news_link(u.substr(kNewsPrefix.size()), news);
  if (u.starts_with(kPagePrefix)) return ShowPage{page_by_name(u.substr(kPagePrefix.size()))};
  // Reached by links of five or more characters that are all white space.
  if (blank(u)) return NoAction{};
  return OpenWebAddress{std::string(u)};
}

std::vector<std::size_t> latest_news(std::size_t count, std::optional<std::size_t> featured,
                                     bool panel_shown, std::size_t columns) {
  std::vector<std::size_t> picked;
  // With 5 entries, entry 0 featured and 3 columns this picks 1, 2, 3 beside the panel and 0, 1, 2
  // without it. An empty `featured` equals no index.
  for (std::size_t i = 0; i < count && picked.size() < columns; ++i)
    if (!(panel_shown && featured == i)) picked.push_back(i);
  return picked;
}

}  // namespace quell::gui
