// The page area: when the entry fade restarts, the fade's curve, the
// featured news item, an open article beyond a shortened list, and the
// launcher-too-old banner with and without its button.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "launcher/gui/pages/page_area.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/gui/scene.hpp"

namespace quell::gui::test {
namespace {

using namespace std::chrono_literals;

// One entry is carried through all the rows, so each expected start depends on the rows above it:
// a changed key moves the start to the current time, an unchanged key hands back the stored one.
TEST(PageArea, TheFadeRestartsOnAPageOrArticleChangeOnly) {
  struct Step {
    const char* what;
    Page page;
    // page_key takes only whether an article is open, not which one, so going from one article to
    // another at 5.1 keeps the start of 5.0.
    bool article_open;
    double now;
    double start;  // the fade's start after this frame
  } steps[] = {
      {"first frame", Page::Home, false, 1.0, 1.0},
      {"same page", Page::Home, false, 1.1, 1.0},
      {"home to news", Page::News, false, 2.0, 2.0},
      {"news to home", Page::Home, false, 3.0, 3.0},
      {"home pressed again", Page::Home, false, 3.5, 3.0},
      {"to news", Page::News, false, 4.0, 4.0},
      {"an article opens", Page::News, true, 5.0, 5.0},
      {"article to article", Page::News, true, 5.1, 5.0},
      {"the article closes", Page::News, false, 6.0, 6.0},
      {"worlds", Page::Worlds, false, 7.0, 7.0},
      {"patch notes", Page::PatchNotes, false, 8.0, 8.0},
      {"account", Page::Account, false, 9.0, 9.0},
      {"account again", Page::Account, false, 9.2, 9.0},
  };
  // Empty before the first frame, which therefore counts as a change and starts the fade at 1.0.
  std::optional<PageEntry> entry;
  for (const Step& s : steps) {
    EXPECT_EQ(enter_page(entry, page_key(s.page, s.article_open), s.now), s.start) << s.what;
  }
}

TEST(PageArea, EveryPageAndArticleStateHasItsOwnKey) {
  // Five pages times two article states make ten keys. Two states sharing a key would shrink the
  // set, and in enter_page a move between them would not restart the fade.
  std::set<std::uint64_t> keys;
  for (Page p : {Page::Home, Page::News, Page::Worlds, Page::PatchNotes, Page::Account})
    for (bool article : {false, true}) keys.insert(page_key(p, article));
  EXPECT_EQ(keys.size(), 10u);
  EXPECT_EQ(page_key(Page::News, true), page_key(Page::News, true)) << "stable";
}

TEST(PageArea, TheFadeEasesInOverAQuarterSecond) {
  EXPECT_EQ(page_fade(0), 0.0f);
  // The curve is 1 - (1 - t)³ with t = age / 0.25, steep at first and flat at the end.
  EXPECT_FLOAT_EQ(page_fade(0.125), 0.875f);  // t = 0.5: 1 - 0.5³
  EXPECT_EQ(page_fade(0.25), 1.0f);
  EXPECT_EQ(page_fade(30), 1.0f);
  EXPECT_EQ(page_fade(-1), 0.0f) << "a clock that went back";
  // The end is exclusive: at 0.25 the fade has reached 1 and no longer counts as running.
  EXPECT_TRUE(fade_running(0.2));
  EXPECT_FALSE(fade_running(0.25));
}

NewsItem item(std::string title, bool featured = false) {
  NewsItem n;
  n.title = std::move(title);
  n.featured = featured;
  return n;
}

TEST(PageArea, TheFeaturedItemIsTheFirstFlaggedElseTheFirst) {
  EXPECT_EQ(featured_news({}), std::nullopt);
  EXPECT_EQ(featured_news({item("a"), item("b")}), 0u);
  // The result is an index into the list. A flag beats position, and among several flags the
  // lowest index wins, as the next check shows.
  EXPECT_EQ(featured_news({item("a"), item("b"), item("c", true)}), 2u);
  EXPECT_EQ(featured_news({item("a"), item("b", true), item("c", true)}), 1u);
}

TEST(PageArea, AnArticleIsShownOnlyWhileItsIndexIsInTheList) {
  Manifest m;
  m.news = {item("a"), item("b"), item("c")};
  // Its news list is empty, so even index 0 lies past the end.
  Manifest none;
  EXPECT_EQ(article_to_show(std::nullopt, &m), std::nullopt);
  EXPECT_EQ(article_to_show(1, &m), 1u);
  EXPECT_EQ(article_to_show(2, &m), 2u);
  EXPECT_EQ(article_to_show(3, &m), std::nullopt) << "just past the end";
  EXPECT_EQ(article_to_show(0, &none), std::nullopt) << "no news";
  EXPECT_EQ(article_to_show(0, nullptr), std::nullopt) << "no manifest";
}

TEST(PageArea, TheAccountPageGetsOnlyLinksThatAreNotBlank) {
  EXPECT_EQ(page_link(std::nullopt), std::nullopt);
  EXPECT_EQ(page_link(""), std::nullopt);
  // The no-break space counts as blank too; a test for ASCII white space alone would let this link
  // through.
  EXPECT_EQ(page_link(" \t\u00a0"), std::nullopt);
  EXPECT_EQ(page_link(" https://shop.example/ "), " https://shop.example/ ") << "untrimmed";
}

TEST(PageArea, TheBannerButtonNeedsALauncherUrl) {
  Manifest m;
  EXPECT_EQ(new_launcher_url(nullptr), std::nullopt);
  EXPECT_EQ(new_launcher_url(&m), std::nullopt);
  m.launcher_url = "https://play.example/launcher";
  EXPECT_EQ(new_launcher_url(&m), "https://play.example/launcher");
}

// --- drawn through the toolkit -------------------------------------------

class PageAreaWindowTest : public AppTest {
 protected:
  PageAreaWindowTest() {
    app_ = make_app();
    app_->accounts.store = std::make_shared<MemoryStore>();
    app_->sign_in.reset();
  }
  // The check sits here because ASSERT_ macros cannot be used in a constructor; a fatal failure in
  // SetUp also skips the test's body.
  void SetUp() override { ASSERT_TRUE(scene_); }

