// A system keyring that answers but refuses to store a sign-in (no default
// collection, or an unlock prompt dismissed) must not lock the player out:
// the secret is kept in memory for the run, the account is saved, the
// status line says the sign-in won't be remembered (and keeps saying it
// until the next action), the sign-in card's footer stops claiming the
// keyring keeps it, and the launch, the expiry and the removal of the
// account all find the secret where it is.
//
// KeyringWithoutDefaultCollection runs the window against a real Secret
// Service without a default collection. It needs a bus of its own, so it
// is left out of the suite's discovery and registered on its own under
// "scripts/with-test-services.sh --no-default-collection" (see
// tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <thread>

#include "launcher/gui/frame_layout.hpp"
#include "launcher/gui/frame_update.hpp"
#include "launcher/gui/pages/page_bodies.hpp"
#include "launcher/gui/pages/sign_in_fields.hpp"
#include "launcher/gui/pages/sign_in_submit.hpp"
#include "launcher/gui/panels/character_list.hpp"
#include "launcher/gui/play_bar/play_flow.hpp"
#include "launcher/gui/play_bar/primary_action.hpp"
#include "launcher/gui/play_bar/status_texts.hpp"
#include "launcher/gui/pretend.hpp"
#include "launcher/gui/screenshots.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/gui/scene.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/demo_release.hpp"
#include "tests/support/game_bundle.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/refusing_keyring.hpp"

namespace quell::gui::test {
namespace {

using namespace std::chrono_literals;
using quell::test::RefusingKeyring;

constexpr std::string_view kKeptForThisRun =
    "Signed in as Ada until you quit: the system keyring didn't keep the sign-in, so you'll sign "
    "in again next time.";
constexpr std::string_view kRefusedFooter =
    "The system keyring didn't keep your last sign-in, so you'll sign in again next time. The "
    "launcher never asks for payment details.";
constexpr std::string_view kKeptFooter =
    "Your sign-in is kept in the system keyring, never in a file. The launcher never asks for "
    "payment details.";

// What the status line shows for the application as it stands.
ShownStatus status_shown(App& app, const FrameSnapshot& s) {
  return shown_status(choose_primary_action(s), s,
                      {app.running, !app.accounts.accounts.empty(), app.platform});
}

// The log line of a refusal, for the account id and the keyring's error.
std::string refusal_line(std::string_view id, std::string_view error) {
  return fmt::format(
      "] credential store: the system keyring refused the secret of {} ({}); kept in memory for "
      "this run\n",
      id, error);
}

// An account service whose server stops before the service goes, so a job
// still talking to it when a test ends never reaches a service that is gone.
struct AuthServer {
  std::unique_ptr<quell::test::HttpServer> server = std::make_unique<quell::test::HttpServer>();
  quell::test::AccountService service{*server, "/auth"};
  ~AuthServer() { server.reset(); }
};

// ---- a keyring that refuses, behind the application's store ------------------

struct RefusalCase {
  const char* name;
  bool create;
  // The keyring still holds a token of an earlier run for the account,
  // which the service no longer takes.
  bool stale_in_keyring;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyringRefusal : public AppTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  KeyringRefusal() {
    app_ = make_app();
    app_->accounts.store = std::make_shared<FallbackStore>(keyring_);
    app_->auth_url_override = auth_.service.base_url();
    app_->shared->with([](SharedState& s) {
      Manifest m;
      m.version = "2.0.0";
      m.worlds = {WorldEntry{1, "One", "one.example:4000", false, "", ""}};
      s.manifest = share_manifest(std::move(m));
      s.check_done = s.online = true;
    });
  }

  FrameSnapshot snapshot() { return take_snapshot(*app_); }
  // The one reply of the job just started, applied.
  AccountReply answer() {
    auto replies = wait_for_replies(*app_, 1);
    EXPECT_EQ(replies.size(), 1u);
    if (replies.empty()) return Refreshed{};
    apply_account_reply(*app_, replies[0], snapshot(), window_);
    return std::move(replies[0]);
  }

