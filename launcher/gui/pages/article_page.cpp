// The article view: the hero picture with the title, tag and date over it,
// the paragraphs, the link to the website and more news.
//
// The paragraphs' layouts are kept from frame to frame while the article,
// its text, the width and the font atlas stay the same; they are made in
// slices of a couple of kilobytes, those in view at once and the others a few
// milliseconds' worth per frame, and only the glyphs in view are painted:
// an article of megabytes, even in one paragraph, opens without a stall and
// then costs what shows of it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "launcher/gui/app.hpp"
#include "launcher/gui/chrome/buttons.hpp"
#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/pages/banner_blocks.hpp"
#include "launcher/gui/pages/news_cards.hpp"
#include "launcher/gui/pages/page_bodies.hpp"
#include "launcher/gui/pages/sliced_text.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"
#include "launcher/paths.hpp"

namespace quell::gui {
namespace {

// The view's numbers.
constexpr float kInset = 36;
constexpr float kTextLeft = 40;
constexpr float kTextMaxWidth = 780;
constexpr Color kBannerTop = Color::premultiplied(7, 6, 6, 153);
constexpr Color kBannerMid = Color::premultiplied(1, 1, 1, 26);
constexpr Color kBannerLow = Color::premultiplied(3, 3, 3, 64);
constexpr Color kBannerLeft = Color::premultiplied(8, 8, 7, 179);
constexpr Color kTitleShadow = Color::premultiplied(0, 0, 0, 160);
constexpr char32_t kBackIcon = Icons::chevron_left;
constexpr char32_t kWebsiteIcon = Icons::external_link;
constexpr float kParagraphGap = 16;
constexpr float kMoreGap = 18;
constexpr float kMoreRowHeight = 236;
constexpr float kMoreCardHeight = 226;
constexpr float kMorePicture = 120;
// How long a frame spends laying out paragraphs: first the part in view,
// then, for up to kLayoutBudget, the rest, never past kFrameBudget in all.
constexpr std::chrono::microseconds kLayoutBudget{4000};
constexpr std::chrono::microseconds kFrameBudget{8000};

// The article's paragraphs with the layouts made of them so far, and the
// texts they come from. The part in view is laid out at once, the rest a
// few milliseconds' worth per frame, a slice at a time, so opening an
// article of megabytes does not stall the window; until then the rest of a
// paragraph takes an estimated height.
struct ParagraphCache {
  std::size_t index = 0;
  float width = 0;
  std::uint64_t generation = 0;
  std::string body;
  std::string teaser;
  std::vector<SlicedText> paragraphs;
  std::size_t next = 0;  // paragraphs before it are all laid out
};

ui::TextFormat paragraph_format(bool lead) {
  ui::TextFormat f = lead ? text_format(strong(18.5f), Palette::text)
                          : text_format(body(16.5f), Palette::muted);
  f.line_height = lead ? 28.0f : 26.0f;
  return f;
}

ui::Id paragraph_cache_id() {
  return ui::make_id("article-paragraphs");
}

// The cache for this article, emptied when the article, its text, the
// width or the font atlas changed.
ParagraphCache& paragraph_cache(ui::Ui& ui, std::size_t index, float width, const NewsItem& item) {
  auto& cache = ui.memory<ParagraphCache>(paragraph_cache_id());
  const std::uint64_t generation = ui.fonts().generation();
  if (cache.index == index && cache.width == width && cache.generation == generation &&
      cache.body == item.body && cache.teaser == item.teaser && !cache.paragraphs.empty())
    return cache;
  cache = {index, width, generation, item.body, item.teaser, {}, 0};
  for (std::string& text : article_paragraphs(item)) {
    SlicedText& p = cache.paragraphs.emplace_back();
    p.text = std::move(text);
  }
  return cache;
}

void lay_out_slice(ui::Ui& ui, SlicedText& p, bool lead, float width) {
  lay_out_next_slice(ui.fonts(), p, paragraph_format(lead), width);
}

// A paragraph's height: its slices' and, for the rest of its text, its
// bytes at a typical glyph width in rows of its line height.
float paragraph_height(const ParagraphCache& cache, std::size_t i) {
  const SlicedText& p = cache.paragraphs[i];
  if (p.done) return p.height;
  const ui::TextFormat f = paragraph_format(i == 0);
  const float typical_glyph = 0.48f * f.font.size;
  const float rows = std::ceil(static_cast<float>(p.text.size() - p.laid) * typical_glyph /
                               std::max(cache.width, 10.0f));
  return p.height + std::max(rows, 1.0f) * *f.line_height;
}

// Lays out paragraphs in order, a slice at a time, until `until`; whether
// any is left.
bool lay_out_more(ui::Ui& ui, ParagraphCache& cache, std::chrono::steady_clock::time_point until) {
  while (cache.next < cache.paragraphs.size() && std::chrono::steady_clock::now() < until) {
    SlicedText& p = cache.paragraphs[cache.next];
    if (p.done)
      ++cache.next;
    else
      lay_out_slice(ui, p, cache.next == 0, cache.width);
  }
  while (cache.next < cache.paragraphs.size() && cache.paragraphs[cache.next].done) ++cache.next;
  return cache.next < cache.paragraphs.size();
}

// Paints the glyphs of `layout` at `pos` that fall inside the area's clip
// (with a margin of a few rows), so a huge text costs what shows of it.
void paint_visible(const ui::Area& area, const ui::TextLayout& layout, Vec2 pos) {
  constexpr float kMargin = 64;
  const float top = area.clip().top() - pos.y - kMargin;
  const float bottom = area.clip().bottom() - pos.y + kMargin;
  if (layout.size.y < top || bottom < 0) return;
  const auto& glyphs = layout.glyphs;
  const auto first = std::ranges::partition_point(
      glyphs, [&](const ui::LaidGlyph& g) { return g.rect.max.y < top; });
  const auto last = std::partition_point(first, glyphs.end(), [&](const ui::LaidGlyph& g) {
    return g.rect.min.y <= bottom;
  });
  if (first == last) return;
  ui::TextLayout slice;
  slice.glyphs.assign(first, last);
  slice.colors = layout.colors;
  slice.size = layout.size;
  area.painter().text(pos, slice);
}

Rect banner(App& app, ui::Area& area, Rect page, const ArticleInput& input) {
  const float height = std::clamp(0.55f * page.height(), 260.0f, 380.0f);
  const Rect row = area.allocate({page.width(), height});
  news_card_image(app.images, area, row, input.item, input.index, {}, 1,
                  static_cast<float>(area.ui().time()));
  const ui::Painter p = area.painter();
  const float h = row.height();
  p.vgradient({row.min, {row.right(), row.top() + 0.3f * h}}, kBannerTop, kBannerMid);
  p.vgradient({{row.left(), row.top() + 0.3f * h}, {row.right(), row.top() + 0.55f * h}}, kBannerMid,
              kBannerLow);
  p.vgradient({{row.left(), row.top() + 0.55f * h}, row.max}, kBannerLow, Palette::ground);
  p.hgradient({row.min, {row.left() + 0.5f * row.width(), row.bottom()}}, kBannerLeft, ui::TRANSPARENT);
  return row;
}

ArticleHead title_block(ui::Area& area, Rect page, Rect row, const NewsItem& item) {
  const ArticleHead head =
      article_head(area.ui().fonts(), page, row, row_text(item.title, 3 * kRowTextChars));
  const ui::Painter p = area.painter();
  if (!head.title.empty()) {
    p.text(head.title_at + Vec2{2, 3}, head.title, kTitleShadow);
    p.text(head.title_at, head.title);
  }
  const std::string label = tag_label(item.category);
  const Rect tag = pill(area, label, tag_color(label), true, head.tag.x, head.tag.y);
  if (!item.date.empty()) {
    paint_text(area, format_date(item.date), cond(13), Palette::muted, 1, tag.right() + 12,
               head.tag.y + 3, 300, 1.2f);
  }
  return head;
}

void paragraphs(ui::Area& area, Rect page, const ArticleInput& input, float text_width) {
  ui::Ui& ui = area.ui();
  ParagraphCache& cache = paragraph_cache(ui, input.index, text_width, input.item);
  const Rect clip = area.clip();
  const auto frame_until = std::chrono::steady_clock::now() + kFrameBudget;
  for (std::size_t i = 0; i < cache.paragraphs.size(); ++i) {
    SlicedText& p = cache.paragraphs[i];
    const float top = area.cursor().y;
    // The part in view is laid out now: the slices from the paragraph's
    // start down to the view's bottom.
    if (top <= clip.bottom() && top + paragraph_height(cache, i) >= clip.top()) {
      while (!p.done && top + p.height <= clip.bottom() &&
             std::chrono::steady_clock::now() < frame_until)
        lay_out_slice(ui, p, i == 0, cache.width);
    }
    const Rect row = area.allocate({page.width(), paragraph_height(cache, i) + kParagraphGap});
    for (const TextSlice& slice : p.slices)
      paint_visible(area, slice.layout, {row.left() + kTextLeft, row.top() + slice.top});
  }
  const auto until = std::min(std::chrono::steady_clock::now() + kLayoutBudget, frame_until);
  if (lay_out_more(ui, cache, until)) ui.request_repaint();
}

void more_news_cards(App& app, ui::Area& area, Rect page, const ArticleInput& input) {
  const std::vector<std::size_t> others = more_news(input.news.size(), input.index);
  if (others.empty()) return;
  area.add_space(26);
  const Rect head = area.allocate({page.width(), 44});
  page_section_header(page_switch_of(app), area, {{head.left() + kInset, head.top()},
                                                   {head.right() - kInset, head.bottom()}},
                      "MORE NEWS", std::nullopt);
  const std::size_t n = page.width() >= 1000 ? 3 : 2;
  const float gaps = kMoreGap * static_cast<float>(n - 1);
  const float card_w = (page.width() - 2 * kInset - gaps) / static_cast<float>(n);
  const Rect row = area.allocate({page.width(), kMoreRowHeight});
  for (std::size_t k = 0; k < std::min(n, others.size()); ++k) {
    const std::size_t index = others[k];
    const Rect card = Rect::from_size(
        {page.left() + kInset + static_cast<float>(k) * (card_w + kMoreGap), row.top() + 4},
        {card_w, kMoreCardHeight});
    if (news_card(app, area, card, input.news[index], index, kMorePicture))
      open_news_item(app, input.news[index], index);
  }
}

}  // namespace

void forget_article_layouts(ui::Ui& ui) {
  auto& cache = ui.memory<ParagraphCache>(paragraph_cache_id());
  if (!cache.paragraphs.empty()) cache = {};
}

void article_body(ui::Area& area, ui::Rect page, App& app, const ArticleInput& input) {
  const Rect row = banner(app, area, page, input);
  const ArticleHead head = title_block(area, page, row, input.item);
  if (action_button(area, head.back, ui::make_id("article-back"), "BACK TO NEWS", 13.5f, kBackIcon,
                    ButtonStyle::Secondary, true)
          .clicked)
    app.open_article.reset();
  const float text_width = std::max(std::min(page.width() - 2 * kInset, kTextMaxWidth), 10.0f);
  area.add_space(8);
  paragraphs(area, page, input, text_width);
  if (has_link(input.item.url)) {
    area.add_space(6);
    const Rect link = area.allocate({page.width(), 48});
    if (action_button(area, Rect::from_size({link.left() + kTextLeft, link.top()}, {230, 44}),
                      ui::make_id("article-website"), "READ ON THE WEBSITE", 14.5f, kWebsiteIcon,
                      ButtonStyle::Primary, true)
            .clicked)
      open_url(*input.item.url);
  }
  more_news_cards(app, area, page, input);
  area.add_space(28);
}

}  // namespace quell::gui
