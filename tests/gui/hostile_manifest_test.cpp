// A hostile release drawn through the whole window: a manifest cache of a
// million empty news items, and 4 MB texts in the version, a world's name
// and place, a news title and the banner. Each frame must refer to the one
// manifest the state holds (no copy), derive what it needs from it once,
// and hand the screens texts cut to what their place can show.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "launcher/gui/chrome/badges.hpp"
#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/chrome/world_title.hpp"
#include "launcher/gui/frame_update.hpp"
#include "launcher/gui/manifest_facts.hpp"
#include "launcher/gui/pages/home_rules.hpp"
#include "launcher/gui/pages/patch_notes_page.hpp"
#include "launcher/gui/play_bar/status_texts.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/gui/scene.hpp"

namespace quell::gui::test {
namespace {

using nlohmann::json;

// The size of one oversized text, in characters. It has to stay within the manifest's size limit,
// or the cache would not be read at start-up.
constexpr std::size_t kBig = 4'000'000;
// A one-row text as the screens format it: the cut text and a few words.
constexpr std::size_t kShortLine = 2 * kRowTextChars;

// The base of every manifest here. Its one world must stay, since the cases write to
// "/worlds/0/..." and world_texts reads entry 0.
json small_release() {
  return {{"version", "1.0.0"},
          {"worlds", {{{"id", 1}, {"name", "Ash"}, {"host", "127.0.0.1:9"}}}},
          {"platforms", json::object()}};
}

std::string million_empty_news() {
  std::string text = small_release().dump();
  // Drops the closing brace so that the news can be appended as plain text, without building a
  // million JSON values. The return puts the brace back.
  text.pop_back();
  text += ",\"news\":[";
  // The comma goes before each item but the first, as JSON allows none after the last.
  for (int i = 0; i < 1'000'000; ++i) text += i ? ",{}" : "{}";
  return text + "]}";
}

std::string with(const char* pointer, json value) {
  json m = small_release();
  // Replaces the value at the pointer, or adds it where the base has none, as for "/news", "/hero"
  // and "/min_launcher".
  m[json::json_pointer(pointer)] = std::move(value);
  return m.dump();
}

struct Case {
  const char* name;
  // A function, so that the big text is made only when its case runs and not when the table is
  // built.
  std::function<std::string()> manifest;
  const char* page;
  const char* state;
  // What the screens make of the manifest's texts, each bounded.
  std::function<void(const Manifest&, const FrameSnapshot&)> texts;
  // Has a default so that cases which draw a single page can leave it out.
  std::vector<Page> then = {};  // pages drawn afterwards, in order
};

void version_texts(const Manifest& m, const FrameSnapshot& s) {
  EXPECT_LE(version_line(s).size(), kShortLine);
  EXPECT_LE(s.status.size(), kShortLine) << "the pretended status names the version";
  for (ActionKind kind : {ActionKind::Install, ActionKind::Update})
    EXPECT_LE(action_status_text(PrimaryAction{kind, {}, {}}, s, {}).size(), kShortLine);
  for (const InstallRow& row : install_rows(s, "macos-universal"))
    EXPECT_LE(row.value.size(), kShortLine);
  // Checks the exact cut: the first kRowTextChars characters, with no mark added for the missing
  // rest.
  EXPECT_EQ(row_text(m.version), std::string(kRowTextChars, '9'));
}

// Serves the cases with a long name and those with a long place, so in each run one of the two
// checks has a short text.
void world_texts(const Manifest& m, const FrameSnapshot&) {
  EXPECT_LE(world_title(m.worlds.at(0)).size(), kShortLine);
  EXPECT_LE(world_status_line(m.worlds.at(0).location, WorldStatus{}).second.size(), kShortLine);
}

// Each text is far longer than its limit, so the headline and label must come out at exactly one
// row's worth. The pitch may take up to four.
void banner_text_sizes(const Manifest& m, const FrameSnapshot&) {
  const BannerTexts texts = banner_texts(m.hero);
  EXPECT_EQ(texts.headline.size(), kRowTextChars);
  EXPECT_LE(texts.pitch.size(), 4 * kRowTextChars);
  EXPECT_EQ(texts.button_label.size(), kRowTextChars);
}

// For cases whose only concern is that the frames draw and share the manifest.
void no_texts(const Manifest&, const FrameSnapshot&) {}

const Case kCases[] = {
    {"million_news", million_empty_news, "home", "play", no_texts,
     {Page::Worlds, Page::PatchNotes, Page::Account, Page::Home}},
    {"version_update", [] { return with("/version", std::string(kBig, '9')); }, "home", "update",
     version_texts},
    {"version_install", [] { return with("/version", std::string(kBig, '9')); }, "patch",
     "install", version_texts},
    {"world_name", [] { return with("/worlds/0/name", std::string(kBig, 'W')); }, "worlds",
     "play", world_texts},
    {"world_name_menu", [] { return with("/worlds/0/name", std::string(kBig, 'W')); },
     "world-menu", "play", world_texts},
    {"world_place", [] { return with("/worlds/0/location", std::string(kBig, 'L')); }, "home",
     "play", world_texts},
    {"news_title_news", [] { return with("/news", {{{"title", std::string(kBig, 'T')}}}); },
     "news", "play", no_texts},
    {"news_title_article", [] { return with("/news", {{{"title", std::string(kBig, 'T')}}}); },
     "article", "play", no_texts},
    {"news_title_home",
     [] { return with("/news", {{{"title", std::string(kBig, 'T')}, {"featured", true}}}); },
     "home", "play", no_texts},
    {"banner",
     [] {
       // A third of the big text each, so the whole stays under the
       // manifest's size limit.
       return with("/hero", {{"title", std::string(kBig / 3, 'H')},
                             {"subtitle", std::string(kBig / 3, 'S')},
                             {"button_label", std::string(kBig / 3, 'B')}});
     },
     "home", "play", banner_text_sizes},
    {"oldest_launcher",
     [] {
       // Each turn adds two characters to the first one, so the text ends at 4,000,001 characters,
       // a version of 2,000,001 parts.
       std::string v = "1";
       while (v.size() < kBig) v += ".0";
       return with("/min_launcher", v);
     },
     "home", "play", no_texts},
};

class HostileManifest : public AppTest, public ::testing::WithParamInterface<Case> {
 protected:
  Scene scene_{{1280, 760}};
};

TEST_P(HostileManifest, FramesShareTheManifestAndCutItsTexts) {
  ASSERT_TRUE(scene_);
  const Case& c = GetParam();
  std::filesystem::create_directories(root());
  // Must come before make_app, which reads the cache at start-up. The temporary stream closes at
  // the end of this statement, so the file is complete by then.
  std::ofstream(root() / "manifest.cache.json") << c.manifest();
  LaunchOptions options;
  options.page = c.page;
  options.shot_state = c.state;
  auto app = make_app(std::move(options));
  // As after an offline start: the cache's manifest, the check done.
  const SharedManifest held = app->shared->with([](SharedState& s) {
    // Set inside the callback, along with taking the manifest, so both happen in one access to the
    // shared state.
    s.check_done = true;
    return s.manifest;
  });
  ASSERT_TRUE(held) << "the cache is read at start-up";
  const auto draw = [&] {
    // The later frames run with what the first one derived already in place.
    for (int i = 0; i < 3; ++i) scene_.frame([&](ui::Ui& ui) { app_update(*app, ui); });
  };
  draw();
  for (Page page : c.then) {
    // Switches the page directly, without a click, so the same app and manifest go on to the next
    // page.
    app->page = page;
    draw();
  }

  const FrameSnapshot s = take_snapshot(*app);
  EXPECT_EQ(s.manifest, held) << "the frame refers to the held manifest";
  EXPECT_EQ(app->manifest_facts.of, held) << "derived from that same value";
  // The name is a C string, and the string_view makes this compare its text and not its address.
  // Only one case sets a minimum launcher version, so the others must report false.
  EXPECT_EQ(s.launcher_too_old, std::string_view(c.name) == "oldest_launcher");
  c.texts(*held, s);
  // The textures are reached through the Ui, so they are released within one last frame while the
  // scene still exists.
  scene_.frame([&](ui::Ui& ui) { release_images(app->images, ui.textures()); });
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, HostileManifest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- what the window derives from a manifest ------------------------------

TEST(ManifestFacts, FollowEachPublishedManifestAndOnlyIt) {
  Manifest first;
  first.news.resize(3);
  first.news[2].featured = true;
  first.min_launcher = "99";
  first.store_url = "  ";
  first.account_url = "https://account.example.com/";
  // An empty entry is enough: the key's presence is what makes platform_build true.
  first.platforms["macos-universal"] = {};
  const SharedManifest one = share_manifest(first);
  ManifestFactsCache cache;
  const ManifestFacts& facts = facts_for(cache, one, "macos-universal");
  EXPECT_TRUE(facts.launcher_too_old);
  EXPECT_TRUE(facts.platform_build);
  EXPECT_EQ(facts.featured, 2u);
  EXPECT_EQ(facts.store_url, std::nullopt) << "blank";
  EXPECT_EQ(facts.account_url, first.account_url);
  EXPECT_EQ(&facts_for(cache, one, "macos-universal"), &facts) << "the same value: kept";
  // The manifest is the same, but it lists only "macos-universal", so an answer kept for the
  // manifest alone would be wrong here.
  EXPECT_FALSE(facts_for(cache, one, "linux-x64").platform_build) << "another platform key";

  Manifest second;  // a newer check's manifest: worked out anew
  // Nothing else is set, so any fact left over from the first manifest would show in the checks
  // below.
  second.news.resize(2);
  const ManifestFacts& again = facts_for(cache, share_manifest(second), "macos-universal");
  EXPECT_FALSE(again.launcher_too_old);
  EXPECT_FALSE(again.platform_build);
  EXPECT_EQ(again.featured, 0u) << "none flagged: the first";
  EXPECT_EQ(again.account_url, std::nullopt);

  const ManifestFacts& none = facts_for(cache, nullptr, "macos-universal");
  // The featured index is optional and is tested for presence here, so even index 0 would fail the
  // check.
  EXPECT_FALSE(none.launcher_too_old || none.platform_build || none.featured);
  EXPECT_EQ(cache.of, nullptr) << "the old manifest is let go";
}

// --- the toolkit's bound on one text --------------------------------------

struct LayoutCase {
  const char* name;
  // Made when the case runs: the table is built in every process of the
  // test program, and megabytes copied there would slow each one's start.
  std::string (*text)();
  // The greatest width and the greatest number of rows. An infinite width means no wrapping, and 0
  // rows means no limit.
  ui::Wrap wrap;
  // 0 leaves the number of rows unchecked; the same holds for the glyphs below.
  std::size_t rows;
  std::size_t glyphs;  // the ellipsis included
  bool elided;
};

class LayoutBound : public ::testing::TestWithParam<LayoutCase> {
 protected:
  // One scene serves all cases of the suite. It is made before the first and deleted after the
  // last, so a case must leave nothing in it that the next depends on.
  static void SetUpTestSuite() { scene_ = new Scene({400, 300}); }
  static void TearDownTestSuite() {
    delete scene_;
    scene_ = nullptr;
  }
  static Scene* scene_;
};
Scene* LayoutBound::scene_ = nullptr;

const std::size_t kRow = ui::MAX_ROW_CHARS;
const float kInf = std::numeric_limits<float>::infinity();

// The budget counts for each unwrapped line: two long lines give kRow glyphs and an ellipsis each,
// "short" adds 5, and the line breaks add none, hence 2 * (kRow + 1) + 5. Text wrapped without a
// row limit is not cut, so all 3 * kRow glyphs remain.
const LayoutCase kLayoutCases[] = {
    {"one_row_of_4mb", [] { return std::string(kBig, 'x'); }, {300, 1}, 1, 0, true},
    {"unwrapped_line_of_4mb", [] { return std::string(kBig, 'x'); }, {kInf, 0}, 1, kRow + 1,
     true},
    {"unwrapped_lines_each_cut",
     [] { return std::string(kBig, 'x') + "\nshort\n" + std::string(kBig, 'y'); }, {kInf, 0}, 3,
     2 * (kRow + 1) + 5, true},
    {"unwrapped_line_that_fits_its_budget", [] { return std::string(kRow, 'x'); }, {kInf, 0}, 1,
     kRow, false},
    {"two_rows_of_4mb_words",
     [] { return std::string(kBig / 2, 'x') + " " + std::string(kBig / 2, 'x'); }, {300, 2}, 2, 0,
     true},
    {"wrapped_without_a_row_limit_is_whole", [] { return std::string(3 * kRow, 'x'); }, {300, 0},
     0, 3 * kRow, false},
};

TEST_P(LayoutBound, OneTextIsLaidOutOnlyAsFarAsItsPlaceReaches) {
  ASSERT_TRUE(*scene_);
  const LayoutCase& c = GetParam();
  ui::TextFormat f;
  f.font = {ui::Family::Proportional, 14};
  const std::string text = c.text();
  ui::TextLayout l;
  // The fonts come from the Ui, so the layout is made inside a frame and kept outside it for the
  // checks.
  scene_->frame([&](ui::Ui& ui) { l = ui::layout_text(ui.fonts(), text, f, c.wrap); });
  if (c.rows) {
    EXPECT_EQ(l.rows(), c.rows);
  }
  if (c.glyphs) {
    EXPECT_EQ(l.glyphs.size(), c.glyphs);
  }
  // Also bounds the cases with no exact count: at most two rows, each with kRow glyphs and an
  // ellipsis, make 2 * kRow + 2. Where the expected count is larger, that count is the bound.
  EXPECT_LE(l.glyphs.size(), std::max<std::size_t>(c.glyphs, 2 * kRow + 2));
  EXPECT_EQ(l.elided, c.elided);
  // An infinite width bounds nothing. For the others the small margin allows for rounding in the
  // float sums.
  if (c.wrap.max_width < kInf) {
    EXPECT_LE(l.size.x, c.wrap.max_width + 0.01f);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LayoutBound, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quell::gui::test
