// What the page area hands each page body. Every body is drawn inside the
// page area's faded child and inside a vertical scroll area whose content
// area is `area` (the sign-in screen's picture beneath it, fixed). `page` is
// the page rectangle.
// The lists and texts refer to the snapshot's manifest (a shared value that
// outlives the frame) and to what the window derived from it: nothing of the
// manifest is copied per frame. Without a manifest they refer to the empty
// values below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/gui/toolkit/area.hpp"
#include "launcher/gui/work/world_facts.hpp"
#include "launcher/manifest.hpp"

namespace quell::gui {

struct App;

// What an input refers to when there is nothing to show.
inline const std::optional<Hero> kNoHero;
inline const NewsItem kNoNewsItem;
inline const std::vector<NewsItem> kNoNews;
inline const std::vector<WorldEntry> kNoWorlds;
inline const std::vector<std::string> kNoNotes;
inline const std::vector<Social> kNoSocials;
inline const std::optional<std::string> kNoLink;

struct HomeInput {
  const std::optional<Hero>& hero = kNoHero;
  double now = 0;
  std::optional<std::size_t> featured;  // index into news
  const std::vector<NewsItem>& news = kNoNews;
};

struct NewsInput {
  const std::vector<NewsItem>& news = kNoNews;  // empty without a manifest
  double now = 0;
};

struct ArticleInput {
  const NewsItem& item = kNoNewsItem;
  std::size_t index = 0;
  double now = 0;
  const std::vector<NewsItem>& news = kNoNews;
};

struct WorldsInput {
  double now = 0;
  const std::vector<WorldEntry>& worlds = kNoWorlds;  // empty without a manifest
  std::optional<std::uint16_t> current;               // choose_world for the settings' world
  // What the window worked out of `worlds` with the snapshot's statuses (the
  // tally, each world's occurrence of its id); none: the body works it out.
  const WorldFactsCache* facts = nullptr;
};

struct PatchNotesInput {
  const std::vector<std::string>& notes = kNoNotes;  // empty without a manifest
};

struct AccountInput {
  double now = 0;
  // Each only when present and not blank after trimming (the text untrimmed).
  const std::optional<std::string>& store_url = kNoLink;
  const std::optional<std::string>& account_url = kNoLink;
  const std::optional<std::string>& support_url = kNoLink;
  const std::vector<Social>& socials = kNoSocials;
};

void home_body(ui::Area& area, ui::Rect page, App& app, const HomeInput& input,
               const FrameSnapshot& snapshot);
void news_body(ui::Area& area, ui::Rect page, App& app, const NewsInput& input,
               const FrameSnapshot& snapshot);
void article_body(ui::Area& area, ui::Rect page, App& app, const ArticleInput& input);
void worlds_body(ui::Area& area, ui::Rect page, App& app, const WorldsInput& input,
                 const FrameSnapshot& snapshot);
void patch_notes_body(ui::Area& area, ui::Rect page, App& app, const PatchNotesInput& input,
                      const FrameSnapshot& snapshot);
void account_body(ui::Area& area, ui::Rect page, App& app, const AccountInput& input);

// The sign-in and create-account screen: its picture, fixed over the page
// rectangle, and over it the welcome text and the form's card, laid out
// from the scroll area's content `area` (which scrolls only when the card
// is taller than the page).
void sign_in_backdrop(App& app, const ui::Area& area, ui::Rect page, const FrameSnapshot& snapshot);
void sign_in_page(App& app, ui::Area& area, ui::Rect page, const FrameSnapshot& snapshot);
// Where that screen puts the form's card on the page: 56 inside the right
// edge on a page at least 900 wide, else centred; vertically centred but
// never above 16 below the page's top.
ui::Rect sign_in_card(ui::Rect page, bool create);

}  // namespace quell::gui
