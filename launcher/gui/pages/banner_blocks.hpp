// The text blocks over the home page's and the article's banners: measured,
// cut to the rows their banner has room for (the last one ending in "…"),
// and placed, so that nothing of them runs past the banner or over its
// buttons.
#pragma once

#include <string_view>

#include "launcher/gui/pages/home_rules.hpp"
#include "launcher/gui/toolkit/fonts.hpp"
#include "launcher/gui/toolkit/geometry.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"

namespace quell::gui {

// The home banner's block: the version pill, the headline (up to two rows),
// the pitch (up to three) and the two buttons, kept to the bottom of the
// banner and never above 28 below its top. When the texts need more room
// than that leaves above 16 points from the banner's bottom, the pitch
// gives up rows first (all of them if need be), then the headline down to
// one row.
struct HomeBannerBlock {
  ui::Vec2 pill;  // top-left of the version pill
  ui::Vec2 headline_at;
  ui::TextLayout headline;
  bool has_pitch = false;
  ui::Vec2 pitch_at;
  ui::TextLayout pitch;
  ui::Rect call_to_action;
  ui::Rect all_news;
};
HomeBannerBlock home_banner_block(ui::Fonts& fonts, ui::Rect page, ui::Rect banner,
                                  const BannerTexts& texts, float panel_width);

// The article banner's head: BACK TO NEWS at its top left; the title (up to
// three rows) on the banner's bottom with the tag above it. The title gives
// up rows, down to one, until the tag clears the button.
struct ArticleHead {
  ui::Rect back;
  ui::Vec2 title_at;
  ui::TextLayout title;
  ui::Vec2 tag;  // top-left of the tag pill; the date goes 3 lower, right of it
};
ArticleHead article_head(ui::Fonts& fonts, ui::Rect page, ui::Rect banner, std::string_view title);

}  // namespace quell::gui