  // Reads snapshot_ and app_ on each call, so a test steers the next frame by changing them
  // beforehand.
  void draw(ui::Ui& ui) {
    ui::Area root(ui, ui.screen());
    page_body(*app_, root, page_, snapshot_);
  }
  // Paints once, lets the entry fade finish, then captures a frame.
  ui::CapturedFrame settled() {
    // The first frame sets the fade's start. The 300 ms wait outlasts the fade's 250, so the
    // captured colours are at full opacity and can be compared with fixed values.
    scene_.frame([&](ui::Ui& ui) { draw(ui); });
    std::this_thread::sleep_for(300ms);
    return scene_.paint([&](ui::Ui& ui) { draw(ui); });
  }

  Scene scene_{{900, 300}};
  ui::Rect page_{{0, 0}, {900, 300}};
  std::unique_ptr<App> app_;
  FrameSnapshot snapshot_;
};

TEST_F(PageAreaWindowTest, AnArticleBeyondAShortenedListClosesOnTheNextFrame) {
  Manifest m;
  m.news = {item("a"), item("b"), item("c")};
  snapshot_.manifest = share_manifest(m);
  app_->page = Page::News;
  app_->open_article = 2;
  scene_.frame([&](ui::Ui& ui) { draw(ui); });
  EXPECT_EQ(app_->open_article, 2u) << "still in the list";

  // Leaves indices 0 and 1, so the open article 2 is now just past the end.
  m.news.resize(2);
  snapshot_.manifest = share_manifest(m);
  scene_.frame([&](ui::Ui& ui) { draw(ui); });
  EXPECT_EQ(app_->open_article, std::nullopt) << "the list shrank";

  // Index 0 would fit any list that has news, so the outcome below depends on the missing manifest
  // and on check_done alone.
  app_->open_article = 0;
  snapshot_.manifest.reset();
  snapshot_.check_done = false;
  scene_.frame([&](ui::Ui& ui) { draw(ui); });
  EXPECT_EQ(app_->open_article, 0u) << "no manifest yet: the article waits for the first check";

  snapshot_.check_done = true;
  scene_.frame([&](ui::Ui& ui) { draw(ui); });
  EXPECT_EQ(app_->open_article, std::nullopt) << "no manifest after the check";
  EXPECT_EQ(app_->page, Page::News) << "the page stays";
}

TEST_F(PageAreaWindowTest, TheTooOldBannerShowsItsButtonOnlyWithALauncherUrl) {
  // Banner 24..876 × 16..64; the button 680..866 × 24..56.
  const int button_x = 773, button_y = 40, text_x = 200, text_y = 40, banner_x = 600;
  Manifest m;
  m.version = "9.0.0";
  snapshot_.manifest = share_manifest(m);
  app_->page = Page::PatchNotes;

  // The page's own body shows there while the launcher is new enough; the
  // banner's fill must not.
  const auto absent = settled();
  // (600, 20) lies 4 points below the banner's top edge and left of the button, so it shows plain
  // fill once the banner is there. Here one channel off by more than 3 is enough to pass.
  const Pixel ground = pixel(absent, banner_x, 20);
  EXPECT_FALSE(std::abs(ground.r - 70) <= 3 && std::abs(ground.g - 22) <= 3 &&
               std::abs(ground.b - 14) <= 3)
      << "no banner while not too old";

  snapshot_.launcher_too_old = true;
  const auto text_only = settled();
  const Pixel fill = pixel(text_only, banner_x, 20);
  EXPECT_NEAR(fill.r, 70, 3);
  EXPECT_NEAR(fill.g, 22, 3);
  EXPECT_NEAR(fill.b, 14, 3);
  EXPECT_EQ(pixel(text_only, button_x, button_y).r, fill.r) << "no button without launcher_url";
  int lit = 0;
  // Counts the bright columns along a single pixel row. The fill's red is near 70, so a value
  // above 150 comes from a glyph crossing the row.
  for (int x = text_x; x < text_x + 200; ++x) lit += pixel(text_only, x, text_y).r > 150;
  EXPECT_GT(lit, 5) << "the banner's text";

  m.launcher_url = "https://play.example/launcher";
  snapshot_.manifest = share_manifest(m);
  const auto with_button = settled();
  // (713, 50) is inside the button but well away from its centre, to sample the face and not the
  // label.
  const Pixel face = pixel(with_button, button_x - 60, button_y + 10);
  EXPECT_GT(face.r, 200) << "the primary button's face";
  EXPECT_GT(face.g, 80);
}

}  // namespace
}  // namespace quell::gui::test
