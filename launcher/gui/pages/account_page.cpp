// The account and membership page: the membership banner with the store
// and account buttons, the member perks, the free-or-member table, help
// and community links, and a closing note. It takes no payment: every
// control opens a web address from the manifest in the browser. Only the
// community links in view are drawn, so the manifest may list any number.
#include "launcher/gui/pages/account_page.hpp"

#include <algorithm>

#include "launcher/gui/app.hpp"
#include "launcher/gui/chrome/buttons.hpp"
#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/chrome/page_switch.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/pages/banner_picture.hpp"
#include "launcher/gui/toolkit/equal_rows.hpp"
#include "launcher/gui/toolkit/upper_case.hpp"
#include "launcher/paths.hpp"
#include "tarn_shared/text.hpp"

namespace quell::gui {

// The marketing texts keep the lengths the page was laid out for.
constexpr std::string_view kRegionsText =
    "Cross into the Saltmarsh, then Fenmarch, Cinderholt, Greywold, Oxbridge Vale, Harrow Down, "
    "Ashby and five more regions.";
constexpr std::string_view kBossesText =
    "Face the Mire King, Old Tallow, the Bellwright, Sister Ash, the Rustjaw and Grey Meg, and "
    "more, each with a pet and log page.";
constexpr std::string_view kGearText =
    "The best arms and armour in the land, from military alloy and the Saltmarsh.";
constexpr std::string_view kPitch =
    "Brackwater County and thirteen of seventeen skills are free to play. Members get four more "
    "skills, their own Homestead, the Saltmarsh, ten more regions, a dozen more bosses, "
    "motorbikes, and military gear.";
constexpr std::string_view kMapMember = "+ the Saltmarsh and ten regions";
constexpr std::string_view kHomesteadMember = "Your own Homestead on Tanner Lane";
// The counts are in bytes, so rewording a text stops the build until its length matches again or
// the number here is changed too.
static_assert(kRegionsText.size() == 119 && kBossesText.size() == 125 && kGearText.size() == 76);
static_assert(kPitch.size() == 204 && kMapMember.size() == 31 && kHomesteadMember.size() == 33);

// perk_card makes its widget id from the title, so no two titles may be the same. Six cards fill
// whole rows in both layouts: three rows of two or two rows of three.
const std::array<Perk, 6> PERKS{{
    {"Four more skills", Icons::star,
     "Stealth, Farming, Construction and Armoury: pick pockets and locks, grow crops, build your "
     "own Homestead and upgrade your gear with blueprints."},
    {"The world past the fence", Icons::map, kRegionsText},
    {"Twelve more bosses", Icons::skull, kBossesText},
    {"Motorbikes", Icons::motorbike,
     "Build and fuel trail bikes, road bikes and V-twin tourers, and leave the horde behind."},
    {"Military gear", Icons::shield, kGearText},
    {"Quests, trade and storage", Icons::coins,
     "Story quests beyond the fence, eight offer slots on the Haul instead of three, and double "
     "the locker space."},
}};

// The figures repeat those in PERKS and kPitch and must change with them: 8 bosses and twelve more
// make 20, 13 skills and four more make 17, and 3 offer slots become 8.
const std::array<ComparisonRow, 8> COMPARISON{{
    {"Map", "Brackwater County", kMapMember},
    {"Skills", "13 skills", "All 17: + Stealth, Farming, Construction, Armoury"},
    {"Homestead", "-", kHomesteadMember},
    {"Bosses", "8 bosses", "All 20 bosses"},
    {"Vehicles", "Bicycles", "Bicycles and motorbikes"},
    {"Gear", "Four metal tiers", "+ Military gear and Armoury upgrades"},
    {"Haul offers", "3 slots", "8 slots"},
    {"Locker", "200 slots", "400 slots"},
}};

namespace {

constexpr float kInset = 36;
constexpr float kSectionHeader = 44;

// Banner.
constexpr std::string_view kHeadline = "GO BEYOND THE COUNTY LINE";
constexpr float kBannerLeft = 42;
// account_banner_height counts this offset again as its 74, so the two must change together.
constexpr float kHeadlineTop = 74;
constexpr float kPitchWrapMax = 580;
constexpr float kPitchLineHeight = 23;
constexpr Color kShade0{12, 11, 10, 247};
constexpr Color kShade40{9, 8, 8, 191};
constexpr Color kShade75{1, 1, 1, 26};
constexpr Color kShade100{4, 3, 3, 77};
constexpr Color kShadeTop{5, 4, 4, 102};
constexpr Color kShadeFoot{16, 9, 3, 26};
constexpr float kFootShade = 120;
constexpr char32_t kMemberIcon = Icons::crown;
constexpr char32_t kManageIcon = Icons::external_link;
constexpr char32_t kSoonIcon = Icons::user;

// Perk cards.
constexpr float kCardGap = 16;
constexpr float kCardRowHeight = 152;
// A card and the gap under it make up one row, 136 + 16 = 152, so kCardRowHeight follows this and
// kCardGap.
constexpr float kCardHeight = 136;
constexpr float kCardRadius = 12;
constexpr Color kCardHover = rgb(31, 28, 25);
constexpr Color kCardBorderHover{155, 118, 46, 179};
constexpr Color kBadgeFill{31, 24, 9, 36};
constexpr Color kBadgeRing{111, 84, 33, 128};

// Comparison table.
constexpr float kTableBlock = 376;
// One header row and the eight rows of COMPARISON at kTableRow each: 9 * 40 = 360. Another row
// there needs 40 more here and in kTableBlock, which adds 16 of space below.
constexpr float kTableHeight = 360;
constexpr float kTableMaxWidth = 900;
constexpr float kTableRow = 40;
constexpr Color kMemberBand{16, 12, 5, 18};
constexpr Color kMemberBandEdge{78, 59, 23, 89};
constexpr Color kStripe{3, 3, 3, 3};
constexpr Color kTableRule{32, 29, 26, 204};
constexpr char32_t kCheckIcon = Icons::check;

// Help and community.
constexpr float kHelpRow = 56;
constexpr Vec2 kSupportSize{180, 42};
constexpr char32_t kSupportIcon = Icons::help;
constexpr float kLinkGap = 8;  // between links and between rows of them
constexpr float kLinkSize = 42;
constexpr float kLinkPitch = kLinkSize + kLinkGap;
constexpr Color kLinkHover = rgb(52, 46, 40);
// The longest name a community link's icon is chosen by, with room to
// spare: a longer one gets the generic icon.
constexpr std::size_t kIconNameBytes = 64;
constexpr std::string_view kClosingNote =
    "Membership is bought on the Quellmoor website. The launcher never asks for payment details.";

// The values are given by position, so their order must follow the members of PageSwitch. The last
// tells whether at least one account is saved.
PageSwitch page_switch(App& app) {
  return {app.page,         app.open_article, app.world_menu_open,           app.characters_open,
          app.sign_in.open, app.sign_in.busy, !app.accounts.accounts.empty()};
}

// Falls below zero on a page narrower than 72, which is why the headline and pitch widths have a
// floor of 10.
float inner_width(float page_width) {
  return page_width - 2 * kInset;
}
// The part of the inner width that banner text may take. A page of 1000 has 928 inside and gives
// 0.78 of it, about 724; one of 1100 has 1028 and gives 0.56, about 576.
float text_share(float page_width) {
  return page_width < 1100 ? 0.78f : 0.56f;
}

// An address that counts: there and not blank after trimming.
const std::string* present(const std::optional<std::string>& url) {
  // The result points into the caller's optional, so it lasts no longer than that input. The text
  // is returned untrimmed.
  return url && !tarn_shared::trim_white_space(*url).empty() ? &*url : nullptr;
}

// A null `url` gives the disabled "soon" form with an empty address. The hint is used in that form
// only, as an enabled button explains itself.
LinkControl link(const std::string* url, std::string_view label, char32_t icon,
                 std::string_view soon_label, char32_t soon_icon,
                 std::optional<std::string> soon_hint) {
  if (url) return {std::string(label), icon, true, *url, std::nullopt};
  return {std::string(soon_label), soon_icon, false, {}, std::move(soon_hint)};
}

// A button for a link control; opens its address when clicked.
void link_button(ui::Area& area, Rect rect, ui::Id id, const LinkControl& control, float size,
                 ButtonStyle style) {
  const ui::Response r =
      action_button(area, rect, id, control.label, size, control.icon, style, control.enabled);
  if (control.hint && r.hovered) area.ui().tooltip(r, *control.hint);
  // The second test of `enabled` makes sure the empty address of a "soon" control is never opened,
  // whatever the button reports.
  if (r.clicked && control.enabled) open_url(control.url);
}

void section_header(App& app, ui::Area& area, ui::Rect page, std::string_view title) {
  const Rect r = area.allocate({page.width(), kSectionHeader});
  // A negative expansion pulls in both sides by kInset, which lines the title up with the cards
  // and the table below it.
  page_section_header(page_switch(app), area, r.expand(-kInset, 0), title, std::nullopt);
}

// The headline and pitch are laid out before any space is taken, because the banner's height
// depends on how many rows they wrap to. Painting then goes from back to front: picture, shades,
// texts, buttons.
void banner(ui::Area& area, ui::Rect page, App& app, const AccountInput& input,
            const AccountLinks& links) {
  const float w = page.width();
  const float share = text_share(w) * inner_width(w);
  const float hw = headline_wrap(w);
  const ui::TextLayout headline =
      layout_run(area, kHeadline, display(account_headline_size(hw)), Palette::text, 1.5f, hw, 2);
  ui::TextFormat pitch_format = text_format(body(16), Palette::muted);
  pitch_format.line_height = kPitchLineHeight;
  const ui::TextLayout pitch = ui::layout_text(
      area.ui().fonts(), kPitch, pitch_format,
      {.max_width = std::max(std::min(share, kPitchWrapMax), 10.0f), .max_rows = 3});
  const Rect r =
      area.allocate({w, account_banner_height(page.height(), headline.size.y, pitch.size.y)});

  paint_banner_picture(area, r, app.images, "account", static_cast<float>(input.now), 0.6f, 0.5f);
  // Turns a fraction of the banner's width into a coordinate, so the shades scale with the window.
  const auto x = [&](float f) { return r.left() + f * r.width(); };
  const float y40 = r.top() + 0.4f * r.height();
  // The three strips meet at 0.4 and 0.75 of the width, and neighbours use the same colour at the
  // joint, so no edge shows there.
  paint_hgradient(area, {r.min, {x(0.4f), r.bottom()}}, kShade0, kShade40);
  paint_hgradient(area, {{x(0.4f), r.top()}, {x(0.75f), r.bottom()}}, kShade40, kShade75);
  paint_hgradient(area, {{x(0.75f), r.top()}, r.max}, kShade75, kShade100);
  // These two meet at 40% of the height, where both are transparent. The lower one ends in the
  // page's ground colour, so the picture fades into the page.
  paint_vgradient(area, {r.min, {r.right(), y40}}, kShadeTop, ui::TRANSPARENT);
  paint_vgradient(area, {{r.left(), y40}, r.max}, ui::TRANSPARENT, Palette::ground);
  paint_vgradient(area, {{r.left(), r.bottom() - kFootShade}, r.max}, ui::TRANSPARENT, kShadeFoot);

  const float left = page.left() + kBannerLeft;
  // The crown is placed from the rectangle the pill returns, so it follows the width of the chip's
  // text.
  const Rect chip = pill(area, "MEMBERSHIP", Palette::warn, true, left, r.top() + 40);
  paint_layout_centered(
      area, layout_run(area, glyph_text(kMemberIcon), icons(18), Palette::pale_gold, 0, kNoWrap, 0),
      {chip.right() + 16, chip.center().y});
  const ui::Painter p = area.painter();
  const float headline_top = r.top() + kHeadlineTop;
  if (!headline.empty()) p.text({left, headline_top}, headline);
  const float pitch_top = headline_top + headline.size.y + 8;
  if (!pitch.empty()) p.text({left, pitch_top}, pitch);

  // The steps of 8 and 22 and the button height of 48 are counted again in account_banner_height.
  // Change one without the other and the buttons may run past the banner's foot.
  const float y = pitch_top + pitch.size.y + 22;
  link_button(area, {{left, y}, {page.left() + 278, y + 48}}, ui::make_id("account-page", "store"),
              links.store, 16, ButtonStyle::Member);
  link_button(area, {{page.left() + 290, y}, {page.left() + 490, y + 48}},
              ui::make_id("account-page", "account"), links.account, 14.5f, ButtonStyle::Secondary);
  area.add_space(10);
}

void perk_card(ui::Area& area, Rect card, const Perk& perk) {
  const std::string title = ui::to_upper(perk.title);
  // Made from the upper-case title, so it stays the same when the cards reflow from three columns
  // to two and a running hover animation carries on.
  const ui::Id id = ui::make_id(title);
  // The card senses hovering only: it lights up but has no click action.
  const ui::Response r = area.interact(card, id, ui::Sense::Hover);
  const float t = area.ui().animate_bool(hover_anim_id(id), r.hovered, 0.16f);
  const ui::Painter p = area.painter();
  // At full hover the mix factor is 0.7, so the fill stops short of kCardHover.
  p.rect_filled(card, Corners::same(kCardRadius),
                mix(Palette::placeholder, kCardHover, std::min(1.0f, 0.7f * t)));
  // The clip is one unit smaller than the card on each side, which keeps the glow off the border.
  // Its strength doubles from 0.06 at rest to 0.12 at full hover.
  area.with_clip(card.shrink(1))
      .painter()
      .vgradient({card.min, {card.right(), card.top() + 42}},
                 Palette::warn.scaled(std::min(1.0f, 0.06f + 0.06f * t)), ui::TRANSPARENT);
  p.rect_stroke(card, Corners::same(kCardRadius), 1,
                mix(Palette::line, kCardBorderHover, std::min(t, 1.0f)));
  const Vec2 badge{card.left() + 36, card.top() + 36};
  p.circle_filled(badge, 20, kBadgeFill);
  p.circle_stroke(badge, 20, 1, kBadgeRing);
  paint_layout_centered(
      area, layout_run(area, glyph_text(perk.icon), icons(20), Palette::pale_gold, 0, kNoWrap, 0),
      badge);
  // The widths below leave out the margins on both sides: 84 is the title's offset of 68 and 16 at
  // the right, 40 is 20 on each side. The floor of 10 keeps them positive on a very narrow card.
  const float cw = card.width();
  paint_text(area, title, cond(16.5f), Palette::text, 1, card.left() + 68, card.top() + 24,
             std::max(cw - 84, 10.0f), 1.0f);
  paint_text(area, perk.text, body(13.5f), Palette::subtle, 3, card.left() + 20, card.top() + 66,
             std::max(cw - 40, 10.0f), 0);
}

void perks(ui::Area& area, ui::Rect page, App& app) {
  section_header(app, area, page, "WHAT MEMBERS GET");
  const float w = page.width();
  const int columns = perk_columns(w);
  // The gaps come off before the division. A page of 1000 has 928 inside; three columns have two
  // gaps, 32 in all, so each card is 896 / 3, about 298.7 wide.
  const float cw =
      (inner_width(w) - kCardGap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
  const auto n = static_cast<std::size_t>(columns);
  // The row count is rounded up, so a last row that isn't full would still be drawn: (6 + 3 - 1) /
  // 3 = 2 rows of three.
  ui::equal_rows(
      area, {w, kCardRowHeight}, (PERKS.size() + n - 1) / n, 0, [&](std::size_t r, Rect row) {
        // The upper bound stops at the last perk, in case the number of perks doesn't fill the
        // final row.
        for (std::size_t i = r * n; i < std::min(PERKS.size(), (r + 1) * n); ++i) {
          const float left = page.left() + kInset + static_cast<float>(i - r * n) * (cw + kCardGap);
          perk_card(area, Rect::from_size({left, row.top()}, {cw, kCardHeight}), PERKS[i]);
        }
      });
  area.add_space(14);
}

void comparison(ui::Area& area, ui::Rect page, App& app) {
  section_header(app, area, page, "FREE OR MEMBER");
  const Rect block = area.allocate({page.width(), kTableBlock});
  const float tw = std::min(inner_width(page.width()), kTableMaxWidth);
  const Rect table = Rect::from_size({page.left() + kInset, block.top()}, {tw, kTableHeight});
  const ui::Painter p = area.painter();
  p.rect_filled(table, Corners::same(kCardRadius), Palette::placeholder);
  p.rect_stroke(table, Corners::same(kCardRadius), 1, Palette::line);
  // The column starts are fractions of the table's width. At the full 900 the free column begins
  // 252 from the left and the member column 522.
  const float xf = table.left() + 0.28f * tw;
  const float xm = table.left() + 0.58f * tw;
  // The band is painted before the rules and texts, which must lie on top of it. It begins 16 left
  // of xm, and the stripes below end at that same edge.
  p.rect_filled({{xm - 16, table.top()}, table.max}, {0, kCardRadius, 0, kCardRadius}, kMemberBand);
  p.line({xm - 16, table.top()}, {xm - 16, table.bottom()}, 1, kMemberBandEdge);

  const float top = table.top();
  paint_text(area, "FREE", cond(14), Palette::subtle, 0, xf, top + 13, kNoWrap, 1.6f);
  paint_layout_centered(
      area, layout_run(area, glyph_text(kMemberIcon), icons(16), Palette::warn, 0, kNoWrap, 0),
      {xm + 8, top + 21});
  paint_text(area, "MEMBERS", cond(14), Palette::warn, 0, xm + 22, top + 13, kNoWrap, 1.6f);

  for (std::size_t k = 0; k < COMPARISON.size(); ++k) {
    const ComparisonRow& row = COMPARISON[k];
    // The heading takes the first 40, so row k starts at k + 1 row heights: the first at 40, the
    // eighth at 320, ending at the table's foot at 360.
    const float rt = top + kTableRow * static_cast<float>(k + 1);
    // A stripe starts one unit in to spare the table's border and ends at the member band, whose
    // tint stays even down the column.
    if (k % 2 == 0) p.rect_filled({{table.left() + 1, rt}, {xm - 16, rt + kTableRow}}, {}, kStripe);
    p.line({table.left() + 14, rt}, {table.right() - 14, rt}, 1, kTableRule);
    const float ty = rt + 11;
    // The text starts 22 in and its width takes off 32, so it ends 10 before the free column.
    paint_text(area, row.feature, strong(14.5f), Palette::text, 1, table.left() + 22, ty,
               xf - table.left() - 32, 0);
    // Ends at xm - 26, which is 10 before the member band.
    paint_text(area, row.free, body(14.5f), Palette::muted, 1, xf, ty, xm - xf - 26, 0);
    paint_layout_centered(
        area, layout_run(area, glyph_text(kCheckIcon), icons(16), Palette::warn, 0, kNoWrap, 0),
        {xm + 8, rt + 20});
    // Starts right of the check mark and ends 18 before the table's right edge.
    paint_text(area, row.member, strong(14.5f), Palette::pale_gold, 1, xm + 22, ty,
               table.right() - xm - 40, 0);
  }
  area.add_space(10);
}

void community_link_button(ui::Area& area, Rect rect, std::size_t index, const Social& link) {
  const LinkControl social = social_link(link);
  // The id comes from the position in the list, not the name, so two links with the same name
  // still get ids of their own.
  const ui::Response r = icon_button(area, rect, ui::make_id("community-link", index), social.icon,
                                     kLinkHover, 22, social.enabled);
  area.painter().rect_stroke(rect, Corners::same(6), 1, Palette::edge);
  // A disabled link shows its hint too, so its name can be read even when it has no address.
  if (r.hovered && social.hint) area.ui().tooltip(r, *social.hint);
  if (r.clicked && social.enabled) open_url(social.url);
}

// The support button and the rows of community links in view.
void help_and_community(ui::Area& area, ui::Rect page, App& app, const AccountLinks& buttons,
                        const std::vector<Social>& socials) {
  section_header(app, area, page, "HELP AND COMMUNITY");
  // The grid is worked out from the full count, so the page keeps its whole height and scroll
  // range although only the rows in view are drawn.
  const CommunityGrid grid = community_grid(page, socials.size());
  const Rect row = area.allocate({page.width(), grid.height});
  const Rect support = Rect::from_size({page.left() + kInset, row.top() + 4}, kSupportSize);
  link_button(area, support, ui::make_id("account-page", "support"), buttons.support, 14,
              ButtonStyle::Quiet);
  // The top offset of 4 and the pitch must match those in community_link, or rows would be left
  // out while still partly in view.
  const ui::RowRange rows = ui::rows_in_view(row.top() + 4, kLinkSize, kLinkPitch, grid.rows,
                                             area.clip().top(), area.clip().bottom(), 0);
  // The end row is exclusive, and the last row may be part full. With 14 a row and 20 links, rows
  // 1 to 2 cover links 14 to 19.
  for (std::size_t i = rows.first * grid.per_row;
       i < std::min(socials.size(), rows.end * grid.per_row); ++i)
    community_link_button(area, community_link(grid, row.top(), i), i, socials[i]);
  area.add_space(4);
  const Rect note = area.allocate({page.width(), 40});
  paint_text(area, kClosingNote, body(13), Palette::dim, 2, page.left() + kInset, note.top() + 8,
             page.width() - 2 * kInset, 0);
  area.add_space(20);
}

}  // namespace

// `socials` is left empty on purpose: the page calls this on every frame and makes the community
// links one by one as they come into view. account_links fills in the whole list.
AccountLinks account_buttons(const AccountInput& input) {
  return {
      link(present(input.store_url), "BECOME A MEMBER", kMemberIcon, "COMING SOON", kMemberIcon,
           "The membership store isn't open yet."),
      link(present(input.account_url), "MANAGE ACCOUNT", kManageIcon, "ACCOUNT: SOON", kSoonIcon,
           "Account management is coming soon."),
      link(present(input.support_url), "SUPPORT", kSupportIcon, "SUPPORT: SOON", kSupportIcon,
           std::nullopt),
      {},
  };
}

// The label is empty because the button shows an icon alone; the name goes into the hint. The
// address is handled as a view into `social`, or an empty one when it is blank.
LinkControl social_link(const Social& social) {
  const bool enabled = !tarn_shared::trim_white_space(social.url).empty();
  return {"", social_icon(social.name), enabled, enabled ? social.url : std::string_view(),
          social_label(social.name)};
}

AccountLinks account_links(const AccountInput& input) {
  AccountLinks links = account_buttons(input);
  links.socials.reserve(input.socials.size());
  for (const Social& s : input.socials) links.socials.push_back(social_link(s));
  return links;
}

char32_t social_icon(std::string_view name) {
  const std::string_view trimmed = tarn_shared::trim_white_space(name);
  // Tested before the lower-case copy is made, so a huge name from the manifest costs no copy
  // here.
  if (trimmed.size() > kIconNameBytes) return Icons::globe_link;
  const std::string key = ui::to_lower(trimmed);
  // The whole trimmed name must match, in either case: " Discord " gets its own icon, "Discord
  // server" the generic one.
  if (key == "discord") return Icons::discord;
  if (key == "twitter" || key == "x") return Icons::x_logo;
  if (key == "youtube") return Icons::youtube;
  if (key == "reddit") return Icons::reddit;
  if (key == "twitch") return Icons::twitch;
  return Icons::globe_link;
}

std::string social_label(std::string_view name) {
  const std::string_view trimmed = tarn_shared::trim_white_space(name);
  // A blank name still needs a text for the tooltip.
  if (trimmed.empty()) return "Link";
  return ui::upper_first(ui::to_lower(row_text(trimmed)));
}

int perk_columns(float page_width) {
  return page_width >= 1000 ? 3 : 2;
}

// On a page of 1000 the share is about 724 and the cap makes it 660; on one of 1200 it is 0.56 *
// 1128, about 632.
float headline_wrap(float page_width) {
  return std::max(std::min(text_share(page_width) * inner_width(page_width), 660.0f), 10.0f);
}

// Takes the result of headline_wrap, not the page width: a page of 800 wraps at about 568 and gets
// 50, one of 1200 wraps at about 632 and gets 62.
float account_headline_size(float wrap_width) {
  return wrap_width < 600 ? 50 : 62;
}

// For a page from 0 to 1000 the links start at 36 + 180 + 16 = 232 and have 732 of room, so 14 fit
// in a row. Twenty links then take two rows, 56 + 50 = 106 high.
CommunityGrid community_grid(ui::Rect page, std::size_t count) {
  CommunityGrid grid;
  grid.left = page.left() + kInset + kSupportSize.x + 16;
  // As many as fit between there and the page's inner right edge; one at
  // least.
  const float room = std::max(page.right() - kInset - grid.left, kLinkSize);
  // One gap is added because the last link in a row needs none after it: with the least room, 42,
  // this is 50 / 50 = 1.
  grid.per_row = std::max<std::size_t>(1, static_cast<std::size_t>((room + kLinkGap) / kLinkPitch));
  grid.rows = (count + grid.per_row - 1) / grid.per_row;
  // Without links the support button still needs its row. The test for zero also keeps the
  // unsigned subtraction from wrapping round to a huge height.
  grid.height = kHelpRow + static_cast<float>(grid.rows == 0 ? 0 : grid.rows - 1) * kLinkPitch;
  return grid;
}

// Positions follow from the index alone, so a link can be placed without those before it. With 14
// a row, link 15 is in column 1 of row 1, 50 right of and 50 below the first.
ui::Rect community_link(const CommunityGrid& grid, float top, std::size_t i) {
  const auto column = static_cast<float>(i % grid.per_row);
  const auto row = static_cast<float>(i / grid.per_row);
  return Rect::from_size({grid.left + column * kLinkPitch, top + 4 + row * kLinkPitch},
                         {kLinkSize, kLinkSize});
}

// Places every link, in view or not, through the same two functions as the page, so both agree on
// the positions.
CommunityRow community_row(ui::Rect page, float top, std::size_t count) {
  const CommunityGrid grid = community_grid(page, count);
  CommunityRow row;
  row.links.reserve(count);
  for (std::size_t i = 0; i < count; ++i) row.links.push_back(community_link(grid, top, i));
  row.height = grid.height;
  return row;
}

// The fixed parts add up to 192: 74 above the headline, 8 and 22 between the parts, 48 for the
// buttons and 40 below. A page 800 high asks for 360 after the clamp, but a headline of 120 and a
// pitch of 69 need 381, and the larger wins.
float account_banner_height(float page_height, float headline_height, float pitch_height) {
  const float needed = pitch_height + headline_height + 74 + 8 + 22 + 48 + 40;
  return std::max(std::clamp(page_height / 2, 280.0f, 360.0f), needed);
}

// Each section takes its space from `area` as it is drawn, so the order of the calls is the order
// down the page. The buttons are made once and shared by the banner and the help section.
void account_body(ui::Area& area, ui::Rect page, App& app, const AccountInput& input) {
  const AccountLinks buttons = account_buttons(input);
  banner(area, page, app, input, buttons);
  perks(area, page, app);
  comparison(area, page, app);
  help_and_community(area, page, app, buttons, input.socials);
}

}  // namespace quell::gui
