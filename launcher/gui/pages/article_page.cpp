// The article view: the hero picture with the title, tag and date over it,
// the paragraphs, the link to the website and more news.
//
// The paragraphs' layouts are kept from frame to frame while the article,
// its text, the width and the font atlas stay the same; those in view are
// made at once and the others a few milliseconds' worth per frame, and only
// the glyphs in view are painted: an article of megabytes opens without a
// stall and then costs what shows of it.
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
#include "launcher/gui/pages/news_cards.hpp"
#include "launcher/gui/pages/page_bodies.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"
#include "launcher/gui/toolkit/upper_case.hpp"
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
constexpr char32_t kBackIcon = 0xEA60;
constexpr char32_t kWebsiteIcon = 0xEA99;
constexpr float kParagraphGap = 16;
constexpr float kMoreGap = 18;
constexpr float kMoreRowHeight = 236;
constexpr float kMoreCardHeight = 226;
constexpr float kMorePicture = 120;
// How long a frame spends laying out paragraphs not yet in view.
constexpr std::chrono::microseconds kLayoutBudget{4000};

// The article's paragraphs with the layouts made of them so far, and the
// texts they come from. Paragraphs in view are laid out at once, the rest a
// few milliseconds' worth per frame, so opening an article of megabytes
// does not stall the window; until then a paragraph takes an estimated
// height.
struct ParagraphCache {
  std::size_t index = 0;
  float width = 0;
  std::uint64_t generation = 0;
  std::string body;
  std::string teaser;
  std::vector<std::string> texts;
  std::vector<std::optional<ui::TextLayout>> layouts;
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
      cache.body == item.body && cache.teaser == item.teaser && !cache.texts.empty())
    return cache;
  cache = {index, width, generation, item.body, item.teaser, article_paragraphs(item), {}, 0};
  cache.layouts.resize(cache.texts.size());
  return cache;
}

const ui::TextLayout& laid_out(ui::Ui& ui, ParagraphCache& cache, std::size_t i) {
  if (!cache.layouts[i]) {
    cache.layouts[i] = ui::layout_text(ui.fonts(), cache.texts[i], paragraph_format(i == 0),
                                       {.max_width = cache.width, .max_rows = 0});
  }
  return *cache.layouts[i];
}

// A paragraph's height before it is laid out: its bytes at a typical glyph
// width, in rows of its line height.
float estimated_height(const ParagraphCache& cache, std::size_t i) {
  const ui::TextFormat f = paragraph_format(i == 0);
  const float typical_glyph = 0.48f * f.font.size;
  const float rows = std::ceil(static_cast<float>(cache.texts[i].size()) * typical_glyph /
                               std::max(cache.width, 10.0f));
  return std::max(rows, 1.0f) * *f.line_height;
}

// Lays out paragraphs in order for up to `budget`; whether any is left.
bool lay_out_more(ui::Ui& ui, ParagraphCache& cache, std::chrono::microseconds budget) {
  const auto until = std::chrono::steady_clock::now() + budget;
  while (cache.next < cache.texts.size() && std::chrono::steady_clock::now() < until)
    laid_out(ui, cache, cache.next++);
  while (cache.next < cache.texts.size() && cache.layouts[cache.next]) ++cache.next;
  return cache.next < cache.texts.size();
}

// Paints the glyphs of `layout` at `pos` that fall inside the area's clip
// (with a margin of a few rows), so a huge text costs what shows of it.
void paint_visible(const ui::Area& area, const ui::TextLayout& layout, Vec2 pos) {
  constexpr float kMargin = 64;
  const float top = area.clip().top() - pos.y - kMargin;
  const float bottom = area.clip().bottom() - pos.y + kMargin;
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

void title_block(ui::Area& area, Rect page, Rect row, const NewsItem& item, float text_width) {
  const ui::TextLayout title = layout_run(area, ui::to_upper(row_text(item.title, 3 * kRowTextChars)), display(56), Palette::text,
                                          1.2f, text_width, 3);
  const Vec2 at{page.left() + kTextLeft, row.bottom() - 26 - title.size.y};
  const ui::Painter p = area.painter();
  if (!title.empty()) {
    p.text(at + Vec2{2, 3}, title, kTitleShadow);
    p.text(at, title);
  }
  const std::string label = tag_label(item.category);
  const Rect tag = pill(area, label, tag_color(label), true, at.x, at.y - 34);
  if (!item.date.empty()) {
    paint_text(area, format_date(item.date), cond(13), Palette::muted, 1, tag.right() + 12, at.y - 31,
               300, 1.2f);
  }
}

void paragraphs(ui::Area& area, Rect page, const ArticleInput& input, float text_width) {
  ui::Ui& ui = area.ui();
  ParagraphCache& cache = paragraph_cache(ui, input.index, text_width, input.item);
  const Rect clip = area.clip();
  for (std::size_t i = 0; i < cache.texts.size(); ++i) {
    const float top = area.cursor().y;
    float height = cache.layouts[i] ? cache.layouts[i]->size.y : estimated_height(cache, i);
    if (top <= clip.bottom() && top + height >= clip.top()) height = laid_out(ui, cache, i).size.y;
    const Rect row = area.allocate({page.width(), height + kParagraphGap});
    if (cache.layouts[i]) paint_visible(area, *cache.layouts[i], {row.left() + kTextLeft, row.top()});
  }
  if (lay_out_more(ui, cache, kLayoutBudget)) ui.request_repaint();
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
  if (!cache.texts.empty()) cache = {};
}

void article_body(ui::Area& area, ui::Rect page, App& app, const ArticleInput& input) {
  const Rect row = banner(app, area, page, input);
  if (action_button(area, Rect::from_size({page.left() + kInset, row.top() + 22}, {150, 36}),
                    ui::make_id("article-back"), "BACK TO NEWS", 13.5f, kBackIcon,
                    ButtonStyle::Secondary, true)
          .clicked)
    app.open_article.reset();
  const float text_width = std::max(std::min(page.width() - 2 * kInset, kTextMaxWidth), 10.0f);
  title_block(area, page, row, input.item, text_width);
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
