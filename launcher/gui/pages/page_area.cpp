/*
 * Draws the current page for one frame and fades it in after a change of page. The time of the
 * last change is kept in the Ui's memory between frames; from it come the opacity and the request
 * for further frames while the fade runs. The body is then chosen from the app's state, given its
 * data from the frame's snapshot, and run in a scroll area. The banner for an outdated launcher
 * has to come last, so that it lies over the body and takes the pointer from it.
 */
#include "launcher/gui/pages/page_area.hpp"

#include <algorithm>

#include "launcher/gui/app.hpp"
#include "launcher/gui/chrome/buttons.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/chrome/palette.hpp"
#include "launcher/gui/manifest_facts.hpp"
#include "launcher/gui/pages/page_bodies.hpp"
#include "launcher/gui/toolkit/scroll_area.hpp"
#include "launcher/paths.hpp"
#include "tarn_shared/text.hpp"

namespace quell::gui {
namespace {

// The page area's numbers.
constexpr double kFadeSeconds = 0.25;
// As a float this is the largest value below 1, so the fade counts as running practically until
// its full time is over.
constexpr float kFadeDone = 0.99999997f;
constexpr float kBannerInset = 24;
constexpr float kBannerTop = 16;
constexpr float kBannerHeight = 48;
constexpr float kBannerRadius = 8;
constexpr Color kBannerFill = rgb(70, 22, 14);
constexpr char32_t kAlertIcon = Icons::alert;
constexpr char32_t kDownloadIcon = Icons::download;
constexpr std::string_view kTooOldText =
    "This update needs a newer launcher. Download it to keep playing the latest version.";

// The fade's start for this frame's key, from the page-entry memory slot.
double fade_start(ui::Ui& ui, std::uint64_t key) {
  // The slot starts out empty, so the very first page fades in as well. The id must stay the same
  // from frame to frame for the entry to be found again.
  auto& entry = ui.memory<std::optional<PageEntry>>(ui::make_id("page-area-entry"));
  return enter_page(entry, key, ui.time());
}

// The bodies passed in capture locals of the caller by reference, so they must have run by the
// time this returns.
template <class Body>
void in_scroll_area(ui::Area& area, ui::Rect page, ui::Id id, const Body& body) {
  ui::scroll_area(area, page, id, [&](ui::Area& content) { body(content); });
}

// Runs the body of the current page. An open article that no longer exists
// is closed and nothing is drawn this frame; one opened before the first
// manifest arrived waits for it.
void run_body(App& app, ui::Area& area, ui::Rect page, const FrameSnapshot& snapshot) {
  const Manifest* manifest = snapshot.manifest.get();
  const ManifestFacts& facts = facts_for(app.manifest_facts, snapshot.manifest, app.platform);
  const double now = area.ui().time();
  // Without a manifest the pages get constants such as kNoNews, so their bodies need no null check
  // for these lists.
  const std::vector<NewsItem>& news = manifest ? manifest->news : kNoNews;
  switch (app.page) {
    case Page::Home: {
      // While sign-in is open it takes the place of the home body and has a scroll id of its own.
      if (app.sign_in.open) {
        // The picture stays put; the card scrolls when it is taller than
        // the page (create mode in a small window).
        sign_in_backdrop(app, area, page, snapshot);
        in_scroll_area(area, page, ui::make_id("page-scroll", "signin"),
                       [&](ui::Area& c) { sign_in_page(app, c, page, snapshot); });
        return;
      }
      const HomeInput input{manifest ? manifest->hero : kNoHero, now, facts.featured, news};
      in_scroll_area(area, page, ui::make_id("page-scroll", "home"),
                     [&](ui::Area& c) { home_body(c, page, app, input, snapshot); });
      return;
    }
    case Page::News: {
      if (!app.open_article) {
        const NewsInput input{news, now};
        in_scroll_area(area, page, ui::make_id("page-scroll", "news"),
                       [&](ui::Area& c) { news_body(c, page, app, input, snapshot); });
        return;
      }
      // Until the first update check ends there may be no manifest yet (the
      // start page "article" opens before it arrives): the article waits.
      if (!manifest && !snapshot.check_done) return;
      // Checked in every frame, because a newer manifest may have fewer entries than the one the
      // article was opened from.
      const auto shown = article_to_show(app.open_article, manifest);
      if (!shown) {
        // The next frame finds no open article and shows the list; the page key changes with it,
        // so the list fades in.
        app.open_article.reset();
        return;
      }
      const std::size_t i = *shown;
      const ArticleInput input{news[i], i, now, news};
      // The id holds the index, so two articles do not share one scroll area.
      in_scroll_area(area, page, ui::make_id("article-scroll", i),
                     [&](ui::Area& c) { article_body(c, page, app, input); });
      return;
    }
    case Page::Worlds: {
      const WorldFactsCache& worlds =
          world_facts_for(app.world_facts, snapshot.manifest, snapshot.worlds);
      WorldsInput input{now, manifest ? manifest->worlds : kNoWorlds, std::nullopt, &worlds};
      // `current` stays empty when no world is chosen, so the body has to cope with that.
      if (const WorldEntry* world = chosen_world(worlds, app.settings.world))
        input.current = world->id;
      in_scroll_area(area, page, ui::make_id("page-scroll", "worlds"),
                     [&](ui::Area& c) { worlds_body(c, page, app, input, snapshot); });
      return;
    }
    case Page::PatchNotes: {
      const PatchNotesInput input{manifest ? manifest->notes : kNoNotes};
      in_scroll_area(area, page, ui::make_id("page-scroll", "patch"),
                     [&](ui::Area& c) { patch_notes_body(c, page, app, input, snapshot); });
      return;
    }
    case Page::Account: {
      const AccountInput input{now, facts.store_url, facts.account_url, facts.support_url,
                               manifest ? manifest->socials : kNoSocials};
      in_scroll_area(area, page, ui::make_id("page-scroll", "account"),
                     [&](ui::Area& c) { account_body(c, page, app, input); });
      return;
    }
  }
}

// Painted over the top of the page without taking room from it. On a page 1000 wide it is 952 wide
// and runs from 16 to 64 below the page's top.
void too_old_banner(ui::Area& area, ui::Rect page, const Manifest* manifest) {
  const ui::Rect banner{{page.left() + kBannerInset, page.top() + kBannerTop},
                        {page.right() - kBannerInset, page.top() + kBannerTop + kBannerHeight}};
  const float radius = std::min(kBannerRadius, std::min(banner.width(), banner.height()) / 2);
  // The banner takes the pointer, so nothing of the page under it is clicked
  // through it.
  area.interact(banner, ui::make_id("launcher-too-old-banner"), ui::Sense::Hover);
  const ui::Painter p = area.painter();
  p.shadow(banner, ui::Corners::same(radius), {{0, 4}, 18, 0, Color::premultiplied(0, 0, 0, 120)});
  p.rect_filled(banner, ui::Corners::same(radius), kBannerFill);
  p.rect_stroke(banner, ui::Corners::same(radius), 1, Palette::bad);
  const float middle = banner.center().y;
  paint_layout_centered(
      area, layout_run(area, glyph_text(kAlertIcon), icons(20), Palette::text, 0, kNoWrap, 1),
      {banner.left() + 22, middle});
  // The text starts at 42 and ends 218 before the banner's right edge, which leaves 22 to the
  // button. Widen the button and the 260 must grow with it.
  paint_text(area, kTooOldText, strong(14.5f), Palette::text, 1, banner.left() + 42, middle - 10,
             banner.width() - 260, 0);
  const auto url = new_launcher_url(manifest);
  if (!url) return;
  // 8 above and below the 32 tall button fill the banner's 48; 10 remain at its right.
  const ui::Rect button = ui::Rect::from_size({banner.right() - 196, banner.top() + 8}, {186, 32});
  if (action_button(area, button, ui::make_id("launcher-too-old"), "GET NEW LAUNCHER", 13.5f,
                    kDownloadIcon, ButtonStyle::Primary, true)
          .clicked)
    open_url(*url);
}

}  // namespace

std::uint64_t page_key(Page page, bool article_open) {
  return ui::hash_id(ui::make_id("page-key", static_cast<std::uint64_t>(page)),
                     article_open ? 1u : 0u);
}

double enter_page(std::optional<PageEntry>& entry, std::uint64_t key, double now) {
  // Only the latest key is remembered, so going from News to Home and back starts the fade again
  // each time.
  if (!entry || entry->key != key) entry = PageEntry{key, now};
  return entry->start;
}

float fade_progress(double elapsed) {
  // The clamp also turns a negative time into 0. After 0.1 seconds the progress is 0.4.
  return static_cast<float>(std::clamp(elapsed / kFadeSeconds, 0.0, 1.0));
}

bool fade_running(double elapsed) {
  return fade_progress(elapsed) < kFadeDone;
}

float page_fade(double elapsed) {
  // The cube makes the page appear quickly and settle slowly: halfway, at 0.125 seconds, the
  // opacity is already 0.875.
  const float rest = 1.0f - fade_progress(elapsed);
  return std::clamp(1.0f - rest * rest * rest, 0.0f, 1.0f);
}

std::optional<std::size_t> featured_news(const std::vector<NewsItem>& news) {
  if (news.empty()) return std::nullopt;
  const auto it = std::ranges::find_if(news, &NewsItem::featured);
  // When nothing is flagged the first entry stands in, which exists because an empty list has
  // returned above.
  return it == news.end() ? 0 : static_cast<std::size_t>(it - news.begin());
}

std::optional<std::size_t> article_to_show(std::optional<std::size_t> open_article,
                                           const Manifest* manifest) {
  // The manifest is tested before its list is read, and an index equal to the size is already too
  // large.
  if (!open_article || !manifest || *open_article >= manifest->news.size()) return std::nullopt;
  return open_article;
}

std::optional<std::string> page_link(const std::optional<std::string>& url) {
  if (!url || tarn_shared::trim_white_space(*url).empty()) return std::nullopt;
  return url;
}

std::optional<std::string> new_launcher_url(const Manifest* manifest) {
  if (!manifest) return std::nullopt;
  return manifest->launcher_url;
}

void page_body(App& app, ui::Area& parent, ui::Rect page, const FrameSnapshot& snapshot) {
  ui::Ui& ui = parent.ui();
  // The key is taken before the body runs, so a click in the body that changes the page starts its
  // fade in the next frame.
  const double elapsed =
      ui.time() - fade_start(ui, page_key(app.page, app.open_article.has_value()));
  // Without input no further frame might come, and the page would stay half faded in.
  if (fade_running(elapsed)) ui.request_repaint();
  // Body and banner both draw into this child area, so they fade in together, starting from
  // opacity 0 in the first frame.
  ui::Area area = parent.child(page).with_opacity(page_fade(elapsed));
  run_body(app, area, page, snapshot);
  if (snapshot.launcher_too_old)
    too_old_banner(area, page, snapshot.manifest.get());
}

}  // namespace quell::gui
