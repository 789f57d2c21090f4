// Long lists from a manifest on the Patch notes and Worlds pages: a million
// empty notes, a 4 MB note, a hundred thousand worlds (their ids wrapping,
// or all one id). Drawn through the whole window, each frame draws only the
// rows in view, a row near the end can be scrolled to and is drawn (and
// clicked) where expected, and an ordinary release is laid out exactly from
// the first frame. Also what lets a frame skip the list: the status map
// shared by the frames, the facts worked out of the world list, and which
// rows lie in view.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "launcher/gui/frame_update.hpp"
#include "launcher/gui/pages/patch_notes_page.hpp"
#include "launcher/gui/pages/worlds_page.hpp"
#include "launcher/gui/toolkit/equal_rows.hpp"
#include "launcher/gui/toolkit/scroll_area.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"
#include "launcher/gui/work/image_cache.hpp"
#include "launcher/gui/work/world_choice.hpp"
#include "launcher/gui/work/world_facts.hpp"
#include "launcher/gui/work/world_statuses.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/gui/scene.hpp"
#include "tests/gui/world_states.hpp"

namespace quell::gui::test {
namespace {

constexpr ui::Vec2 kWindow{1280, 760};
// The page area of that window and what the pages put above their lists.
constexpr float kPageTop = 52;
constexpr float kPageHeight = 760 - 52 - 88;
constexpr float kPageLeft = 92;
constexpr float kNotesBanner = 128 + 6;          // the banner and the layout's gap
constexpr float kWorldsHead = 210 + 6 + 34 + 6;  // banner, header row, their gaps
constexpr float kNotePitch = 22 + 20;            // one row of text and the gaps
constexpr float kWorldPitch = 62 + 6;
// The most rows of either list the page's 620 points can show, with the
// few points drawn around the view.
constexpr std::size_t kMostNotesDrawn = 620 / 42 + 5;
constexpr std::size_t kMostWorldsDrawn = 620 / 68 + 4;

// --- the whole window ------------------------------------------------------

class LongLists : public AppTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scene_);
    app_ = make_play_app();
  }
  void TearDown() override {
    if (app_) scene_.frame([&](ui::Ui& ui) { release_images(app_->images, ui.textures()); });
  }

  // Holds `m` as after the first check.
  void hold(Manifest m, Page page) {
    manifest_ = share_manifest(std::move(m));
    app_->shared->with([&](SharedState& s) {
      s.manifest = manifest_;
      s.check_done = true;
    });
    app_->page = page;
  }
  void frame() {
    scene_.frame([&](ui::Ui& ui) { app_update(*app_, ui); });
  }
  ui::CapturedFrame paint() {
    return scene_.paint([&](ui::Ui& ui) { app_update(*app_, ui); });
  }
  void step(std::optional<ui::Vec2> at, bool down) {
    input_.pointer = at;
    input_.down[0] = down;
    scene_.shell().set_synthetic_input(input_);
    frame();
  }
  void click(ui::Vec2 at) {
    step(at, false);
    step(at, false);
    step(at, true);
    step(at, false);
  }

  ui::ScrollState& scroll(std::string_view page) {
    return scene_.ui().memory<ui::ScrollState>(ui::make_id("page-scroll", page));
  }
  // Scrolls the page so that its content point `y` (from the content's
  // top) is at the top of the view.
  void scroll_to(std::string_view page, double y) { scroll(page).offset = static_cast<float>(y); }

  Scene scene_{kWindow};
  ui::SyntheticInput input_;
  std::unique_ptr<App> app_;
  SharedManifest manifest_;
};

Manifest release() {
  Manifest m;
  m.version = "1.0.0";
  return m;
}

// Pixels of the FIX tag's green in the rectangle.
int green_pixels(const ui::CapturedFrame& f, ui::Rect r) {
  int n = 0;
  for (int y = std::max(0, static_cast<int>(r.top()));
       y < std::min(f.height, static_cast<int>(r.bottom())); ++y)
    for (int x = static_cast<int>(r.left()); x < static_cast<int>(r.right()); ++x) {
      const Pixel p = pixel(f, x, y);
      n += p.g > 120 && p.g > p.r + 40 && p.g > p.b + 50;
    }
  return n;
}

std::string four_mb_of_words() {
  std::string text;
  while (text.size() < 4'000'000) text += "words ";
  return text;
}

