// The news pages' rules that draw nothing: tag labels, summaries, the
// article's paragraphs, the tag chips and filter, the built-in picture a
// card falls back to, and where a click on an entry leads.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/manifest.hpp"

namespace quell::gui {

// The category (no more of it than a row shows) trimmed; "NEWS" when
// empty; else "_" and "-" as spaces, upper-cased ("dev_blog" -> "DEV BLOG").
std::string tag_label(std::string_view category);

// `text` with "\r\n" and lone "\r" line ends written as "\n".
std::string unix_line_ends(std::string_view text);

// The teaser trimmed when not empty; else the body up to its first blank
// line, trimmed, with every run of white space as one space. May be empty.
std::string news_summary(const NewsItem& item);

// The summary as a card shows it (a few rows at most): the same rule over
// no more than the first `max_bytes` of the text it comes from, so that a
// body of megabytes costs no more than a short one.
std::string summary_preview(const NewsItem& item, std::size_t max_bytes = 4096);

// The article's paragraphs: the body split at blank lines, each trimmed,
// empty ones dropped, line breaks inside one as spaces; the summary alone
// when none remains.
std::vector<std::string> article_paragraphs(const NewsItem& item);

// Whether a link is there to follow: present and not blank after trimming.
bool has_link(const std::optional<std::string>& url);

// Where a click on an entry leads: the article inside the window, or the
// entry's address in the browser (a blank body with a link to follow).
enum class NewsOpen { Article, Browser };
NewsOpen news_open_target(const NewsItem& item);

// The built-in picture a card shows without a picture of its own.
std::string_view card_fallback_picture(std::string_view label, std::size_t card_index);

// A tag chip of the News page: its filter value (none for "ALL") and text.
struct TagChip {
  std::optional<std::string> value;
  std::string text;
  bool operator==(const TagChip&) const = default;
};

// The tag label of every item, in list order.
std::vector<std::string> tag_labels(std::span<const NewsItem> news);
// "ALL" and one chip per distinct label in order of first appearance; no
// chip at all with fewer than two labels.
std::vector<TagChip> tag_chips(std::span<const std::string> labels);
// The indices of the items whose label is the filter (all without one).
std::vector<std::size_t> shown_news(std::span<const std::string> labels,
                                    const std::optional<std::string>& filter);

// Columns of the News page's grid for a content width: 2 to 4, 300 points
// per column with 18 between.
int news_grid_columns(float width);

// "MORE NEWS" under an article: up to `limit` other entries, the first
// ones in list order.
std::vector<std::size_t> more_news(std::size_t count, std::size_t open, std::size_t limit = 3);

}  // namespace quell::gui
