/*
 * Turns raw manifest entries into what the news pages show, as plain functions that keep no state
 * between calls. Categories become labels first; chips and the filter then work on those labels,
 * never on the raw category, and the filter yields indices into the original list. Body text has
 * its line ends unified before it is searched for blank lines, so summaries and paragraphs split
 * at the same places whatever line ends the text came with.
 */
#include "launcher/gui/pages/news_rules.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/toolkit/upper_case.hpp"
#include "tarn_shared/text.hpp"

namespace quell::gui {
namespace {

constexpr std::string_view kBlankLine = "\n\n";
// The order matters: cards without a special label pick from here by their index.
constexpr std::array<std::string_view, 6> kCardPictures = {
    "news_bounty", "news_pets", "news_opening", "news_skills", "news_bikes", "news_members"};

// Every run of white space (Unicode) as one space.
std::string collapse_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A run at the start would also leave one space, which is why the caller trims first. "a \n\t b"
  // becomes "a b".
  bool in_run = false;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 0;
    if (tarn_shared::starts_with_white_space(text.substr(pos), length)) {
      if (!in_run) out.push_back(' ');
      in_run = true;
      pos += length;
    } else {
      out.push_back(text[pos]);
      in_run = false;
      ++pos;
    }
  }
  return out;
}

// At most `max_bytes` of `text`, not cutting a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[end] is the first byte left out. While it is a continuation byte the cut lies inside a
  // character, so it moves back to that character's start: "aé" cut at 2 bytes gives "a".
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::string tag_label(std::string_view category) {
  // A label shows in one short row: what a row can show of the category is
  // all that is looked at.
  std::string label(tarn_shared::trim_white_space(row_text(category)));
  if (label.empty()) return "NEWS";
  std::ranges::replace(label, '_', ' ');
  // With both separators as spaces, "dev_blog" and "dev-blog" share one label and so one chip.
  std::ranges::replace(label, '-', ' ');
  // Plain ASCII (nearly every category) upper-cases the same without the
  // Unicode tables, faster for a long list's labels.
  if (std::ranges::all_of(label, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    for (char& c : label)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return label;
  }
  return ui::to_upper(label);
}

std::string unix_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out.push_back(text[i]);
    } else {
      out.push_back('\n');
      // Skips the second half of a pair, so "\r\n\r\n" becomes two line ends and not four.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return out;
}

std::string news_summary(const NewsItem& item) {
  const std::string_view teaser = tarn_shared::trim_white_space(item.teaser);
  // A teaser keeps its inner white space; only a summary taken from the body is collapsed.
  if (!teaser.empty()) return std::string(teaser);
  const std::string body = unix_line_ends(item.body);
  // Without a blank line find gives npos and the whole body is taken. `first` is a view into
  // `body`, which must outlive it.
  const std::string_view first = std::string_view(body).substr(0, body.find(kBlankLine));
  return collapse_white_space(tarn_shared::trim_white_space(first));
}

std::string summary_preview(const NewsItem& item, std::size_t max_bytes) {
  // Only the two fields that news_summary reads are filled in.
  NewsItem head;
  head.teaser = utf8_prefix(item.teaser, max_bytes);
  head.body = utf8_prefix(item.body, max_bytes);
  return news_summary(head);
}

std::vector<std::string> article_paragraphs(const NewsItem& item) {
  const std::string body = unix_line_ends(item.body);
  std::vector<std::string> paragraphs;
  std::string_view rest = body;
  for (;;) {
    const std::size_t end = rest.find(kBlankLine);
    const std::string_view piece = tarn_shared::trim_white_space(rest.substr(0, end));
    if (!piece.empty()) {
      std::string& paragraph = paragraphs.emplace_back(piece);
      std::ranges::replace(paragraph, '\n', ' ');
    }
    if (end == std::string_view::npos) break;
    // Extra line ends do no harm: "a\n\n\nb" leaves "\nb", which trims to "b", and four in a row
    // give an empty piece that is dropped.
    rest.remove_prefix(end + kBlankLine.size());
  }
  // The result thus has at least one paragraph, though that one may be an empty string.
  if (paragraphs.empty()) paragraphs.push_back(news_summary(item));
  return paragraphs;
}

bool has_link(const std::optional<std::string>& url) {
  return url && !tarn_shared::trim_white_space(*url).empty();
}

NewsOpen news_open_target(const NewsItem& item) {
  const bool blank_body = tarn_shared::trim_white_space(item.body).empty();
  // A blank body without a link still opens the article, as there is nowhere else to go.
  return blank_body && has_link(item.url) ? NewsOpen::Browser : NewsOpen::Article;
}

// Expects a label as tag_label makes it, in upper case with spaces. Other labels rotate through
// the pictures: index 7 gives entry 1, "news_pets".
std::string_view card_fallback_picture(std::string_view label, std::size_t card_index) {
  if (label == "EVENT") return "news_opening";
  if (label == "PATCH" || label == "HOTFIX") return "news_bikes";
  if (label == "MEMBERS") return "news_members";
  if (label == "DEV BLOG") return "news_skills";
  return kCardPictures[card_index % kCardPictures.size()];
}

std::vector<std::string> tag_labels(std::span<const NewsItem> news) {
  std::vector<std::string> labels;
  labels.reserve(news.size());
  for (const NewsItem& item : news) labels.push_back(tag_label(item.category));
  return labels;
}

std::vector<TagChip> tag_chips(std::span<const std::string> labels) {
  std::vector<TagChip> chips{{std::nullopt, "ALL"}};
  // Holds views into `labels`, which does not change here, so no label is copied just to be
  // compared.
  std::unordered_set<std::string_view> seen;
  for (const std::string& label : labels) {
    if (seen.insert(label).second) chips.push_back({label, label});
  }
  // "ALL" and a single label would both show the same entries, so the choice is dropped.
  if (chips.size() < 3) chips.clear();
  return chips;
}

std::vector<std::size_t> shown_news(std::span<const std::string> labels,
                                    const std::optional<std::string>& filter) {
  std::vector<std::size_t> shown;
  shown.reserve(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (!filter || labels[i] == *filter) shown.push_back(i);
  return shown;
}

int news_grid_columns(float width) {
  // The 18 accounts for the gap that the last column lacks, so columns are added once each card
  // can be 282 wide: 882 gives 3 columns, 881 gives 2. Below 582 there are still 2.
  return std::clamp(static_cast<int>(std::floor((width + 18) / 300)), 2, 4);
}

std::vector<std::size_t> more_news(std::size_t count, std::size_t open, std::size_t limit) {
  std::vector<std::size_t> picked;
  // With 5 entries and entry 1 open, this picks 0, 2 and 3.
  for (std::size_t i = 0; i < count && picked.size() < limit; ++i)
    if (i != open) picked.push_back(i);
  return picked;
}

}  // namespace quell::gui
