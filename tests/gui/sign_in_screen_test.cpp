// The sign-in screen drawn by the whole update in a hidden window, driven
// by synthetic pointer and key input, against the demo account service:
// signing in by the button or by Enter, Tab and Shift+Tab between the
// fields, the service's refusal in the error line, the links, the close
// and back button, the busy state, the field limits, the form shown from
// any page, and a card taller than the page scrolled to its last control.
//
// With QUELL_SHOT_DIR set, the tests also write some of their frames there
// as PNG files, for looking at.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <imgui.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/chrome/palette.hpp"
#include "launcher/gui/frame_update.hpp"
#include "launcher/gui/pages/page_bodies.hpp"
#include "launcher/gui/pages/sign_in_fields.hpp"
#include "launcher/gui/pages/sign_in_submit.hpp"
#include "launcher/gui/screenshots.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/gui/scene.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/http_server.hpp"

namespace quell::gui::test {
namespace {

using namespace std::chrono_literals;
using ui::Vec2;

// Where the screen's controls lie, from the card's corner: in sign-in mode
// the subtitle takes one row, so the fields start at 100 and the button at
// 244 (no error shown); the links row is 64 below the button's top.
constexpr Vec2 kCloseButton{-29, 31};  // from the card's top-right corner
constexpr Vec2 kSignInButton{170, 268};
constexpr Vec2 kCreateLink{30 + 108 + 30, 244 + 64 + 7};
constexpr Vec2 kShowToggle{30 + 340 - 27, 170 + 6};
constexpr Vec2 kSpinner{30 + 22, 268};

class SignInScreenTest : public AppTest {
 protected:
  explicit SignInScreenTest(Vec2 size = {1280, 760}) : scene_(size) {
    app_ = make_app();
    // Secrets in memory: the system keyring is shared by tests running at once.
    app_->accounts.store = std::make_shared<MemoryStore>();
    app_->auth_url_override = service_.base_url();
    service_.add_account("ada@example.org", "correct horse", "Ada");
  }
  void SetUp() override { ASSERT_TRUE(scene_); }

  ui::Rect page() { return frame_regions(scene_.ui().screen()).page; }
  ui::Rect card() { return sign_in_card(page(), app_->sign_in.create); }
  Vec2 at(Vec2 offset) { return card().min + offset; }
  Vec2 from_top_right(Vec2 offset) { return Vec2{card().right(), card().top()} + offset; }

  void step(std::optional<Vec2> pointer = std::nullopt, bool down = false) {
    input_.pointer = pointer;
    input_.down[0] = down;
    scene_.shell().set_synthetic_input(input_);
    input_.typed.clear();
    scene_.frame([&](ui::Ui& ui) { app_update(*app_, ui); });
  }
  void click(Vec2 where) {
    step(where);
    step(where);
    step(where, true);
    step(where);
  }
  void type(std::u32string text) {
    input_.typed = std::move(text);
    step();
  }
  void press_enter() {
    input_.enter = true;
    step();
    input_.enter = false;
    step();
  }
  // Frames until the field has the keyboard focus.
  bool focus_on(FieldKind kind) {
    for (int i = 0; i < 6; ++i) {
      if (scene_.ui().has_focus(signin_field_id(kind))) return true;
      step();
    }
    return false;
  }
  // Frames until the request in flight has been answered.
  bool answered() {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (app_->sign_in.busy && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(10ms);
      step();
    }
    return !app_->sign_in.busy;
  }
  ui::CapturedFrame settled() {
    // A page opened by the last frame's click (the play bar comes after the
    // page area) starts its entry fade on the next frame: that frame first,
    // then the fade runs out.
    step(input_.pointer);
    std::this_thread::sleep_for(300ms);
    return scene_.paint([&](ui::Ui& ui) { app_update(*app_, ui); });
  }
  std::string status() { return app_->shared->copy().status; }
  // Writes the frame into QUELL_SHOT_DIR, when it is set.
  void keep(const ui::CapturedFrame& frame, std::string_view name) {
    const char* dir = std::getenv("QUELL_SHOT_DIR");
    if (!dir) return;
    std::vector<std::uint8_t> rgba = frame.rgba;
    unpremultiply(rgba);
    const auto path = fmt::format("{}/signin-{}-{}x{}.png", dir, name, frame.width, frame.height);
    ASSERT_TRUE(write_png_file(path, rgba, frame.width, frame.height)) << path;
  }