  AuthServer auth_;
  quell::test::AccountService& service_ = auth_.service;
  std::shared_ptr<RefusingKeyring> keyring_ = std::make_shared<RefusingKeyring>();
  std::unique_ptr<App> app_;
  RecordingWindow window_;
};

TEST_P(KeyringRefusal, TheSignInWorksForThisRunAndIsForgottenWithTheAccount) {
  const RefusalCase& c = GetParam();
  SignInForm& form = app_->sign_in;
  form.email = "ada@example.org";
  form.password = form.password_again = "secret";
  if (c.create) {
    form.create = true;
    form.name = "Ada";
  } else {
    const std::string id = service_.add_account("ada@example.org", "secret", "Ada");
    if (c.stale_in_keyring) keyring_->hold(id, "token-of-an-earlier-run");
  }

  // Sign in (or create): done, and said once, not as an error.
  ASSERT_TRUE(submit_sign_in(*app_, snapshot())) << form.error.value_or("");
  answer();
  EXPECT_FALSE(form.open) << form.error.value_or("");
  ASSERT_EQ(app_->accounts.accounts.size(), 1u);
  const std::string id = app_->accounts.accounts[0].account.id;
  const SharedState shared = app_->shared->copy();
  EXPECT_EQ(shared.status, kKeptForThisRun);
  EXPECT_FALSE(shared.error);
  // The player sees it: the status line keeps the notice where it would
  // say "Ready to play" (or offer the install), and the card's footer no
  // longer claims the keyring keeps the sign-in.
  for (const bool installed : {true, false}) {
    FrameSnapshot s = snapshot();
    if (installed) {
      s.install = share_install_record(InstallRecord{"2.0.0", "macos-universal", "", {}});
      s.update_needed = false;
    } else {
      s.update_needed = s.platform_build = true;
    }
    EXPECT_EQ(status_shown(*app_, s),
              (ShownStatus{std::string(kKeptForThisRun), StatusLook::Notice}))
        << "installed " << installed;
  }
  EXPECT_EQ(sign_in_footer(*app_), kRefusedFooter);
  const auto token = app_->accounts.token(id);
  ASSERT_TRUE(token) << "the secret is kept in memory";
  EXPECT_NE(*token, "token-of-an-earlier-run");
  EXPECT_EQ(keyring_->held(id), c.stale_in_keyring ? std::optional<std::string>("token-of-an-earlier-run")
                                                   : std::nullopt);
  const auto file = parse_accounts_file(quell::test::read_file(accounts_file()));
  ASSERT_TRUE(file);
  ASSERT_EQ(file->accounts.size(), 1u);
  EXPECT_EQ(file->accounts[0].account.id, id);
  EXPECT_FALSE(file->accounts[0].signed_out);
  EXPECT_EQ(file->selected, id);
  const std::string log = log_.text();
  EXPECT_NE(log.find(refusal_line(id, RefusingKeyring::REFUSAL)), std::string::npos) << log;
  EXPECT_NE(log.find("] signed in as Ada\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(*token), std::string::npos) << "the token reached the log";

  // Play: the launch request carries the secret from memory, which the
  // service takes.
  play(*app_, snapshot());
  ASSERT_EQ(app_->pending_launch, id) << app_->shared->copy().status;
  EXPECT_FALSE(app_->shared->copy().notice) << "Play is the next action";
  const AccountReply launch = answer();
  const auto* launched = std::get_if<Launched>(&launch);
  ASSERT_TRUE(launched);
  EXPECT_TRUE(launched->outcome) << launched->outcome.error().message;

  // Remove the character: the secret goes from memory and from the keyring.
  apply_character_action(*app_, snapshot(), {CharacterAction::Kind::Remove, id, std::nullopt});
  EXPECT_FALSE(app_->accounts.token(id));
  EXPECT_EQ(keyring_->held(id), std::nullopt);
  EXPECT_TRUE(app_->accounts.accounts.empty());
  // The service is told as well; let that finish while it still listens.
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (service_.live_tokens() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(service_.live_tokens(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Flows, KeyringRefusal,
                         ::testing::Values(RefusalCase{"SignIn", false, false},
                                           RefusalCase{"SignInOverAnEarlierRunsToken", false, true},
                                           RefusalCase{"CreateAccount", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A later sign-in that the keyring takes again is said as usual, and the
// footer names the keyring again.
TEST_F(KeyringRefusal, ASignInTheKeyringKeepsEndsTheNoticeAndTheFootersCaveat) {
  service_.add_account("ada@example.org", "secret", "Ada");
  EXPECT_EQ(sign_in_footer(*app_), kKeptFooter) << "nothing refused yet";
  SignInForm& form = app_->sign_in;
  const auto sign_in = [&] {
    form.email = "ada@example.org";
    form.password = "secret";
    ASSERT_TRUE(submit_sign_in(*app_, snapshot())) << form.error.value_or("");
    answer();
  };
  sign_in();
  EXPECT_TRUE(app_->shared->copy().notice);
  EXPECT_EQ(sign_in_footer(*app_), kRefusedFooter);

  keyring_->refuse(false);
  sign_in();
  const SharedState shared = app_->shared->copy();
  EXPECT_EQ(shared.status, "Signed in as Ada. Pick a world and press Play.");
  EXPECT_FALSE(shared.notice);
  EXPECT_EQ(sign_in_footer(*app_), kKeptFooter);
}

// An expired sign-in found by a launch deletes the secret in memory too, so
// the next press of Play asks for a sign-in instead of sending it again.
TEST_F(KeyringRefusal, AnExpiredSignInIsDeletedFromMemory) {
  const std::string id = service_.add_account("ada@example.org", "secret", "Ada");
  const Summary ada = demo_account(id, "Ada", "ada@example.org", 1, 2, false, 0);
  ASSERT_EQ(app_->accounts.remember(ada, service_.issue_token("ada@example.org"), 10),
            Kept::ForThisRun);
  service_.expire_tokens("ada@example.org");
  play(*app_, snapshot());
  answer();
  EXPECT_EQ(app_->sign_in.error, std::string(EXPIRED_SIGN_IN_TEXT));
  EXPECT_FALSE(app_->accounts.token(id));
  EXPECT_EQ(keyring_->held(id), std::nullopt);
}

// ---- the window against a real Secret Service without a default collection ----

class KeyringWithoutDefaultCollection : public AppTest {
 protected:
  KeyringWithoutDefaultCollection() : scene_({1280, 760}) {
    auth_.service.add_account("ada@example.org", "correct horse", "Ada");
    release_.edit_manifest([&](nlohmann::json& m) { m["auth_url"] = auth_.service.base_url(); });
    quell::test::write_installed_version(root() / "game", "1.0.0", release_.package_sha256());
  }
  void SetUp() override { ASSERT_TRUE(scene_); }

  void step(std::optional<ui::Vec2> pointer = std::nullopt, bool down = false) {
    input_.pointer = pointer;
    input_.down[0] = down;
    scene_.shell().set_synthetic_input(input_);
    input_.typed.clear();
    scene_.frame([&](ui::Ui& ui) { app_update(*app_, ui); });
  }
  void click(ui::Vec2 where) {
    step(where);
    step(where, true);
    step(where);
  }
  void type(std::u32string text) {
    input_.typed = std::move(text);
    step();
  }
  bool focus_on(FieldKind kind) {
    for (int i = 0; i < 6; ++i) {
      if (scene_.ui().has_focus(signin_field_id(kind))) return true;
      step();
    }
    return false;
  }
  // Frames until `done`, for at most 30 s.
  template <class Done>
  bool frames_until(Done done) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!done() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(10ms);
      step();
    }
    return done();
  }

  quell::test::DemoRelease release_;
  AuthServer auth_;
  Scene scene_;
  ui::SyntheticInput input_;
  std::unique_ptr<App> app_;
};

TEST_F(KeyringWithoutDefaultCollection, SigningInThroughTheWindowEndsWithPlay) {
  // The Secret Service answers, but has nowhere to store.
  ASSERT_TRUE(install_keychain_backend()) << "no Secret Service on this bus";
  const auto probe = KeychainStore{}.set("quell-probe", "x");
  if (probe) (void)KeychainStore{}.remove("quell-probe");
  ASSERT_FALSE(probe) << "this keyring stores secrets: run the test under "
                         "scripts/with-test-services.sh --no-default-collection";
  const std::string refusal = probe.error();

  LaunchOptions options;
  options.manifest = release_.manifest_url();
  app_ = make_app(std::move(options));
  start_background_work(*app_);
  ASSERT_TRUE(app_->sign_in.open) << "nobody is signed in yet";

  step();
  ASSERT_TRUE(focus_on(FieldKind::Email));
  type(U"ada@example.org");
  const ui::Rect card = sign_in_card(frame_regions(scene_.ui().screen()).page, false);
  click(card.min + ui::Vec2{170, 208});  // the password field
  ASSERT_TRUE(focus_on(FieldKind::Password));
  type(U"correct horse");
  input_.enter = true;
  step();
  input_.enter = false;
  ASSERT_TRUE(frames_until([&] { return !app_->sign_in.busy; })) << "no answer";

  EXPECT_FALSE(app_->sign_in.open) << app_->sign_in.error.value_or("");
  ASSERT_EQ(app_->accounts.accounts.size(), 1u);
  const std::string id = app_->accounts.accounts[0].account.id;
  EXPECT_TRUE(app_->accounts.token(id)) << "kept in memory";
  EXPECT_NE(log_.text().find(refusal_line(id, refusal)), std::string::npos) << log_.text();

  ASSERT_TRUE(frames_until([&] { return app_->shared->copy().check_done; }));
  const FrameSnapshot s = take_snapshot(*app_);
  EXPECT_EQ(s.status, kKeptForThisRun);
  EXPECT_FALSE(s.error);
  const PrimaryAction action = choose_primary_action(s);
  EXPECT_EQ(action.kind, ActionKind::Play);
  EXPECT_EQ(action_look(action).label, "PLAY");
  EXPECT_EQ(status_shown(*app_, s),
            (ShownStatus{std::string(kKeptForThisRun), StatusLook::Notice}));
  EXPECT_EQ(sign_in_footer(*app_), kRefusedFooter);

  // With QUELL_SHOT_DIR set, the window as it is now, for looking at.
  if (const char* dir = std::getenv("QUELL_SHOT_DIR")) {
    std::this_thread::sleep_for(300ms);  // the closing screen's fade
    ui::CapturedFrame frame = scene_.paint([&](ui::Ui& ui) { app_update(*app_, ui); });
    unpremultiply(frame.rgba);
    const std::string path = fmt::format("{}/keyring-refused-play.png", dir);
    EXPECT_TRUE(write_png_file(path, frame.rgba, frame.width, frame.height)) << path;
  }
}

}  // namespace
}  // namespace quell::gui::test
