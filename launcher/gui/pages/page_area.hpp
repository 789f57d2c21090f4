// The page area: the region between the rail, the top bar and the play
// bar. It fades a page in when the page (or whether an article is open)
// changes, picks the body to show, hands it fresh copies of its data, runs
// it in the page's own scroll area, and draws the launcher-too-old banner
// over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

// The page-entry memory: the last page key and when it was first seen.
struct PageEntry {
  std::uint64_t key = 0;
  double start = 0;  // seconds of input time
};

// The fade's start for this frame: `entry` is kept while its key equals
// `key`, and made (key, now) when it is missing or the key has changed.
double enter_page(std::optional<PageEntry>& entry, std::uint64_t key, double now);

// The fade's linear progress (now - start) × 4, clamped to 0..1; the page
// area asks for repaints while it is below 0.99999997.
float fade_progress(double elapsed);
bool fade_running(double elapsed);
// The eased opacity 1 - (1 - t)³ of that progress, clamped to 0..1.
float page_fade(double elapsed);

// The featured news item: the first one flagged, else the first, else none.
std::optional<std::size_t> featured_news(const std::vector<NewsItem>& news);

// The article to show for `open_article`: none when no article is open,
// when there is no manifest, or when the index is not below the number of
// news items (the list shrank after an update).
std::optional<std::size_t> article_to_show(std::optional<std::size_t> open_article,
                                           const Manifest* manifest);

// A web address of the manifest as a page is given it: none when missing or
// blank once trimmed of white space, else the text untrimmed.
std::optional<std::string> page_link(const std::optional<std::string>& url);

// The address the launcher-too-old banner's button opens; none (the banner
// shows its text alone) when the manifest has no `launcher_url`.
std::optional<std::string> new_launcher_url(const Manifest* manifest);

// Draws the page area for one frame. Called by the frame before the rail,
// the bars and the play bar, so they paint over any overflow.
void page_body(App& app, ui::Area& parent, ui::Rect page, const FrameSnapshot& snapshot);

}  // namespace quell::gui
