// What the page area hands each page body. Every body is drawn inside the
// page area's faded child and inside a vertical scroll area whose content
// area is `area` (the sign-in screen's picture beneath it, fixed). `page` is
// the page rectangle.
// The lists are copies made fresh every frame from the snapshot's manifest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "launcher/gui/frame_snapshot.hpp"
#include "launcher/gui/toolkit/area.hpp"
#include "launcher/manifest.hpp"

namespace quell::gui {

struct App;

struct HomeInput {
  std::optional<Hero> hero;
  double now = 0;
  std::optional<std::size_t> featured;  // index into news
  std::vector<NewsItem> news;
};

struct NewsInput {
  std::vector<NewsItem> news;  // empty without a manifest
  double now = 0;
};

struct ArticleInput {
  NewsItem item;
  std::size_t index = 0;
  double now = 0;
  std::vector<NewsItem> news;
};

struct WorldsInput {
  double now = 0;
  std::vector<WorldEntry> worlds;        // empty without a manifest
  std::optional<std::uint16_t> current;  // choose_world for the settings' world
};

struct PatchNotesInput {
  std::vector<std::string> notes;  // empty without a manifest
};

struct AccountInput {
  double now = 0;
  // Each only when present and not blank after trimming (the text untrimmed).
  std::optional<std::string> store_url;
  std::optional<std::string> account_url;
  std::optional<std::string> support_url;
  std::vector<Social> socials;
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