  quell::test::HttpServer server_;
  quell::test::AccountService service_{server_, "/auth"};
  Scene scene_;
  ui::SyntheticInput input_;
  std::unique_ptr<App> app_;
};

TEST_F(SignInScreenTest, SigningInByTheButtonReachesTheServiceAndClosesTheScreen) {
  open_sign_in(*app_, "ada@example.org");
  step();
  ASSERT_TRUE(focus_on(FieldKind::Password)) << "the first empty field takes the focus";
  type(U"correct horse");
  EXPECT_EQ(app_->sign_in.password, "correct horse");
  click(at(kSignInButton));
  EXPECT_TRUE(app_->sign_in.busy || !app_->sign_in.open) << "the click submitted";
  ASSERT_TRUE(answered());

  EXPECT_FALSE(app_->sign_in.open) << app_->sign_in.error.value_or("");
  EXPECT_TRUE(app_->sign_in.password.empty()) << "the form is emptied";
  ASSERT_EQ(app_->accounts.accounts.size(), 1u);
  EXPECT_EQ(app_->accounts.accounts[0].account.email, "ada@example.org");
  EXPECT_EQ(status(), "Signed in as Ada. Pick a world and press Play.");
  EXPECT_EQ(service_.live_tokens(), 1u);
  EXPECT_EQ(log_.text().find("correct horse"), std::string::npos) << "never logged";
  EXPECT_EQ(quell::test::read_file(accounts_file()).find("correct horse"), std::string::npos);
}

TEST_F(SignInScreenTest, AWrongPasswordShowsTheServicesMessageInTheErrorLine) {
  open_sign_in(*app_, "ada@example.org");
  step();
  ASSERT_TRUE(focus_on(FieldKind::Password));
  type(U"wrong horse");
  press_enter();
  ASSERT_TRUE(answered());

  EXPECT_TRUE(app_->sign_in.open);
  EXPECT_EQ(app_->sign_in.error, "Wrong e-mail address or password.");
  EXPECT_TRUE(app_->sign_in.password.empty()) << "emptied for another try";
  EXPECT_EQ(app_->sign_in.email, "ada@example.org");
  EXPECT_TRUE(app_->accounts.accounts.empty());
  EXPECT_EQ(log_.text().find("wrong horse"), std::string::npos);

  // The message is painted in the error colour between the fields and the
  // button, which moved down to make room for it.
  const auto frame = settled();
  keep(frame, "refused");
  const ui::Rect c = card();
  int red = 0;
  for (int y = static_cast<int>(c.top()) + 244; y < static_cast<int>(c.top()) + 264; ++y)
    for (int x = static_cast<int>(c.left()) + 52; x < static_cast<int>(c.right()) - 30; ++x) {
      const Pixel p = pixel(frame, x, y);
      red += p.r > 200 && p.g > 90 && p.g < 150 && p.b > 70 && p.b < 130;
    }
  EXPECT_GT(red, 40) << "error text pixels";
}

TEST_F(SignInScreenTest, EnterInTheEmailFieldWithNoPasswordAsksForIt) {
  step();
  ASSERT_TRUE(focus_on(FieldKind::Email)) << "the empty form focuses the e-mail";
  type(U"ada@example.org");
  press_enter();
  EXPECT_EQ(app_->sign_in.error, std::string(NO_PASSWORD_TEXT));
  EXPECT_FALSE(app_->sign_in.busy);
  EXPECT_TRUE(wait_for_replies(*app_, 1, 100ms).empty()) << "nothing sent";
}

// Tab and Shift+Tab move between the fields, key by key or typed in one
// burst (as a password manager types): the password never lands in the
// e-mail field, and Enter in the password field signs in.
TEST_F(SignInScreenTest, TabMovesBetweenTheFieldsAndEnterSignsIn) {
  step();
  ASSERT_TRUE(focus_on(FieldKind::Email));
  type(U"ada@example.org");
  type(U"\t");
  ASSERT_TRUE(focus_on(FieldKind::Password));
  type(U"correct horse");
  EXPECT_EQ(app_->sign_in.email, "ada@example.org");
  EXPECT_EQ(app_->sign_in.password, "correct horse");
  input_.shift = true;
  type(U"\t");
  input_.shift = false;
  ASSERT_TRUE(focus_on(FieldKind::Email)) << "Shift+Tab goes back";
  type(U"\t");
  ASSERT_TRUE(focus_on(FieldKind::Password));
  press_enter();
  ASSERT_TRUE(answered());
  EXPECT_FALSE(app_->sign_in.open) << app_->sign_in.error.value_or("");
  ASSERT_EQ(app_->accounts.accounts.size(), 1u);

  open_sign_in(*app_, "");
  step();
  ASSERT_TRUE(focus_on(FieldKind::Email));
  type(U"ada@example.org\tcorrect horse\n");
  for (int i = 0; i < 6 && !app_->sign_in.busy && app_->sign_in.open; ++i) step();
  ASSERT_TRUE(answered());
  EXPECT_FALSE(app_->sign_in.open) << app_->sign_in.error.value_or("");
  ASSERT_EQ(app_->accounts.accounts.size(), 1u);
  EXPECT_EQ(app_->accounts.accounts[0].account.email, "ada@example.org");
  EXPECT_EQ(service_.live_tokens(), 2u);
}

TEST_F(SignInScreenTest, TabGoesThroughTheCreateFormInDrawingOrder) {
  open_sign_in(*app_, "");
  app_->sign_in.create = true;
  step();
  ASSERT_TRUE(focus_on(FieldKind::Email));
  for (FieldKind next : {FieldKind::Name, FieldKind::Password, FieldKind::PasswordAgain}) {
    type(U"\t");
    EXPECT_TRUE(focus_on(next)) << static_cast<int>(next);
  }
  keep(settled(), "create-tabbed");
}

TEST_F(SignInScreenTest, APastedFloodIsCutToTheFieldsLimit) {
  step();
  ASSERT_TRUE(focus_on(FieldKind::Email));
  type(std::u32string(200'000, U'a'));
  EXPECT_EQ(app_->sign_in.email, std::string(EMAIL_LIMIT, 'a'));
  // A text put into the form some other way is cut when its field is drawn.
  app_->sign_in.password = std::string(100'000, 'p');
  step();
  EXPECT_EQ(app_->sign_in.password.size(), PASSWORD_LIMIT);
}

TEST_F(SignInScreenTest, WhileBusyTheLinksAndButtonAreInertButShowHideToggles) {
  app_->sign_in.busy = true;
  app_->sign_in.email = "ada@example.org";
  app_->sign_in.password = "correct horse";
  step();
  click(at(kCreateLink));
  EXPECT_FALSE(app_->sign_in.create);
  click(at(kSignInButton));
  EXPECT_TRUE(wait_for_replies(*app_, 1, 100ms).empty()) << "no request";
  click(at(kShowToggle));
  EXPECT_TRUE(app_->sign_in.show_password);
  click(at(kShowToggle));
  EXPECT_FALSE(app_->sign_in.show_password);

  // The spinner shows on the disabled button's dark face.
  const auto frame = settled();
  keep(frame, "busy");
  int lit = 0;
  const Vec2 centre = at(kSpinner);
  for (int y = static_cast<int>(centre.y) - 10; y <= static_cast<int>(centre.y) + 10; ++y)
    for (int x = static_cast<int>(centre.x) - 10; x <= static_cast<int>(centre.x) + 10; ++x)
      lit += pixel(frame, x, y).r > 150;
  EXPECT_GT(lit, 10) << "spinner pixels";
}

TEST_F(SignInScreenTest, TheCloseButtonNeedsASavedAccountInSignInMode) {
  step();
  click(from_top_right(kCloseButton));
  EXPECT_TRUE(app_->sign_in.open) << "no close button with an empty book";

  Summary ada;
  ada.id = "acct-1";
  ada.name = "Ada";
  ada.email = "ada@example.org";
  ASSERT_TRUE(app_->accounts.remember(ada, "tok", 10));
  click(from_top_right(kCloseButton));
  EXPECT_FALSE(app_->sign_in.open);
}

TEST_F(SignInScreenTest, AnotherPageHidesTheScreenAndHomeShowsItAgainUnchanged) {
  step();
  click(at(kCreateLink));
  ASSERT_TRUE(app_->sign_in.create);
  ASSERT_TRUE(focus_on(FieldKind::Email));
  type(U"new@example.org");
  app_->sign_in.error = "The passwords don't match.";
  app_->page = Page::News;
  for (int i = 0; i < 3; ++i) step();
  app_->page = Page::Home;
  step();
  EXPECT_TRUE(app_->sign_in.open);
  EXPECT_TRUE(app_->sign_in.create);
  EXPECT_EQ(app_->sign_in.email, "new@example.org");
  EXPECT_EQ(app_->sign_in.error, "The passwords don't match.");
}

// Letters past ASCII typed in every field of the create form are baked into
// the fields' font as they are typed, and show in the password too with
// SHOW. Characters no font holds (CJK) draw as the replacement mark.
TEST_F(SignInScreenTest, LettersPastAsciiDrawInEveryFieldAsTyped) {
  open_sign_in(*app_, "");
  app_->sign_in.create = true;
  step();
  ASSERT_TRUE(focus_on(FieldKind::Email));
  type(U"jos\u00E9x@example.org\tM\u00FCller \u5C71\u7530\t\u0141\u00F3d\u017A");
  for (int i = 0; i < 6; ++i) step();
  EXPECT_EQ(app_->sign_in.email, "jos\u00E9x@example.org") << "the text is kept as typed";
  EXPECT_EQ(app_->sign_in.name, "M\u00FCller \u5C71\u7530");
  EXPECT_EQ(app_->sign_in.password, "\u0141\u00F3d\u017A");

  ui::Fonts& fonts = scene_.ui().fonts();
  const auto baked = [&](char32_t cp) {
    return fonts.font(body(15.5f))->FindGlyphNoFallback(static_cast<ImWchar>(cp)) != nullptr;
  };
  app_->sign_in.show_password = true;
  step();
  for (char32_t cp : {0xE9, 0xFC, 0x141, 0xF3, 0x17A}) EXPECT_TRUE(baked(cp)) << std::hex << static_cast<unsigned>(cp);
  EXPECT_FALSE(fonts.needs_rebuild());
  keep(settled(), "letters");
}

// The create mode, reached by its link, at the window's two usual sizes.
class CreateModeTest : public SignInScreenTest, public ::testing::WithParamInterface<Vec2> {
 protected:
  CreateModeTest() : SignInScreenTest(GetParam()) {}
};

TEST_P(CreateModeTest, TheLinkOpensCreateModeAndTheBackButtonReturns) {
  step();
  keep(settled(), "sign-in");
  click(at(kCreateLink));
  ASSERT_TRUE(app_->sign_in.create);
  EXPECT_TRUE(focus_on(FieldKind::Email));
  type(U"new@example.org");
  EXPECT_TRUE(focus_on(FieldKind::Email)) << "typing stays in the field";
  keep(settled(), "create");

  app_->sign_in.error = "an earlier message";
  click(from_top_right(kCloseButton));
  EXPECT_FALSE(app_->sign_in.create) << "back to sign in";
  EXPECT_FALSE(app_->sign_in.error);
  EXPECT_TRUE(app_->sign_in.open);
  EXPECT_EQ(app_->sign_in.email, "new@example.org");
}

INSTANTIATE_TEST_SUITE_P(Sizes, CreateModeTest, ::testing::Values(Vec2{1280, 760}, Vec2{980, 620}),
                         [](const auto& info) {
                           return fmt::format("{}x{}", info.param.x, info.param.y);
                         });

// --- every way of opening the form shows it -----------------------------------

bool orange(Pixel p) {
  return p.r > 180 && p.g > 60 && p.g < 150 && p.b < 90;
}
bool near(Pixel p, Color c, int tolerance) {
  return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
         std::abs(p.b - c.b) <= tolerance;
}

// The form in sign-in mode as a frame shows it: the two field boxes' fill
// right of their texts, the header, and the pre-filled e-mail in its box.
::testing::AssertionResult form_drawn(const ui::CapturedFrame& f, ui::Rect card) {
  const auto at = [&](float x, float y) {
    return pixel(f, static_cast<int>(card.left() + x), static_cast<int>(card.top() + y));
  };
  const auto bright = [&](float x0, float y0, float x1, float y1) {
    int n = 0;
    for (float y = y0; y < y1; ++y)
      for (float x = x0; x < x1; ++x) n += at(x, y).r > 150;
    return n;
  };
  constexpr Color kBox = rgb(10, 9, 8);
  // The e-mail box spans 118..158 below the card's top, the password box
  // 188..228; both 30..370 across.
  for (const float y : {124.0f, 152.0f, 194.0f, 222.0f})
    for (const float x : {300.0f, 350.0f})
      if (!near(at(x, y), kBox, 3))
        return ::testing::AssertionFailure() << "no field box at (" << x << ", " << y << ")";
  if (const int header = bright(30, 30, 150, 62); header < 60)
    return ::testing::AssertionFailure() << "no header (" << header << " pixels)";
  if (const int email = bright(42, 126, 200, 150); email < 30)
    return ::testing::AssertionFailure() << "no e-mail text (" << email << " pixels)";
  return ::testing::AssertionSuccess();
}

struct Origin {
  const char* name;
  Page page;
  std::optional<std::size_t> article;
};
void PrintTo(const Origin& o, std::ostream* os) {
  *os << o.name;
}

// A signed-out character selected, so the play bar offers SIGN IN, on a
// page other than Home.
class SignInFromAnyPage : public SignInScreenTest, public ::testing::WithParamInterface<Origin> {
 protected:
  SignInFromAnyPage() {
    app_->sign_in.reset();
    app_->shared->with([](SharedState& s) {
      Manifest m;
      m.version = "2.0.0";
      m.worlds = {WorldEntry{1, "One", "w.example", false, "", ""}};
      NewsItem news;
      news.title = "Harvest moon over the marsh";
      news.body = "The fens are lit for three nights.";
      m.news = {news};
      s.manifest = share_manifest(m);
      InstallRecord r;
      r.version = "2.0.0";
      s.install = share_install_record(r);
      s.check_done = true;
      s.status = "Ready";
    });
    Summary ada;
    ada.id = "acct-1";
    ada.name = "Ada";
    ada.email = "ada@example.org";
    EXPECT_TRUE(app_->accounts.remember(ada, "tok", 10));
    app_->accounts.sign_out("acct-1");
  }
  Vec2 primary_button() {
    const ui::Vec2 size = scene_.ui().screen().size();
    return {size.x - 24 - std::clamp(0.2f * size.x, 220.0f, 270.0f) / 2, size.y - 44};
  }
};

TEST_P(SignInFromAnyPage, ThePlayBarsSignInShowsTheForm) {
  app_->page = GetParam().page;
  app_->open_article = GetParam().article;
  step();
  EXPECT_FALSE(form_drawn(settled(), card())) << "not shown before the click";

  click(primary_button());
  const auto frame = settled();
  keep(frame, fmt::format("from-{}", GetParam().name));
  EXPECT_TRUE(form_drawn(frame, card()));
  EXPECT_EQ(app_->sign_in.email, "ada@example.org");
  EXPECT_FALSE(app_->open_article) << "the article is closed";
}

INSTANTIATE_TEST_SUITE_P(Pages, SignInFromAnyPage,
                         ::testing::Values(Origin{"news", Page::News, std::nullopt},
                                           Origin{"article", Page::News, 0},
                                           Origin{"worlds", Page::Worlds, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a card taller than the page scrolls ---------------------------------------

// Where a frame shows the "Sign in" link of create mode inside the page: a
// band at least 5 rows tall of accent pixels in the link's columns, with
// none at the content's right (the submit button's face and the card's top
// band are orange across).
std::optional<Vec2> sign_in_link(const ui::CapturedFrame& f, ui::Rect card, ui::Rect page) {
  const int left = static_cast<int>(card.left()) + 30;
  const int x0 = left + 160, x1 = left + 215;
  std::optional<Vec2> found;
  int run = 0;
  float xs = 0, ys = 0, n = 0;
  for (int y = static_cast<int>(page.top()); y < static_cast<int>(page.bottom()); ++y) {
    int hits = 0;
    float row_x = 0;
    for (int x = x0; x < x1; ++x)
      if (orange(pixel(f, x, y))) ++hits, row_x += static_cast<float>(x);
    if (hits > 0 && !orange(pixel(f, left + 300, y))) {
      ++run;
      xs += row_x, ys += static_cast<float>(y) * static_cast<float>(hits),
          n += static_cast<float>(hits);
      continue;
    }
    if (run >= 5) found = Vec2{xs / n, ys / n};
    run = 0, xs = ys = n = 0;
  }
  return found;
}

struct Window {
  Vec2 size;
  bool link_in_view;  // before any scrolling
};
void PrintTo(const Window& w, std::ostream* os) {
  *os << w.size.x << "x" << w.size.y;
}

class TallCard : public SignInScreenTest, public ::testing::WithParamInterface<Window> {
 protected:
  TallCard() : SignInScreenTest(GetParam().size) {}
  void wheel(float notches) {
    input_.wheel = notches;
    step(card().center());
    input_.wheel = 0;
    step(card().center());
  }
};

TEST_P(TallCard, EveryControlOfCreateModeWithAnErrorCanBeReached) {
  step();
  click(at(kCreateLink));
  ASSERT_TRUE(app_->sign_in.create);
  ASSERT_TRUE(focus_on(FieldKind::Email));
  type(U"not-an-email");
  press_enter();
  ASSERT_EQ(app_->sign_in.error, "Please enter a valid email address.");

  const auto top = settled();
  keep(top, "create-error");
  EXPECT_EQ(sign_in_link(top, card(), page()).has_value(), GetParam().link_in_view);

  wheel(-20);  // as far down as it goes
  const auto bottom = settled();
  keep(bottom, "create-error-scrolled");
  const auto link = sign_in_link(bottom, card(), page());
  ASSERT_TRUE(link) << "the link scrolled into the page";
  click(*link);
  EXPECT_FALSE(app_->sign_in.create) << "back in sign-in mode";
  EXPECT_FALSE(app_->sign_in.error);
  EXPECT_TRUE(app_->sign_in.open);

  // The shorter card fits again: it is drawn where it belongs, unscrolled.
  step();
  EXPECT_TRUE(form_drawn(settled(), card())) << "at the card's own place";
}

INSTANTIATE_TEST_SUITE_P(Sizes, TallCard,
                         ::testing::Values(Window{{1280, 760}, true}, Window{{980, 620}, false}),
                         [](const auto& info) {
                           return fmt::format("{}x{}", info.param.size.x, info.param.size.y);
                         });

}  // namespace
}  // namespace quell::gui::test
