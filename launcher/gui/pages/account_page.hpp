// The account and membership page's rules apart from painting: its
// controls that open web addresses (with their soon forms), the community
// links' icons and labels, the perks and the free-or-member table, and the
// layout numbers that depend on the page's size.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/gui/pages/page_bodies.hpp"

namespace quell::gui {

struct Perk {
  std::string_view title;
  char32_t icon;
  std::string_view text;
};
extern const std::array<Perk, 6> PERKS;

struct ComparisonRow {
  std::string_view feature;
  std::string_view free;
  std::string_view member;
};
extern const std::array<ComparisonRow, 8> COMPARISON;

// One control that opens a web address. Disabled, it shows its soon form
// and a click does nothing.
struct LinkControl {
  std::string label;
  char32_t icon = 0;
  bool enabled = false;
  std::string_view url;             // the input's text, opened as given; empty when disabled
  std::optional<std::string> hint;  // tooltip while hovered
  bool operator==(const LinkControl&) const = default;
};

struct AccountLinks {
  LinkControl store;                 // BECOME A MEMBER / COMING SOON
  LinkControl account;               // MANAGE ACCOUNT / ACCOUNT: SOON
  LinkControl support;               // SUPPORT / SUPPORT: SOON
  std::vector<LinkControl> socials;  // one per entry, in order
};

// What the page's link controls show and open: the three buttons and one
// control per community link. An address counts only when it is there and
// not blank after trimming.
AccountLinks account_links(const AccountInput& input);
// The three buttons alone (no community link), as every frame draws them.
AccountLinks account_buttons(const AccountInput& input);
// One community link's control: its icon, its tooltip, and its address when
// that is not blank.
LinkControl social_link(const Social& social);

// A community link's icon by its trimmed, lower-cased name; any other name
// gets the generic link icon.
char32_t social_icon(std::string_view name);
// Its tooltip: the trimmed name (no more of it than a row shows)
// lower-cased with the first character upper-cased, or "Link" for a blank
// name.
std::string social_label(std::string_view name);

// Perk cards per row: 3 from a page width of 1000, else 2.
int perk_columns(float page_width);
// The headline's size: 62 points, or 50 when its wrap width is below 600.
float account_headline_size(float wrap_width);
// The headline's wrap width: the text column's share of the inner width,
// at most 660 (at least 10).
float headline_wrap(float page_width);
// The help row's community links, in rows that wrap from 16 points right of
// the support button to 36 points inside the page's right edge, 50 points
// apart each way: how many stand in a row, how many rows they take, and the
// help row's height.
struct CommunityGrid {
  float left = 0;  // the first link's left edge
  std::size_t per_row = 1;
  std::size_t rows = 0;
  float height = 0;
};
CommunityGrid community_grid(ui::Rect page, std::size_t count);
// Link i of the grid, for a help row whose top is `top`.
ui::Rect community_link(const CommunityGrid& grid, float top, std::size_t i);
// Every link's rect, and the row's height.
struct CommunityRow {
  std::vector<ui::Rect> links;
  float height = 0;
};
CommunityRow community_row(ui::Rect page, float top, std::size_t count);

// The banner's height: half the page height kept within 280..360, or what
// the text needs when that is more.
float account_banner_height(float page_height, float headline_height, float pitch_height);

}  // namespace quell::gui
