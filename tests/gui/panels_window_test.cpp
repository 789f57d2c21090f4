// The play bar and the two panels drawn by the whole update in a hidden
// window and driven by synthetic pointer input: the bar's geometry at both
// window sizes, rows whose world or account id repeats, a press outside a
// panel or on its chip, and clicks on rows and their buttons.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <thread>

#include "launcher/gui/chrome/palette.hpp"
#include "launcher/gui/frame_update.hpp"
#include "launcher/gui/play_bar/play_bar_layout.hpp"
#include "launcher/gui/pretend.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/gui/scene.hpp"

namespace quell::gui::test {
namespace {

using namespace std::chrono_literals;
using tarn_shared::protocol::WorldStatus;

// Compares each channel on its own, limits included: with a tolerance of 12, a red of 170 accepts
// 158 to 182.
bool near(Pixel p, Color c, int tolerance) {
  return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
         std::abs(p.b - c.b) <= tolerance;
}

::testing::AssertionResult pixel_is(const ui::CapturedFrame& f, ui::Vec2 at, Color c,
                                    int tolerance = 3) {
  // Coordinates are cut to whole pixels, so a fractional position reads the pixel it falls in.
  const Pixel p = pixel(f, static_cast<int>(at.x), static_cast<int>(at.y));
  if (near(p, c, tolerance)) return ::testing::AssertionSuccess();
  // The casts make the expected channels print as numbers and not as characters.
  return ::testing::AssertionFailure() << "pixel (" << at.x << ", " << at.y << ") is " << p.r
                                       << "," << p.g << "," << p.b << ", not " << int(c.r) << ","
                                       << int(c.g) << "," << int(c.b);
}

// The held manifest with another store address, as a newer check would give.
SharedManifest with_store(const Manifest& held, const char* store_url) {
  // The change goes into a copy that is then shared anew, so whoever still holds the earlier
  // manifest sees no change in it.
  Manifest m = held;
  m.store_url = store_url;
  return share_manifest(std::move(m));
}

WorldEntry world(std::uint16_t id, std::string name) {
  return WorldEntry{id, std::move(name), "w.example", false, "", ""};
}

class PanelsWindow : public AppTest {
 protected:
  // Sets up a launcher that is installed and up to date: manifest and install record name the same
  // version and the check is done. World id 2 is listed twice on purpose, for the tests of
  // repeated rows.
  explicit PanelsWindow(ui::Vec2 size = {1280, 760}) : scene_(size) {
    app_ = make_app();
    app_->sign_in.reset();
    app_->accounts.store = std::make_shared<MemoryStore>();
    app_->shared->with([](SharedState& s) {
      Manifest m;
      m.version = "2.0.0";
      m.worlds = {world(1, "One"), world(2, "Two"), world(2, "Two again")};
      s.manifest = share_manifest(m);
      InstallRecord r;
      r.version = "2.0.0";
      s.install = share_install_record(r);
      s.check_done = true;
      s.status = "Ready";
    });
    // World 1 is chosen so that a click on either row of world 2 shows as a change.
    app_->settings.world = 1;
  }
  // A fatal assertion returns from its function, which a constructor does not allow, so the scene
  // is checked here before each test body.
  void SetUp() override { ASSERT_TRUE(scene_); }

  void remember(const std::string& id, const std::string& name) {
    ASSERT_TRUE(app_->accounts.remember(
        demo_account(id, name, id + "@example.org", 1, 2, false, 0), "tok-" + id, 10));
  }

  // Frames with the pointer at `at` (button up), long enough for every
  // hover animation to finish.
  void hover(std::optional<ui::Vec2> at) {
    // Six frames with 40 ms after each give about 240 ms of real time; frames alone would not do,
    // as the animations run on the clock.
    for (int i = 0; i < 6; ++i) {
      step(at, false);
      std::this_thread::sleep_for(40ms);
    }
  }
  // Draws one frame with the given pointer and button. The input must reach the shell before the
  // frame that is to see it, and it stays in force until the next step.
  void step(std::optional<ui::Vec2> at, bool down) {
    input_.pointer = at;
    input_.down[0] = down;
    scene_.shell().set_synthetic_input(input_);
    scene_.frame([&](ui::Ui& ui) { app_update(*app_, ui); });
  }
  // Press and release need a frame each, so that the interface sees both changes; hovering first
  // puts the pointer on the target with the button up.
  void click(ui::Vec2 at) {
    hover(at);
    step(at, true);
    step(at, false);
  }
  // Paints with the input of the last step, so a test must hover or step first to get the state it
  // wants to look at.
  ui::CapturedFrame picture() {
    return scene_.paint([&](ui::Ui& ui) { app_update(*app_, ui); });
  }

