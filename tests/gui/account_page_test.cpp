// The account page's rules: what its link controls show and open (blank
// and missing addresses give the soon forms and open nothing), the
// community links' icons and labels, and the layout numbers that follow
// the page's size.
#include "launcher/gui/pages/account_page.hpp"

#include <gtest/gtest.h>

#include <string>

#include "launcher/gui/chrome/format.hpp"

namespace quell::gui {
namespace {

constexpr char32_t kMember = 0xED12, kManage = 0xEA99, kUser = 0xEB4D, kHelp = 0xF91D;
constexpr char32_t kGeneric = 0xF38F;

TEST(AccountLinks, PresentBlankAndMissingAddresses) {
  struct Case {
    const char* what;
    std::optional<std::string> url;
    bool enabled;
    std::string opened;
  };
  // The blank case includes an ideographic space (U+3000), so blankness goes by Unicode white
  // space and not just ASCII. Trimming only decides whether there is an address: one that is
  // present is opened exactly as given, spaces included.
  const Case cases[] = {
      {"missing", std::nullopt, false, ""},
      {"empty", "", false, ""},
      {"blank", " \t\u3000 ", false, ""},
      {"present", "https://example.com/", true, "https://example.com/"},
      {"spaces around it are kept", "  https://example.com/ ", true, "  https://example.com/ "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same address goes to all three controls, so one case checks each of them; the next test
    // shows that they don't depend on one another.
    const AccountInput input{.store_url = c.url, .account_url = c.url, .support_url = c.url};
    const AccountLinks links = account_links(input);
    for (const LinkControl* l : {&links.store, &links.account, &links.support}) {
      EXPECT_EQ(l->enabled, c.enabled) << l->label;
      EXPECT_EQ(l->url, c.opened) << l->label;
    }
    if (c.enabled) {
      EXPECT_EQ(links.store, (LinkControl{"BECOME A MEMBER", kMember, true, c.opened, {}}));
      EXPECT_EQ(links.account, (LinkControl{"MANAGE ACCOUNT", kManage, true, c.opened, {}}));
      EXPECT_EQ(links.support, (LinkControl{"SUPPORT", kHelp, true, c.opened, {}}));
    } else {
      // Without an address the account control changes its icon from kManage to kUser, while the
      // other two keep theirs. The support control is the one that gives no hint here.
      EXPECT_EQ(links.store, (LinkControl{"COMING SOON", kMember, false, "",
                                          "The membership store isn't open yet."}));
      EXPECT_EQ(links.account, (LinkControl{"ACCOUNT: SOON", kUser, false, "",
                                            "Account management is coming soon."}));
      EXPECT_EQ(links.support, (LinkControl{"SUPPORT: SOON", kHelp, false, "", {}}));
    }
  }
}

TEST(AccountLinks, EachAddressOnItsOwn) {
  const std::optional<std::string> account = "https://account.example.com/";
  // The designated initializer leaves the store and support addresses unset and the list of
  // community links empty.
  const AccountInput input{.account_url = account};
  const AccountLinks links = account_links(input);
  EXPECT_FALSE(links.store.enabled);
  EXPECT_TRUE(links.account.enabled);
  EXPECT_FALSE(links.support.enabled);
  EXPECT_TRUE(links.socials.empty());
}

TEST(AccountLinks, CommunityLinksInOrderWhateverTheirKind) {
  // Names differ in case and outer spaces to show that neither affects which kind is found.
  const std::vector<Social> socials = {
      {"Discord", "https://discord.example.com/"},
      {" YouTube ", "https://youtube.example.com/"},
      {"X", "https://x.example.com/"},
      {"twitter", "https://t.example.com/"},
      {"REDDIT", "https://reddit.example.com/"},
      {"Twitch", "https://twitch.example.com/"},
      {"Mastodon", " https://m.example.com/ "},  // an unknown kind
      {"", "https://blank-name.example.com/"},
      {"Forum", "   "},  // a blank address: shown, never opened
      {"\u00DFtadt", ""},
  };
  const AccountLinks links = account_links({.socials = socials});
  struct Expected {
    char32_t icon;
    const char* label;
    bool enabled;
    std::string url;
  };
  // Same order as the input, with nothing dropped. "X" and "twitter" share an icon but keep their
  // own labels, and an empty name is shown as "Link". The last label starts with two capitals
  // because the upper-case form of ß is "SS".
  const Expected expected[] = {
      {0xECE3, "Discord", true, "https://discord.example.com/"},
      {0xEC90, "Youtube", true, "https://youtube.example.com/"},
      {64527, "X", true, "https://x.example.com/"},
      {64527, "Twitter", true, "https://t.example.com/"},
      {0xEC8E, "Reddit", true, "https://reddit.example.com/"},
      {0xED05, "Twitch", true, "https://twitch.example.com/"},
      {kGeneric, "Mastodon", true, " https://m.example.com/ "},
      {kGeneric, "Link", true, "https://blank-name.example.com/"},
      {kGeneric, "Forum", false, ""},
      {kGeneric, "SStadt", false, ""},
  };
  // Must stop the test on a mismatch, since the loop indexes `expected` by the number of links.
  ASSERT_EQ(links.socials.size(), std::size(expected));
  for (std::size_t i = 0; i < links.socials.size(); ++i) {
    SCOPED_TRACE(i);
    const LinkControl& l = links.socials[i];
    EXPECT_EQ(l.icon, expected[i].icon);
    // A community link carries its label in the hint.
    EXPECT_EQ(l.hint, std::optional<std::string>(expected[i].label));
    EXPECT_EQ(l.enabled, expected[i].enabled);
    EXPECT_EQ(l.url, expected[i].url);
  }
}

TEST(SocialLabel, TrimmedLowerCasedFirstLetterUp) {
  EXPECT_EQ(social_label("  yOuTuBe "), "Youtube");
  EXPECT_EQ(social_label(" \t "), "Link");
  // The escape takes exactly four hex digits, so the C after it is a letter of the name. The
  // accented capital is handled as one character, not as two bytes.
  EXPECT_EQ(social_label("\u00C9COLE"), "\u00C9cole");
  EXPECT_EQ(social_icon(" Discord\t"), 0xECE3u);
  // The whole trimmed name has to match; starting with a known kind is not enough.
  EXPECT_EQ(social_icon("discordapp"), kGeneric);
}

TEST(SocialLabel, AHugeNameCostsWhatARowShows) {
  const std::string huge(4'000'000, 'A');
  // Cut to kRowTextChars characters with no ellipsis: one capital and the rest in lower case.
  EXPECT_EQ(social_label(huge), "A" + std::string(kRowTextChars - 1, 'a'));
  EXPECT_EQ(social_icon(huge), kGeneric);
  // Cutting before trimming would leave nothing but spaces, and the kind would be lost.
  EXPECT_EQ(social_icon(std::string(100'000, ' ') + "Discord"), 0xECE3u) << "trimmed first";
}

TEST(CommunityGrid, RowsOfLinksAsWideAsThePageAllows) {
  const ui::Rect page{{92, 52}, {1280, 672}};
  // From 16 right of the 180-point support button to 36 inside the right
  // edge: 920 points, room for 18 links 50 apart.
  const CommunityGrid grid = community_grid(page, 100'000);
  // Eighteen links take 17 × 50 + 42 = 892 points; a nineteenth would need 942.
  EXPECT_EQ(grid.per_row, 18u);
  // 5,555 full rows hold 99,990 links, and the last 10 need one more row.
  EXPECT_EQ(grid.rows, 5556u);
  EXPECT_FLOAT_EQ(grid.height, 56 + 5555 * 50);
  // Link 56 sits in row 3, column 2, both counted from 0: 2 × 50 = 100 points across and 3 × 50 =
  // 150 down. The 1000 is the top passed in.
  EXPECT_EQ(community_link(grid, 1000, 18 * 3 + 2),
            ui::Rect::from_size({92 + 36 + 180 + 16 + 100, 1000 + 4 + 150}, {42, 42}));
  EXPECT_EQ(community_grid(page, 0).height, 56) << "the support button's row alone";
  // A width of 300 leaves 300 - 36 - 180 - 16 - 36 = 32 points, less than a single link, yet the
  // count must not fall to 0, as the number of rows is worked out from it.
  EXPECT_EQ(community_grid({{0, 0}, {300, 100}}, 3).per_row, 1u) << "one a row at the least";
}

TEST(AccountLayout, PerkColumnsAndHeadline) {
  // The third column starts at exactly 1000.
  EXPECT_EQ(perk_columns(999), 2);
  EXPECT_EQ(perk_columns(1000), 3);
  // At a page width of 800 the headline wraps at 0.78 × 728 = 567.84.
  EXPECT_NEAR(headline_wrap(800), 567.84f, 0.01f);
  // 567.84 is below 600, where the larger headline size starts.
  EXPECT_EQ(account_headline_size(headline_wrap(800)), 50);
  EXPECT_EQ(account_headline_size(599.9f), 50);
  EXPECT_EQ(account_headline_size(600), 62);
  EXPECT_NEAR(headline_wrap(1188), 624.96f, 0.01f) << "0.56 of the inner width from 1100 on";
  // 0.56 × 1928 would be 1079.68, so the cap of 660 applies.
  EXPECT_FLOAT_EQ(headline_wrap(2000), 660);
  // The inner width, 20 - 72, is negative here; the floor of 10 keeps the wrap width positive.
  EXPECT_FLOAT_EQ(headline_wrap(20), 10);
}

TEST(AccountLayout, BannerHeight) {
  // Half of the first argument, held between 280 and 360: 400 gives 200 and is raised, 620 gives
  // 310 and is kept, 1600 gives 800 and is lowered. The last case exceeds 360 only because its
  // other two arguments are larger.
  EXPECT_FLOAT_EQ(account_banner_height(400, 40, 30), 280) << "never lower than 280";
  EXPECT_FLOAT_EQ(account_banner_height(620, 40, 30), 310);
  EXPECT_FLOAT_EQ(account_banner_height(1600, 40, 30), 360) << "nor higher than 360";
  EXPECT_FLOAT_EQ(account_banner_height(1600, 124, 69), 385) << "unless its text needs more";
}

}  // namespace
}  // namespace quell::gui
