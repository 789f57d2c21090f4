// What the News page works out from the news list and keeps between frames:
// each entry's tag, the tag chips with their measured widths and their rows
// for the page's width, and the entries the chosen tag shows. Each part is
// worked out again only when what it comes from changes (the manifest, the
// fonts, the page's width, the filter), so a frame costs the same for ten
// entries as for a million.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/gui/pages/flow_rows.hpp"
#include "launcher/gui/toolkit/fonts.hpp"
#include "launcher/gui/toolkit/geometry.hpp"
#include "launcher/manifest.hpp"

namespace quell::gui {

// The tag labels of a news list: each distinct one once, and which one each
// entry has.
struct NewsTags {
  std::vector<std::string> labels;     // in order of first appearance
  std::vector<std::uint32_t> of_item;  // each entry's: an index into `labels`
};
NewsTags news_tags(std::span<const NewsItem> news);

// The chips: "ALL" (no filter) and one per label, only with two labels or
// more. Chip i's filter value is none for "ALL", else its label.
std::size_t chip_count(const NewsTags& tags);
const std::string* chip_value(const NewsTags& tags, std::size_t chip);
std::string_view chip_text(const NewsTags& tags, std::size_t chip);

// The entries whose label is `filter` (every entry without one), in list
// order.
std::vector<std::size_t> entries_with_tag(const NewsTags& tags,
                                          const std::optional<std::string>& filter);

// A chip's width: its text (family "cond" 13, letter spacing 1.2, one line
// at most 300 wide) and 26.
float chip_width(ui::Fonts& fonts, std::string_view text);

// Where the chips stand on a page of a given width: one row inside the
// header, right-aligned, when it fits beside the title; else rows under the
// header that wrap at the page's inner width, with room left after the
// header for them.
struct ChipFlow {
  bool in_header = false;
  std::vector<FlowRow> rows;
  float space_after = 0;  // after the header (0 inside it)
};
ChipFlow chip_flow(std::span<const float> widths, float page_width);

// Calls `place(chip, rect)` for every chip of `flow`'s rows `first` to
// `end` - 1, on the page `page` under the header row `header`.
void place_chips(const ChipFlow& flow, std::span<const float> widths, ui::Rect page,
                 ui::Rect header, std::size_t first, std::size_t end,
                 const std::function<void(std::size_t, ui::Rect)>& place);
// The top of the chips' row `row`, and the rows' height and pitch.
float chip_row_top(const ChipFlow& flow, ui::Rect header, std::size_t row);
inline constexpr float kChipHeight = 30;
inline constexpr float kChipGap = 8;  // between chips and between rows of them

// The News page's memory of one news list. The manifest is held weakly:
// a newer one replaces it without this keeping the old one alive.
struct NewsListCache {
  std::weak_ptr<const Manifest> of;
  const std::vector<NewsItem>* news = nullptr;
  NewsTags tags;
  // Measured with the fonts of `widths_generation`; final once nothing
  // they needed was still waiting to be baked.
  std::vector<float> chip_widths;
  std::uint64_t widths_generation = 0;
  bool widths_final = false;
  std::optional<float> flow_width;  // the page width `flow` is for
  ChipFlow flow;
  bool shown_known = false;
  std::optional<std::string> shown_for;  // the filter `shown` is for
  std::vector<std::size_t> shown;
};

// The cache brought up to date with `news` (the list of `manifest`, or the
// empty list without one), the fonts, the page's width and the filter.
const NewsListCache& news_list_for(NewsListCache& cache, const SharedManifest& manifest,
                                   const std::vector<NewsItem>& news, ui::Fonts& fonts,
                                   float page_width, const std::optional<std::string>& filter);

}  // namespace quell::gui
