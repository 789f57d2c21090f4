// Every icon the screens draw is one that the icon fonts answer for: the
// whole window, drawn on every page and overlay and in every pretended
// state, with a release that names every kind of community link and with
// one that lists nothing, never asks the icon family for a code point that
// the icon list lacks (it would show the text fonts' replacement mark).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "launcher/gui/frame_layout.hpp"
#include "launcher/gui/frame_update.hpp"
#include "launcher/gui/play_bar/play_bar_layout.hpp"
#include "launcher/gui/pretend.hpp"
#include "launcher/gui/toolkit/icons.hpp"
#include "launcher/gui/work/image_cache.hpp"
#include "launcher/gui/work/shared_state.hpp"
#include "launcher/manifest.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/gui/scene.hpp"

namespace quell::gui::test {
namespace {

// Everything a screen can show an icon for: news, notes, worlds of both
// kinds, every address, and a community link of every kind.
constexpr std::string_view kFullRelease = R"({
  "version": "1.4.0",
  "notes": ["NEW: Harbour district", "FIX: Rope bridges hold again", "CHANGE: Faster boats"],
  "news": [
    {"title": "The harbour opens", "date": "2026-03-01", "body": "Ships dock at last.",
     "category": "update", "featured": true, "url": "https://example.org/harbour"},
    {"title": "Bounty week", "date": "2026-02-20", "body": "Double bounties all week.",
     "category": "event"}
  ],
  "store_url": "https://example.org/store", "account_url": "https://example.org/account",
  "support_url": "https://example.org/help", "forgot_url": "https://example.org/forgot",
  "socials": [{"name": "Discord", "url": "https://example.org/d"},
              {"name": "X", "url": "https://example.org/x"},
              {"name": "Twitter", "url": "https://example.org/t"},
              {"name": "YouTube", "url": "https://example.org/y"},
              {"name": "Reddit", "url": "https://example.org/r"},
              {"name": "Twitch", "url": "https://example.org/tw"},
              {"name": "Forum", "url": "https://example.org/f"}],
  "platforms": {"macos-universal": {"url": "https://127.0.0.1:1/q.zip",
                                    "sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                    "size": 412000000}},
  "worlds": [{"id": 1, "name": "Ashfall", "host": "127.0.0.1:1"},
             {"id": 2, "name": "Brine", "host": "127.0.0.1:1", "members": true}]
})";

// Empty lists, and a launcher too old for the release.
constexpr std::string_view kEmptyRelease = R"({"version": "1.4.0", "min_launcher": "9.0.0"})";

constexpr const char* kStates[] = {"install", "update",  "downloading", "verifying",
                                   "play",    "playing", "offline"};

struct View {
  const char* name;
  std::function<void(App&)> open;
};

const View kViews[] = {
    {"home", [](App&) {}},
    {"news", [](App& a) { a.page = Page::News; }},
    {"article", [](App& a) { a.page = Page::News, a.open_article = 0; }},
    {"worlds", [](App& a) { a.page = Page::Worlds; }},
    {"patch notes", [](App& a) { a.page = Page::PatchNotes; }},
    {"account", [](App& a) { a.page = Page::Account; }},
    {"settings", [](App& a) { a.settings_open = true; }},
    {"world picker", [](App& a) { a.world_menu_open = true; }},
    {"characters", [](App& a) { a.characters_open = true; }},
    {"sign-in",
     [](App& a) { a.sign_in.open = true, a.sign_in.error = "Wrong e-mail address or password."; }},
    {"create account", [](App& a) { a.sign_in.open = a.sign_in.create = true; }},
};

// One drawing of the whole window: an application, the view it shows, the
// state it pretends and whether the selected character is signed out.
struct Shot {
  App* app;
  const View* view;
  const char* state = "play";
  bool signed_out = false;
};

class ScreenIcons : public AppTest {
 protected:
  void SetUp() override { ASSERT_TRUE(scene_); }
  void TearDown() override {
    for (auto& app : apps_) release_images(app->images, scene_.ui().textures());
  }

  // An application pretending "play" with `release` read.
  App& app_for(std::string_view release) {
    App& app = *apps_.emplace_back(make_play_app());
    auto manifest = parse_manifest(release);
    EXPECT_TRUE(manifest) << manifest.error();
    app.shared->with([&](SharedState& s) {
      if (manifest) s.manifest = share_manifest(std::move(*manifest));
      s.check_done = s.online = true;
    });
    return app;
  }
  // Draws the whole window once for each shot, all in one frame, so that
  // the sizes they need are baked together; notes the first shot that asks
  // the icon family for a code point missing from the icon list.
  void draw(const std::vector<Shot>& shots) {
    scene_.frame([&](ui::Ui& ui) {
      for (const Shot& shot : shots) {
        App& app = *shot.app;
        app.page = Page::Home;
        app.open_article.reset();
        app.settings_open = app.world_menu_open = app.characters_open = false;
        app.sign_in.open = app.sign_in.create = false;
        app.shot_state = shot.state;
        app.accounts.select(demo_characters()[shot.signed_out ? 1 : 2].account.id);
        shot.view->open(app);
        app_update(app, ui);
        if (culprit_.empty() && !ui.fonts().unlisted_icons().empty())
          culprit_ = fmt::format("{} ({}{})", shot.view->name, shot.state,
                                 shot.signed_out ? ", signed out" : "");
      }
    });
  }
  ::testing::AssertionResult every_icon_listed() {
    const auto& unlisted = scene_.ui().fonts().unlisted_icons();
    if (unlisted.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << culprit_ << " draws icons the list lacks:";
    for (char32_t cp : unlisted) failure << fmt::format(" U+{:04X}", static_cast<unsigned>(cp));
    return failure;
  }

  // Tall enough for the whole Account page, community links included.
  Scene scene_{{1280, 1800}};
  std::vector<std::unique_ptr<App>> apps_;
  std::string culprit_;
};

TEST_F(ScreenIcons, EveryIconDrawnIsListed) {
  App& full = app_for(kFullRelease);
  App& empty = app_for(kEmptyRelease);
  std::vector<Shot> shots;
  for (const View& view : kViews) shots.push_back({&full, &view});
  // The pages' empty lists, under the banner of a launcher too old.
  for (const View& view : std::span(kViews).first(5)) shots.push_back({&empty, &view});
  // The play bar in every state, and for a signed-out character.
  std::vector<Shot> play_bar;
  for (const char* state : kStates) play_bar.push_back({&full, &kViews[0], state});
  play_bar.push_back({&full, &kViews[0], "play", true});
  shots.insert(shots.end(), play_bar.begin(), play_bar.end());
  draw(shots);

  // Again with the pointer on the play button, where nothing lies over it:
  // PAUSE shows while it is hovered, from the frame after the pointer came.
  ui::SyntheticInput input;
  input.pointer = play_bar_layout(frame_regions(scene_.ui().screen()).play_bar).button.center();
  scene_.shell().set_synthetic_input(input);
  draw(play_bar);
  draw(play_bar);
  EXPECT_TRUE(every_icon_listed());
}

}  // namespace
}  // namespace quell::gui::test