// The height a note takes in the list, laid out whole the way the list
// lays out a note.
double laid_height(ui::Ui& ui, std::string_view line) {
  ui::TextFormat f;
  f.font = {ui::Family::Proportional, 15};
  f.line_height = 22;
  const ui::Wrap wrap{std::max(notes_list_width(1280 - kPageLeft) - 130, 10.0f), 0};
  const ui::TextLayout l = ui::layout_text(ui.fonts(), shown_note(line).text, f, wrap);
  return std::max(l.size.y, 22.0f) + 20;
}

struct NotesCase {
  const char* name;
  std::function<std::vector<std::string>()> notes;
  // A FIX note after notes of one row each (none: the last note only).
  std::optional<std::size_t> marked;
};

const NotesCase kNotesCases[] = {
    {"a_million_empty_notes",
     [] {
       std::vector<std::string> notes(1'000'000);
       notes[500'000] = "fix: the middle note";
       notes.back() = "fix: the last note";
       return notes;
     },
     500'000},
    {"a_4_mb_note",
     [] {
       return std::vector<std::string>{"new: short", four_mb_of_words(), "fix: the last note"};
     },
     std::nullopt},
};

class LongNotes : public LongLists, public ::testing::WithParamInterface<NotesCase> {
 protected:
  // Pixels of a FIX tag whose top is at `top` (give or take what float
  // positions so far down a list allow), and the number of green pixels in
  // the 50 points above it.
  std::pair<int, int> fix_tag_at(const ui::CapturedFrame& f, float top) {
    const float x = kPageLeft + 36 + 22;
    return {green_pixels(f, {{x, top - 8}, {x + 40, top + 26}}),
            green_pixels(f, {{x, top - 60}, {x + 40, top - 10}})};
  }
};

TEST_P(LongNotes, EachFrameDrawsTheNotesInViewAndAnyCanBeScrolledTo) {
  const NotesCase& c = GetParam();
  Manifest m = release();
  m.notes = c.notes();
  const std::size_t n = m.notes.size();
  hold(std::move(m), Page::PatchNotes);
  // Measured a slice per frame; every frame draws only what is in view.
  for (int i = 0; i < 400 && patch_notes_progress(scene_.ui()).measured < n; ++i) {
    frame();
    EXPECT_LE(patch_notes_progress(scene_.ui()).drawn.size(), kMostNotesDrawn);
  }
  ASSERT_EQ(patch_notes_progress(scene_.ui()).measured, n);
  frame();
  EXPECT_EQ(patch_notes_progress(scene_.ui()).laid_out, 0u)
      << "the notes in view keep their layouts";

  if (c.marked) {
    // The marked note 200 points below the view's top.
    scroll_to("patch", kNotesBanner + 22 + static_cast<double>(*c.marked) * kNotePitch - 200);
    const ui::CapturedFrame f = paint();
    const ui::RowRange drawn = patch_notes_progress(scene_.ui()).drawn;
    EXPECT_TRUE(drawn.first < *c.marked && *c.marked < drawn.end);
    EXPECT_LE(drawn.size(), kMostNotesDrawn);
    const auto [tag, above] = fix_tag_at(f, kPageTop + 200);
    EXPECT_GT(tag, 20) << "its FIX tag";
    EXPECT_EQ(above, 0) << "nothing green above it";
  }
  // At the end of the list: the last note's tag 58 points above the card's
  // bottom, which is 10 points above the page's bottom.
  scroll_to("patch", scroll("patch").content_height);
  const ui::CapturedFrame f = paint();
  const ui::RowRange drawn = patch_notes_progress(scene_.ui()).drawn;
  EXPECT_EQ(drawn.end, n) << "the last note is drawn";
  EXPECT_LE(drawn.size(), kMostNotesDrawn);
  const auto [tag, above] = fix_tag_at(f, kPageTop + kPageHeight - 10 - 58);
  EXPECT_GT(tag, 20) << "the last note's FIX tag";
  EXPECT_EQ(above, 0) << "nothing green above it";
}

INSTANTIATE_TEST_SUITE_P(Table, LongNotes, ::testing::ValuesIn(kNotesCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LongLists, AnOrdinaryReleaseIsLaidOutWhollyOnTheFirstFrame) {
  Manifest m = release();
  for (int i = 0; i < 400; ++i) {
    std::string note = fmt::format("fix: bridge {} holds", i);
    if (i % 7 == 0) note += " and the carts keep their cargo across every world change they make";
    if (i % 11 == 0) note += "\nnew line of the same note";
    if (i % 13 == 0) note = "";
    m.notes.push_back(note);
  }
  const std::vector<std::string> notes = m.notes;
  hold(std::move(m), Page::PatchNotes);
  frame();
  EXPECT_EQ(patch_notes_progress(scene_.ui()).measured, notes.size()) << "all on the first frame";
  double height = 38;
  for (const std::string& note : notes) height += laid_height(scene_.ui(), note);
  // The content: the banner, then the card and the 10 points after it.
  EXPECT_NEAR(scroll("patch").content_height, kNotesBanner + height + 10, 0.01);
}

TEST(ShownNote, ALongNoteIsCutBeforeItIsLaidOut) {
  const PatchNote cut = shown_note("  fix: " + four_mb_of_words());
  EXPECT_EQ(cut.label, "FIX");
  EXPECT_LE(cut.text.size(), kNoteChars * 4);
  EXPECT_TRUE(cut.text.ends_with("\u2026"));
  EXPECT_TRUE(cut.text.starts_with("Words words"));
  const std::string whole(kNoteChars, 'x');
  EXPECT_EQ(shown_note(whole).text, whole) << "as long as a note may be: whole";
}

struct WorldsCase {
  const char* name;
  std::function<std::uint16_t(std::size_t)> id;
};

const WorldsCase kWorldsCases[] = {
    {"ids_wrapping", [](std::size_t i) { return static_cast<std::uint16_t>(i % 65'536); }},
    {"all_one_id", [](std::size_t) { return std::uint16_t{7}; }},
};

class LongWorlds : public LongLists, public ::testing::WithParamInterface<WorldsCase> {};

TEST_P(LongWorlds, EachFrameDrawsTheRowsInViewAndAFarRowCanBeChosen) {
  constexpr std::size_t n = 100'000;
  Manifest m = release();
  m.worlds.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    m.worlds.push_back({GetParam().id(i), fmt::format("W{}", i), "127.0.0.1", false, "", ""});
  hold(std::move(m), Page::Worlds);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(worlds_in_view(scene_.ui()).first, 0u);
  EXPECT_LE(worlds_in_view(scene_.ui()).size(), kMostWorldsDrawn);

  // Row 99,990 at the view's top: drawn there, and a click on it chooses
  // its world.
  const std::size_t far = n - 10;
  scroll_to("worlds", kWorldsHead + static_cast<double>(far) * kWorldPitch);
  for (int i = 0; i < 2; ++i) frame();
  const ui::RowRange drawn = worlds_in_view(scene_.ui());
  EXPECT_LE(drawn.first, far);
  EXPECT_EQ(drawn.end, n);
  EXPECT_LE(drawn.size(), kMostWorldsDrawn);
  app_->settings.world = 65'535;  // listed by none
  click({700, kPageTop + 32});
  EXPECT_EQ(app_->settings.world, app_->shared->copy().manifest->worlds[far].id);

  // The summary, worked out once for the list and the made-up statuses:
  // every listing online, 50 players each from the fifth world on (an id
  // listed again takes the later world's status).
  EXPECT_EQ(app_->world_facts.of, manifest_);
  EXPECT_EQ(worlds_summary(n, app_->world_facts.tally),
            "100000 of 100000 worlds online  \u00b7  5,000,000 survivors in the county right now");
}

INSTANTIATE_TEST_SUITE_P(Table, LongWorlds, ::testing::ValuesIn(kWorldsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- what a frame takes instead of the lists ------------------------------

TEST(WorldStatuses, SharedUntilWritten) {
  WorldStatuses a{{1, online(5, 10, 20)}};
  const WorldStatuses b = a;
  EXPECT_TRUE(a.same(b)) << "a copy shares the map";
  a[2] = offline();
  EXPECT_FALSE(a.same(b));
  EXPECT_EQ(b.size(), 1u) << "the other holder's map is unchanged";
  EXPECT_EQ(a.size(), 2u);
  WorldStatuses alone = a;
  a = WorldStatuses{};
  const WorldStatuses before = alone;
  alone.edit([](WorldStatuses::Map& map) { map.erase(1); });
  EXPECT_EQ(before.size(), 2u);
  EXPECT_EQ(world_status(alone, 1), checking()) << "no entry: checking";
  EXPECT_TRUE(WorldStatuses{}.same(WorldStatuses{})) << "nothing written: both empty";
}

WorldEntry world(std::uint16_t id, bool members, std::string host = "127.0.0.1") {
  return WorldEntry{id, "World", std::move(host), members, "", ""};
}

struct FactsCase {
  const char* what;
  std::vector<WorldEntry> worlds;
  WorldStatusMap statuses;
  std::size_t online;
  std::uint64_t players;
};

const FactsCase kFactsCases[] = {
    {"none", {}, {{1, online(5, 10, 1)}}, 0, 0},
    {"no statuses yet", {world(1, false), world(2, true)}, {}, 0, 0},
    {"each listing counts",
     {world(1, true), world(2, false), world(1, false), world(3, false), world(1, true)},
     {{1, online(7, 10, 1)}, {2, offline()}, {3, checking()}, {9, online(100, 100, 1)}},
     3,
     21},
    {"given or not, listed worlds count",
     {world(4, false, "a,5=evil"), world(5, false), world(4, false)},
     {{4, online(2, 10, 1)}, {5, online(3, 10, 1)}},
     3,
     7},
    {"the first free online world after members and refused ones",
     {world(1, true), world(2, false, "a,5=evil"), world(2, false), world(3, false),
      world(2, true)},
     {{1, online(1, 10, 1)}, {2, online(1, 10, 1)}, {3, online(1, 10, 1)}},
     5,
     5},
    {"nothing the game is given",
     {world(1, false, "a,5=evil"), world(2, false, "")},
     {{1, online(1, 1, 1)}},
     1,
     1},
};

TEST(WorldFacts, AgreeWithTheListWalkedAnew) {
  for (const FactsCase& c : kFactsCases) {
    SCOPED_TRACE(c.what);
    const ListedWorlds listed = list_worlds(c.worlds);
    const WorldTally tally = tally_worlds(listed, c.statuses);
    EXPECT_EQ(tally.online, c.online);
    EXPECT_EQ(tally.players, c.players);
    EXPECT_EQ(tally.statuses_known, !c.statuses.empty());
    // The world the game opens on, for every wanted id that matters.
    std::vector<std::uint16_t> wanted = {0, 9, 65'535};
    for (const WorldEntry& w : c.worlds) wanted.push_back(w.id);
    for (const std::uint16_t id : wanted) {
      const auto walked = choose_world(id, c.worlds, c.statuses);
      const auto index = chosen_world(listed, tally, id);
      ASSERT_EQ(index.has_value(), walked.has_value()) << id;
      if (index) {
        EXPECT_EQ(c.worlds[*index], *walked) << id;
      }
    }
    // Each world's occurrence of its id.
    for (std::size_t i = 0; i < c.worlds.size(); ++i) {
      std::uint32_t before = 0;
      for (std::size_t j = 0; j < i; ++j) before += c.worlds[j].id == c.worlds[i].id;
      EXPECT_EQ(listed.occurrence[i], before) << i;
    }
  }
}

TEST(WorldFacts, FollowTheManifestAndTheMap) {
  Manifest m;
  m.worlds = {world(1, false), world(2, false)};
  const SharedManifest first = share_manifest(m);
  WorldStatuses statuses{{1, online(4, 10, 1)}};
  WorldFactsCache cache;
  EXPECT_EQ(world_facts_for(cache, first, statuses).tally.players, 4u);
  EXPECT_EQ(chosen_world(cache, 9)->id, 1);

  const WorldStatuses taken = statuses;  // as a frame holds it
  statuses[1] = offline();
  statuses[2] = online(6, 10, 1);
  EXPECT_EQ(world_facts_for(cache, first, statuses).tally.players, 6u) << "a written map";
  EXPECT_EQ(chosen_world(cache, 9)->id, 2);
  EXPECT_EQ(world_facts_for(cache, first, taken).tally.players, 4u) << "the frame's own";

  m.worlds = {world(2, false), world(2, false), world(3, true)};
  const SharedManifest second = share_manifest(m);
  const WorldFactsCache& again = world_facts_for(cache, second, statuses);
  EXPECT_EQ(again.listed.count, 3u) << "another manifest";
  EXPECT_EQ(again.tally.players, 12u);
  EXPECT_EQ(chosen_world(cache, 3), &second->worlds[2]);
  EXPECT_EQ(chosen_world(world_facts_for(cache, nullptr, statuses), 2), nullptr) << "no manifest";
}

}  // namespace
}  // namespace quell::gui::test
