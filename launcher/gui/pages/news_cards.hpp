// The news pieces the News page, the article view and the home page share:
// an entry's picture, its clickable card, and the rule every click on an
// entry follows.
#pragma once

#include <cstddef>

#include "launcher/gui/chrome/page_switch.hpp"
#include "launcher/gui/pages/news_rules.hpp"
#include "launcher/gui/toolkit/area.hpp"
#include "launcher/gui/work/image_cache.hpp"
#include "launcher/manifest.hpp"

namespace quell::gui {

struct App;

// The entry's picture cover-fitted into `rect`; the built-in picture of its
// tag or card index without one; the placeholder in its tag colour while
// loading (stripes moving) or when nothing can be shown.
void news_card_image(ImageCache& images, const ui::Area& area, ui::Rect rect, const NewsItem& item,
                     std::size_t card_index, ui::Corners radii, float zoom, float clock);

// One clickable card: picture, tag, date, title and summary; whether it was
// clicked with the primary button.
bool news_card(App& app, ui::Area& area, ui::Rect rect, const NewsItem& item, std::size_t index,
               float picture_height);

// What a click on an entry does: opens its article on the News page (and
// closes the world picker), or, for a blank body with a link, its address
// in the browser without changing the window.
void open_news_item(App& app, const NewsItem& item, std::size_t index);

// Lets go of the laid-out paragraphs the article view keeps (those of a long
// article are large), once no article is shown.
void forget_article_layouts(ui::Ui& ui);

// The application's fields a page switch (section links, tiles) changes.
PageSwitch page_switch_of(App& app);

// Opens entry `index` as an article inside the window.
void open_article(App& app, std::size_t index);

}  // namespace quell::gui
