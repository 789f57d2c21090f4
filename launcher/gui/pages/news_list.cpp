/*
 * Works out the tag chips and the filtered entries of a news list and remembers them in a
 * NewsListCache. news_list_for() runs the stages in a fixed order, tags, chip widths, rows, shown
 * entries, because the later ones read the earlier ones' results. place_chips() then turns the
 * remembered rows into rectangles and hands them to a callback, so painting needs no new layout.
 */
#include "launcher/gui/pages/news_list.hpp"

#include <algorithm>
#include <unordered_map>

#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/chrome/palette.hpp"
#include "launcher/gui/pages/news_rules.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"

namespace quell::gui {
namespace {

constexpr std::string_view kAllChip = "ALL";
constexpr float kInset = 36;
constexpr float kChipPadding = 26;
constexpr float kChipTextMax = 300;
constexpr float kChipRoomKept = 260;  // the header's title side, left free of chips
constexpr float kChipsInHeaderTop = 44;
constexpr float kChipsUnderHeader = 8;  // the rows start this far above the header's bottom
constexpr float kChipSpaceAfter = 36;

bool same_list(const NewsListCache& cache, const SharedManifest& manifest,
               const std::vector<NewsItem>& news) {
  // Ownership is compared instead of addresses: it works after the old manifest is gone, and a new
  // one reusing its address is not mistaken for it. A fresh cache has a null `news`, so it differs
  // even when there is no manifest.
  return !cache.of.owner_before(manifest) && !manifest.owner_before(cache.of) &&
         cache.news == &news;
}

}  // namespace

NewsTags news_tags(std::span<const NewsItem> news) {
  NewsTags tags;
  tags.of_item.reserve(news.size());
  std::unordered_map<std::string, std::uint32_t> index;
  index.reserve(news.size());
  for (const NewsItem& item : news) {
    std::string label = tag_label(item.category);
    // The next free label number is offered, and a label seen before keeps its own. Categories
    // labelled A, B, A give labels A, B and entries 0, 1, 0.
    const auto [at, added] =
        index.try_emplace(std::move(label), static_cast<std::uint32_t>(tags.labels.size()));
    // `label` has been moved from, so the text is taken from the map's key.
    if (added) tags.labels.push_back(at->first);
    tags.of_item.push_back(at->second);
  }
  return tags;
}

std::size_t chip_count(const NewsTags& tags) {
  // A single label would filter nothing out, so it gets no chips; three labels make four.
  return tags.labels.size() < 2 ? 0 : tags.labels.size() + 1;
}

const std::string* chip_value(const NewsTags& tags, std::size_t chip) {
  // The pointer leads into `tags` and lasts as long as its labels stay unchanged. `chip` must be
  // below chip_count().
  return chip == 0 ? nullptr : &tags.labels[chip - 1];
}

std::string_view chip_text(const NewsTags& tags, std::size_t chip) {
  return chip == 0 ? kAllChip : std::string_view(tags.labels[chip - 1]);
}

std::vector<std::size_t> entries_with_tag(const NewsTags& tags,
                                          const std::optional<std::string>& filter) {
  std::vector<std::size_t> shown;
  if (!filter) {
    shown.resize(tags.of_item.size());
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = i;
    return shown;
  }
  // The text is looked up once and the entries are then compared by number. A filter that no entry
  // carries shows nothing.
  const auto label = std::ranges::find(tags.labels, *filter);
  if (label == tags.labels.end()) return shown;
  const auto wanted = static_cast<std::uint32_t>(label - tags.labels.begin());
  for (std::size_t i = 0; i < tags.of_item.size(); ++i)
    if (tags.of_item[i] == wanted) shown.push_back(i);
  return shown;
}

float chip_width(ui::Fonts& fonts, std::string_view text) {
  const ui::TextFormat format = text_format(cond(13), Palette::text, 1.2f);
  return ui::layout_text(fonts, text, format, {.max_width = kChipTextMax, .max_rows = 1}).size.x +
         kChipPadding;
}

ChipFlow chip_flow(std::span<const float> widths, float page_width) {
  ChipFlow flow;
  if (widths.empty()) return flow;
  const float inner = page_width - 2 * kInset;
  // Summed as double so that a long run of widths loses little to rounding. The early return above
  // keeps size() - 1 from wrapping.
  double total = kChipGap * static_cast<double>(widths.size() - 1);
  for (const float w : widths) total += w;
  // On a page 1000 wide `inner` is 928, so the chips share the header while they total less than
  // 668.
  if (total < inner - kChipRoomKept) {
    flow.in_header = true;
    flow.rows.push_back({0, widths.size(), static_cast<float>(total)});
    return flow;
  }
  flow.rows = flow_rows(widths, kChipGap, inner);
  // The first row is covered by the fixed part and each further one adds 38: three rows need 112.
  flow.space_after =
      kChipSpaceAfter + static_cast<float>(flow.rows.size() - 1) * (kChipHeight + kChipGap);
  return flow;
}

float chip_row_top(const ChipFlow& flow, ui::Rect header, std::size_t row) {
  if (flow.in_header) return header.top() + kChipsInHeaderTop;
  return header.bottom() - kChipsUnderHeader + static_cast<float>(row) * (kChipHeight + kChipGap);
}

void place_chips(const ChipFlow& flow, std::span<const float> widths, ui::Rect page,
                 ui::Rect header, std::size_t first, std::size_t end,
                 const std::function<void(std::size_t, ui::Rect)>& place) {
  // `end` may lie past the last row, so a caller can pass a rough range.
  for (std::size_t r = first; r < end && r < flow.rows.size(); ++r) {
    const FlowRow& row = flow.rows[r];
    // `widths` must be the ones `flow` was made from, as the row's indices and its total width
    // refer to them.
    float x = flow.in_header ? page.right() - kInset - row.width : page.left() + kInset;
    const float top = chip_row_top(flow, header, r);
    for (std::size_t i = row.first; i < row.end; ++i) {
      place(i, ui::Rect::from_size({x, top}, {widths[i], kChipHeight}));
      x += widths[i] + kChipGap;
    }
  }
}

const NewsListCache& news_list_for(NewsListCache& cache, const SharedManifest& manifest,
                                   const std::vector<NewsItem>& news, ui::Fonts& fonts,
                                   float page_width, const std::optional<std::string>& filter) {
  if (!same_list(cache, manifest, news)) {
    // Everything kept derives from the list, so all of it is dropped, including the chip widths.
    cache = NewsListCache{};
    cache.of = manifest;
    cache.news = &news;
    cache.tags = news_tags(news);
  }
  const std::size_t chips = chip_count(cache.tags);
  const bool measured = cache.chip_widths.size() == chips && chips > 0;
  // Widths taken while glyphs were still waiting are measured again once the fonts' generation
  // moves on; final ones are kept.
  if (chips > 0 &&
      (!measured || (!cache.widths_final && cache.widths_generation != fonts.generation()))) {
    cache.chip_widths.resize(chips);
    for (std::size_t i = 0; i < chips; ++i)
      cache.chip_widths[i] = chip_width(fonts, chip_text(cache.tags, i));
    cache.widths_generation = fonts.generation();
    // Nothing waiting to be baked: every glyph measured was the real one.
    cache.widths_final = !fonts.needs_rebuild();
    // New widths can wrap differently on an unchanged page, so the rows are marked as stale.
    cache.flow_width.reset();
  }
  if (cache.flow_width != page_width) {
    cache.flow = chip_flow(cache.chip_widths, page_width);
    cache.flow_width = page_width;
  }
  // `shown_known` is needed because no filter is a valid filter: a fresh cache's empty `shown_for`
  // would otherwise pass for a match.
  if (!cache.shown_known || cache.shown_for != filter) {
    cache.shown = entries_with_tag(cache.tags, filter);
    cache.shown_for = filter;
    cache.shown_known = true;
  }
  return cache;
}

}  // namespace quell::gui
