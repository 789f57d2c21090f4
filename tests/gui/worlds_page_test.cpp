// The worlds page's rules: the row texts in the manifest's order, the
// summary, the players bar, the row the game would open on, and the
// choice a click saves.
#include "launcher/gui/pages/worlds_page.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/gui/work/world_choice.hpp"
#include "tests/gui/world_states.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell::gui {
namespace {

using tarn_shared::protocol::WorldStatusMap;
using test::checking;
using test::offline;
using test::online;

// The argument order is not the entry's own: the address sits between name and members in the
// braces and is fixed, as these tests compare nothing with it. The defaults give a free world with
// blank texts, so a test spells out only what it checks.
WorldEntry world(std::uint16_t id, std::string name, bool members = false,
                 std::string location = "", std::string activity = "") {
  return {id, std::move(name), "127.0.0.1", members, std::move(location), std::move(activity)};
}

TEST(WorldRows, TextsInTheManifestsOrder) {
  // The ids run 9, 2, 5, 3, so rows sorted by id would fail. " \t " must be trimmed to nothing
  // before the test for a blank name, or world 2 would show white space instead of its caption.
  const std::vector<WorldEntry> worlds = {
      world(9, "  Emberfall ", false, "Frankfurt", "Trade"),
      world(2, " \t ", true, "", ""),
      world(5, "", false, "", ""),
      world(3, "Gullreach", true, " London", "PvP"),
  };
  // With no current world no row may be marked, which the loop checks through `selected`.
  const auto rows = world_rows(worlds, std::nullopt);
  // This must stop the test on failure: the loop runs over the rows but also indexes `expected`,
  // so a fifth row would read past its end.
  ASSERT_EQ(rows.size(), 4u);
  struct Expected {
    std::uint16_t id;
    const char *caption, *name, *location, *activity;
    Color activity_color;
    bool members;
  };
  const Expected expected[] = {
      {9, "World 9", "Emberfall", "Frankfurt", "Trade", Palette::muted, false},
      // A blank name shows the caption; a blank members activity "Members" in gold.
      {2, "World 2", "World 2", "-", "Members", Palette::warn, true},
      {5, "World 5", "World 5", "-", "Free to play", Palette::muted, false},
      // The location and activity are shown as listed; members texts are gold.
      {3, "World 3", "Gullreach", " London", "PvP", Palette::warn, true},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].id, expected[i].id);
    EXPECT_EQ(rows[i].caption, expected[i].caption);
    EXPECT_EQ(rows[i].name, expected[i].name);
    EXPECT_EQ(rows[i].location, expected[i].location);
    EXPECT_EQ(rows[i].activity, expected[i].activity);
    EXPECT_EQ(rows[i].activity_color, expected[i].activity_color);
    EXPECT_EQ(rows[i].members, expected[i].members);
    EXPECT_FALSE(rows[i].selected);
  }
  // A current id with no listed world to match gives no rows and no error.
  EXPECT_TRUE(world_rows({}, 1).empty());
}