  Scene scene_;
  ui::SyntheticInput input_;
  std::unique_ptr<App> app_;
};

// --- the play bar ---------------------------------------------------------------

struct Size {
  float w, h;
};

class PlayBarGeometry : public PanelsWindow, public ::testing::WithParamInterface<Size> {
 protected:
  // gtest sets the parameter before it constructs the fixture, so GetParam can already size the
  // window here.
  PlayBarGeometry() : PanelsWindow({GetParam().w, GetParam().h}) {}
};

TEST_P(PlayBarGeometry, ButtonGearAndChipsSitWhereTheLayoutSays) {
  remember("a", "Ada");
  hover(std::nullopt);
  const ui::CapturedFrame f = picture();
  const auto [w, h] = GetParam();
  // The bar is 88 high, so its middle lies 44 above the window's bottom edge.
  const float cy = h - 44;
  // A fifth of the width within limits: 1280 gives 256 and puts the button's left edge at 1000;
  // 980 gives 196, raised to 220, and an edge at 736.
  const float b = std::clamp(0.2f * w, 220.0f, 270.0f);
  const float button_left = w - 24 - b;
  // The primary face: accent towards hot, under the sheen; the face's
  // border 1 inside its left edge, the bar's ground beyond the glow.
  EXPECT_FALSE(near(pixel(f, static_cast<int>(button_left + 8), static_cast<int>(cy + 14)),
                    Palette::panel, 40));
  EXPECT_TRUE(pixel_is(f, {button_left, cy}, rgb(255, 170, 120), 12));
  EXPECT_TRUE(pixel_is(f, {w - 24 - 1, cy}, rgb(255, 170, 120), 12));
  // The gear's border, 14 left of the button.
  const float gear_left = button_left - 14 - 52;
  // The gear is 52 wide, so its first and last columns are at offsets 0 and 51.
  EXPECT_TRUE(pixel_is(f, {gear_left, cy}, Palette::edge, 6));
  EXPECT_TRUE(pixel_is(f, {gear_left + 51, cy}, Palette::edge, 6));
  // The chips' borders from x0 + 20.
  const float account_w = std::clamp(0.2f * w, 210.0f, 280.0f);
  EXPECT_TRUE(pixel_is(f, {20, cy}, Palette::edge, 6));
  EXPECT_TRUE(pixel_is(f, {20 + account_w - 1, cy}, Palette::edge, 6));
  // The second chip starts 12 after the first: at a width of 1280 that is 20 + 256 + 12 = 288, the
  // left edge used by the picker tests below.
  EXPECT_TRUE(pixel_is(f, {20 + account_w + 12, cy}, Palette::edge, 6));
  // The rule along the bar's top edge.
  EXPECT_TRUE(pixel_is(f, {w / 2, h - 88}, Palette::line, 3));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlayBarGeometry, ::testing::Values(Size{1280, 760}, Size{980, 620}),
                         [](const auto& info) {
                           // gtest allows only letters, digits and underscores in these names,
                           // hence the plain "x" between the sizes.
                           return fmt::format("{}x{}", info.param.w, info.param.h);
                         });

TEST_F(PanelsWindow, TheDownloadButtonPausesAndKeepsItsFillWhileHovered) {
  app_->shared->with([](SharedState& s) {
    s.busy = true;
    s.progress = Progress{Progress::Download{42, 100, 0}};
  });
  // The bar's rectangle starts at 760 - 88 = 672. With 42 of 100 done, about 107 of the button's
  // 256 pixels are filled, so a point 20 from the left is in the done part and one 20 from the
  // right is not.
  const ui::Rect button = play_bar_layout({{0, 672}, {1280, 760}}).button;
  const ui::Vec2 left_part{button.left() + 20, button.top() + 8};
  const ui::Vec2 right_part{button.right() - 20, button.top() + 8};
  // Both states are checked because a hover effect painted over the whole face would hide the
  // progress.
  for (bool hovered : {false, true}) {
    hover(hovered ? std::optional(button.center()) : std::nullopt);
    const ui::CapturedFrame f = picture();
    SCOPED_TRACE(hovered);
    EXPECT_FALSE(near(pixel(f, static_cast<int>(left_part.x), static_cast<int>(left_part.y)),
                      rgb(28, 25, 22), 40))
        << "the done part is filled";
    EXPECT_TRUE(pixel_is(f, right_part, rgb(28, 25, 22), 3)) << "the rest is the plain face";
  }
  EXPECT_FALSE(app_->pause->load());
  click(button.center());
  EXPECT_TRUE(app_->pause->load());
}

// --- the world picker ------------------------------------------------------------

// Rows of the three-world picker in a 1280 x 760 window.
constexpr float kPickerTop = 662 - (3 * 54 + 96);
// The picker's top is 662 - 258 = 404 and its first row starts 46 lower, at 450. The default dy
// aims near a row's middle, so row 2 gives 450 + 108 + 25 = 583.
ui::Vec2 world_row(int i, float dy = 25) {
  return {288 + 250, kPickerTop + 46 + 54 * static_cast<float>(i) + dy};
}

// Rows 1 and 2 both stand for world 2. If they shared an id, hovering one would light up both.
TEST_F(PanelsWindow, ARepeatedWorldIdKeepsItsRowApart) {
  app_->world_menu_open = true;
  hover(world_row(2));
  const ui::CapturedFrame f = picture();
  EXPECT_TRUE(pixel_is(f, world_row(2, 5), rgb(31, 28, 25))) << "the hovered row";
  EXPECT_TRUE(pixel_is(f, world_row(1, 5), rgb(22, 20, 18))) << "its twin stays plain";

  click(world_row(1));
  EXPECT_EQ(app_->settings.world, 2);
  EXPECT_FALSE(app_->world_menu_open);
}

// If the press on the chip closed the picker, the chip's click on release would open it again. So
// that press is left alone and the release does the closing, while a press elsewhere closes at
// once.
TEST_F(PanelsWindow, APressOutsideClosesThePickerButNotOneOnItsChip) {
  app_->world_menu_open = true;
  const ui::Vec2 chip{288 + 100, 716};
  hover(chip);
  step(chip, true);
  EXPECT_TRUE(app_->world_menu_open) << "the press on the chip is the chip's";
  step(chip, false);
  EXPECT_FALSE(app_->world_menu_open) << "the chip's click toggles it";

  app_->world_menu_open = true;
  hover(ui::Vec2{800, 200});
  step(ui::Vec2{800, 200}, true);
  EXPECT_FALSE(app_->world_menu_open);
  // Lets the button go, so the test does not end with it held down.
  step(ui::Vec2{800, 200}, false);
}

TEST_F(PanelsWindow, AllWorldsShowsTheWorldsPage) {
  app_->world_menu_open = true;
  // The link sits in the picker's footer, 24 above its bottom edge at 662.
  click({288 + 190, 662 - 24});
  EXPECT_EQ(app_->page, Page::Worlds);
  EXPECT_FALSE(app_->world_menu_open);
}

// --- the character list ------------------------------------------------------------

// Rows of a four-account list in a 1280 x 760 window.
constexpr float kListTop = 662 - (4 * 64 + 106);
// The list's top is 662 - 362 = 300 and its rows start at 344, 64 apart, so row 0 gives 374 and
// row 3 gives 566.
float row_middle(int i) {
  return kListTop + 44 + 64 * static_cast<float>(i) + 30;
}

class CharacterWindow : public PanelsWindow {
 protected:
  // The rows end up as dup, b, a, dup, at indices 0 to 3; the tests below address them by these
  // numbers.
  CharacterWindow() {
    remember("dup", "Twin");
    remember("b", "Bo");
    remember("a", "Ada");  // selected
    // A hand-edited file may list an id twice.
    Saved twin = app_->accounts.accounts[0];
    twin.updated = 20;
    // Appended straight to the list in memory, as remembering the same id again would not be the
    // way to get a second entry.
    app_->accounts.accounts.push_back(twin);
    app_->characters_open = true;
  }
};

TEST_F(CharacterWindow, ARepeatedAccountIdKeepsItsRowApart) {
  // An x of 300 is on the row but left of its buttons, so only the row itself is hovered.
  hover(ui::Vec2{300, row_middle(3)});
  const ui::CapturedFrame f = picture();
  // The hovered twin shows its sign-out button; the other twin does not.
  EXPECT_TRUE(pixel_is(f, {358, row_middle(3)}, Palette::edge, 8));
  EXPECT_FALSE(near(pixel(f, 358, static_cast<int>(row_middle(0))), Palette::edge, 8));
  // The selected row shows its buttons without being hovered.
  EXPECT_TRUE(pixel_is(f, {358, row_middle(2)}, Palette::edge, 8));
}

TEST_F(CharacterWindow, RemovingATwinRemovesBothAndKeepsTheOthers) {
  // The click lands on the second twin's remove button, yet both entries go, since removal works
  // by id and not by row.
  click({450, row_middle(3)});
  ASSERT_EQ(app_->accounts.accounts.size(), 2u);
  EXPECT_EQ(app_->accounts.accounts[0].account.id, "b");
  EXPECT_EQ(app_->accounts.accounts[1].account.id, "a");
  EXPECT_EQ(app_->accounts.selected, "a");
  const auto file = parse_accounts_file(quell::test::read_file(accounts_file()));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->accounts, app_->accounts.accounts);
  EXPECT_TRUE(app_->characters_open);
}

TEST_F(CharacterWindow, RowClicksSelectOrSignIn) {
  click({300, row_middle(1)});
  EXPECT_EQ(app_->accounts.selected, "b");
  EXPECT_FALSE(app_->characters_open);

  // Signs "b" out directly and moves the selection back to "a", so that the next click has to
  // select "b" itself.
  app_->accounts.sign_out("b");
  app_->characters_open = true;
  app_->accounts.select("a");
  click({300, row_middle(1)});
  EXPECT_EQ(app_->accounts.selected, "b") << "a signed-out row is selected too";
  EXPECT_TRUE(app_->sign_in.open);
  EXPECT_EQ(app_->sign_in.email, "b@example.org");
  EXPECT_FALSE(app_->characters_open);
}

TEST_F(CharacterWindow, APlayingCharactersButtonsTakeNoClick) {
  app_->running.push_back(RunningGame{"a", "Ada", std::nullopt, {}, 1});
  // Row 2 is the selected one, so its buttons show; while its game runs, neither may sign the
  // account out or remove it.
  click({394, row_middle(2)});  // SIGN OUT
  click({450, row_middle(2)});  // remove
  EXPECT_FALSE(app_->accounts.find("a")->signed_out);
  EXPECT_EQ(app_->accounts.accounts.size(), 4u);
}

TEST_F(CharacterWindow, ThePillOpensTheStoreOnlyWhenTheManifestNamesOne) {
  const ui::Vec2 pill{135, row_middle(1) - 11};
  // A store address of nothing but blanks counts as none, so a click where the pill would be falls
  // through to the row. That click selects "b" and closes the list, which is why each pass reopens
  // it and selects "a" again.
  for (const char* blank : {"", "  \t"}) {
    app_->shared->with([&](SharedState& s) { s.manifest = with_store(*s.manifest, blank); });
    app_->characters_open = true;
    app_->accounts.select("a");
    click(pill);
    EXPECT_EQ(app_->accounts.selected, "b") << "a plain row click";
  }
  // Only web addresses are opened, so this one is refused and logged.
  app_->shared->with(
      [](SharedState& s) { s.manifest = with_store(*s.manifest, "mailto:store@example.org"); });
  app_->characters_open = true;
  app_->accounts.select("a");
  // Now the pill takes the click: the row is not selected and the list stays open, even though the
  // address is refused.
  click(pill);
  EXPECT_EQ(app_->accounts.selected, "a");
  EXPECT_TRUE(app_->characters_open);
  EXPECT_NE(log_.text().find("not opening mailto:store@example.org"), std::string::npos);
}

TEST_F(CharacterWindow, AddAnAccountOpensAnEmptySignInForm) {
  // Adding an account starts from an empty form, so an email typed earlier must be gone.
  app_->sign_in.email = "typed@example.org";
  click({250, 662 - 29});
  EXPECT_TRUE(app_->sign_in.open);
  EXPECT_EQ(app_->sign_in.email, "");
  EXPECT_FALSE(app_->characters_open);
}

}  // namespace
}  // namespace quell::gui::test
