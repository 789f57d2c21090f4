/*
 * Checks the frame's geometry, the online badge and the resizing of the window by its grips, all
 * as calculations on plain rects, maps and points. The layout tests pin exact coordinates, so a
 * changed bar height or margin fails in several of them at once. The badge is chosen from the
 * manifest, the world states and the outcome of the check, taken together. A resize is worked out
 * from where the drag began, not from the last frame.
 */
#include "launcher/gui/frame_layout.hpp"

#include <gtest/gtest.h>

#include "tests/gui/world_states.hpp"

namespace quell::gui {
namespace {

constexpr Rect kWindow{{0, 0}, {1280, 760}};

TEST(FrameGeometry, RegionsKeepTheirFixedSizes) {
  // The last window doesn't start at the origin, which catches a region measured from zero instead
  // of from the window's corner.
  for (const Rect w : {kWindow, Rect{{0, 0}, {980, 620}}, Rect{{5, 7}, {1205, 807}}}) {
    const FrameRegions r = frame_regions(w);
    EXPECT_EQ(r.top_bar, (Rect{w.min, {w.max.x, w.min.y + 52}}));
    EXPECT_EQ(r.rail, (Rect{{w.min.x, w.min.y + 52}, {w.min.x + 92, w.max.y - 88}}));
    EXPECT_EQ(r.page, (Rect{{w.min.x + 92, w.min.y + 52}, {w.max.x, w.max.y - 88}}));
    EXPECT_EQ(r.play_bar, (Rect{{w.min.x, w.max.y - 88}, w.max}));
  }
}

TEST(FrameGeometry, RailButtonsStandAtTopAndBottom) {
  // One entry for each button in the order of kRail; the loop runs to kRail.size(), so a longer
  // rail needs longer tables. The upper buttons stand 72 apart, 70 of height and a gap of 2, and
  // the lower pair is measured from the bottom of the window.
  const float tops[] = {66, 138, 210, 760 - 224, 760 - 162};
  const float heights[] = {70, 70, 70, 62, 62};
  for (std::size_t i = 0; i < kRail.size(); ++i) {
    const Rect r = rail_button_rect(kWindow, kRail[i]);
    EXPECT_EQ(r, (Rect{{0, tops[i]}, {92, tops[i] + heights[i]}})) << kRail[i].label;
  }
  // The lower pair ends 12 points above the play bar, at any height.
  for (float h : {620.0f, 760.0f, 1400.0f}) {
    const Rect w{{0, 0}, {1280, h}};
    EXPECT_EQ(rail_button_rect(w, kRail[4]).max.y, h - 88 - 12);
    EXPECT_EQ(rail_button_rect(w, kRail[3]).max.y, rail_button_rect(w, kRail[4]).min.y);
  }
}

TEST(FrameGeometry, TopBarControlsHangFromTheRightEdge) {
  const TopBarControls c = top_bar_controls({{0, 0}, {980, 620}});
  EXPECT_EQ(c.help, (Rect{{614, 9}, {650, 43}}));
  EXPECT_EQ(c.member, (Rect{{660, 9}, {856, 43}}));
  EXPECT_EQ(c.minimise, (Rect{{880, 8}, {926, 44}}));
  EXPECT_EQ(c.close, (Rect{{928, 8}, {974, 44}}));
  const auto grips = grip_rects(kWindow);
  // The edge grips stop 16 points short of the corner, and the corner grip is 16 square, so no
  // point belongs to two grips.
  EXPECT_EQ(grips[0], (Rect{{1274, 16}, {1280, 744}}));
  EXPECT_EQ(grips[1], (Rect{{16, 754}, {1264, 760}}));
  EXPECT_EQ(grips[2], (Rect{{1264, 744}, {1280, 760}}));
}

Manifest with_worlds(std::initializer_list<std::uint16_t> ids) {
  Manifest m;
  m.version = "1.0.0";
  for (auto id : ids) {
    WorldEntry world;
    world.id = id;
    m.worlds.push_back(world);
  }
  return m;
}

// The count is 1200 + 34 + 0 = 1,234; world 9 is left out because the manifest doesn't list it. A
// failed check wins over counts still in the map, but before the check is done those counts are
// shown. With a map that has entries but no world online the badge says WORLDS OFFLINE, even
// though one world is still being checked.
TEST(OnlineBadge, FirstMatchingRowOfTheTableWins) {
  const Manifest none = with_worlds({});
  const Manifest three = with_worlds({1, 2, 3});
  const WorldStatusMap empty;
  const WorldStatusMap quiet = {{1, test::checking()}, {2, test::offline()}};
  const WorldStatusMap busy = {{1, test::online(1200, 2000, 30)},
                               {2, test::online(34, 2000, 30)},
                               {3, test::online(0, 2000, 30)},
                               {9, test::online(5000, 9000, 30)}};  // not in the manifest
  const BadgeText offline{"OFFLINE MODE", Palette::bad};
  const BadgeText checking{"CHECKING WORLDS", Palette::dim};
  struct Case {
    const Manifest* manifest;
    const WorldStatusMap* worlds;
    bool online, check_done;
    std::optional<BadgeText> expected;
  };
  const Case cases[] = {
      {nullptr, &busy, true, true, std::nullopt},
      {&none, &busy, true, true, std::nullopt},
      {&none, &empty, false, false, std::nullopt},
      {&none, &empty, false, true, offline},
      {&three, &empty, true, true, checking},
      {&three, &empty, false, false, checking},
      {&three, &empty, false, true, offline},
      {&three, &busy, false, true, offline},  // the check failed: whatever the map holds
      {&three, &quiet, false, true, offline},
      {&three, &busy, true, true, BadgeText{"1,234 ONLINE", Palette::good}},
      {&three, &busy, false, false, BadgeText{"1,234 ONLINE", Palette::good}},
      {&three, &quiet, true, true, BadgeText{"WORLDS OFFLINE", Palette::bad}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(online_badge(c.manifest, *c.worlds, c.online, c.check_done), c.expected)
        << "case " << i;
  }
}

TEST(OnlineBadge, SumsPastTheThirtyTwoBitRange) {
  const Manifest two = with_worlds({1, 2});
  const WorldStatusMap full = {{1, test::online(4'000'000'000, 0, 1)},
                               {2, test::online(4'000'000'000, 0, 1)}};
  // A 32-bit sum would wrap round to 3,705,032,704.
  EXPECT_EQ(online_badge(&two, full, true, true)->text, "8,000,000,000 ONLINE");
}

TEST(ResizeDrag, FollowsThePointerOnItsAxesAboveTheFloor) {
  struct Case {
    Grip grip;
    Vec2 pointer;
    Vec2 expected;
  };
  const Vec2 start{1280, 760}, from{1275, 755};
  const Case cases[] = {
      {kGrips[0], {1375, 700}, {1380, 760}},  // right edge: height stays as it began
      {kGrips[1], {900, 855}, {1280, 860}},   // bottom edge: width stays
      {kGrips[2], {1325, 805}, {1330, 810}},  // corner: both
      {kGrips[2], {0, 0}, {980, 620}},        // never below 980 x 620
      {kGrips[0], {100, 755}, {980, 760}},   {kGrips[1], {1275, 10}, {1280, 620}},
  };
  // The new size is the starting size plus the pointer's way since the start, on the grip's axes
  // only: 1375 - 1275 = 100 makes 1280 into 1380. The floor is applied to each axis by itself.
  for (const Case& c : cases) {
    const ResizeDrag drag{start, from, c.grip.horizontal, c.grip.vertical};
    EXPECT_EQ(resized_size(drag, c.pointer), c.expected);
  }
  // Fractions of a point are ignored up to a limit between these two cases, so rounding alone is
  // not taken for a new size. A change on one axis is enough.
  EXPECT_FALSE(size_differs({1000, 700}, {1000.3f, 700.3f}));
  EXPECT_TRUE(size_differs({1000, 700}, {1000.4f, 700.4f}));
  EXPECT_TRUE(size_differs({1000, 700}, {1000, 699}));
}

}  // namespace
}  // namespace quell::gui
