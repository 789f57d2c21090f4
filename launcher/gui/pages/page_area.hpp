// The page area: the region between the rail, the top bar and the play
// bar. It fades a page in when the page (or whether an article is open)
// changes, picks the body to show, hands it fresh copies of its data, runs
// it in the page's own scroll area, and draws the launcher-too-old banner
// over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/gui/pages/page.hpp"
#include "launcher/gui/toolkit/area.hpp"
#include "launcher/manifest.hpp"

namespace quell::gui {

struct App;

// A page and whether an article is open, hashed: the fade restarts when it
// changes (moving from one article to another keeps it).
std::uint64_t page_key(Page page, bool article_open);

// The fade's progress (0..1, eased) `elapsed` seconds after the page key
// changed.
float page_fade(double elapsed);

// The featured news item: the first one flagged, else the first, else none.
std::optional<std::size_t> featured_news(const std::vector<NewsItem>& news);

// Draws the page area for one frame. Called by the frame before the rail,
// the bars and the play bar, so they paint over any overflow.
void page_body(App& app, ui::Area& parent, ui::Rect page, const FrameSnapshot& snapshot);

}  // namespace quell::gui