// The row marked as the world the game opens on is the one that
// choose_world gives for the setting, so it follows the statuses when the
// setting names no listed world.
TEST(WorldRows, TheCurrentWorldFollowsTheChoiceRule) {
  // World 1 is for members, so "the first world" and "the first free world" differ: with 2 still
  // checking and 3 online, the choice is 3 although 1 is online too.
  const std::vector<WorldEntry> worlds = {world(1, "Ash", true), world(2, "Birch"),
                                          world(3, "Cedar")};
  struct Case {
    const char* what;
    std::uint16_t setting;
    WorldStatusMap statuses;
    std::vector<bool> selected;
  };
  const Case cases[] = {
      {"the setting's world, even offline",
       2,
       {{2, offline()}, {3, online(5, 100, 20)}},
       {false, true, false}},
      {"an unlisted setting, no statuses yet: the first", 7, {}, {true, false, false}},
      {"an unlisted setting: the first free world online",
       7,
       {{1, online(1, 10, 10)}, {2, checking()}, {3, online(5, 100, 20)}},
       {false, false, true}},
      {"an unlisted setting, no free world online: the first",
       7,
       {{1, online(1, 10, 10)}, {2, offline()}},
       {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto chosen = choose_world(c.setting, worlds, c.statuses);
    // The choice must be there before its id is read below; every case here lists worlds, so there
    // is one to fall back on.
    ASSERT_TRUE(chosen);
    const auto rows = world_rows(worlds, chosen->id);
    // Comparing the whole list of flags shows that the right row is marked and also that no second
    // one is.
    std::vector<bool> selected;
    for (const auto& row : rows) selected.push_back(row.selected);
    EXPECT_EQ(selected, c.selected);
  }
}

TEST(WorldsSummary, CountsOnlyOnlineWorldsAndTheirPlayers) {
  const std::vector<WorldEntry> worlds = {world(1, "A"), world(2, "B"), world(3, "C"),
                                          world(4, "D")};
  // Without statuses the total still counts the listed worlds; only the online count and the
  // players are 0.
  EXPECT_EQ(worlds_summary(worlds, {}),
            "0 of 4 worlds online  ·  0 survivors in the county right now");
  // World 4 has no entry: it counts as checking, not online.
  const WorldStatusMap statuses = {{1, online(1200, 2000, 30)},
                                   {2, offline()},
                                   {3, online(4'294'967'295u, 0, 99)},
                                   {9, online(50, 100, 10)}};
  // 1,200 + 4,294,967,295 = 4,294,968,495, which is over the 32-bit limit, so the sum needs a
  // wider type than one world's count. World 9 is online but not listed, so its 50 players stay
  // out.
  EXPECT_EQ(worlds_summary(worlds, statuses),
            "2 of 4 worlds online  ·  4,294,968,495 survivors in the county right now");
  // An empty list has its own text, even when statuses are present.
  EXPECT_EQ(worlds_summary({}, statuses), "No worlds are listed in this release.");
}

TEST(PlayersBar, FillAndColour) {
  struct Case {
    std::uint32_t players, capacity;
    float fill, share;
    Color color;
  };
  // The colour changes at exactly 0.6 and 0.9: 59 of 100 is still good and 60 is warn, 89 is still
  // warn and 90 is bad.
  const Case cases[] = {
      {3, 0, 1.0f, 1.0f, Palette::bad},  // capacity 0: players over 1, capped
      {0, 0, 0.0f, 0.02f, Palette::good},
      {59, 100, 0.59f, 0.59f, Palette::good},
      {60, 100, 0.6f, 0.6f, Palette::warn},
      {89, 100, 0.89f, 0.89f, Palette::warn},
      {90, 100, 0.9f, 0.9f, Palette::bad},
      {0, 100, 0.0f, 0.02f, Palette::good},  // empty: a sliver of 2 %
      {1, 100, 0.01f, 0.02f, Palette::good},
      {250, 100, 1.0f, 1.0f, Palette::bad},
      {4'294'967'295u, 4'294'967'295u, 1.0f, 1.0f, Palette::bad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.players << " of " << c.capacity);
    // Share and colour both come from the fill. The 2 % minimum belongs to the share alone: 1 of
    // 100 keeps a fill of 0.01 but is drawn as 0.02.
    const float fill = player_fill(c.players, c.capacity);
    EXPECT_FLOAT_EQ(fill, c.fill);
    EXPECT_FLOAT_EQ(bar_share(fill), c.share);
    EXPECT_EQ(load_color(fill), c.color);
  }
}

TEST(ChooseWorldRow, SavesTheSettingAtOnce) {
  quell::test::TempDir home;
  quell::test::ScopedLog log(home.path());
  Settings settings;
  // Fields other than the world are set so that a save which dropped them would show up in the
  // comparison below.
  settings.install_dir = "/games/quellmoor";
  settings.close_on_play = true;
  choose_world_row(settings, 4);
  EXPECT_EQ(settings.world, 4);
  EXPECT_EQ(read_settings(), settings) << "the other settings are written unchanged";
  choose_world_row(settings, 4);
  EXPECT_EQ(read_settings(), settings) << "choosing the chosen world again changes nothing";
}

}  // namespace
}  // namespace quell::gui
