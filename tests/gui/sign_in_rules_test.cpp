// The sign-in screen's rules without drawing: the local checks of both
// modes, what the job is sent, the missing service address, the
// forgot-password address and where the card sits.
#include <gtest/gtest.h>

#include "launcher/gui/pages/page_bodies.hpp"
#include "launcher/gui/pages/sign_in_submit.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/http_server.hpp"

namespace quell::gui::test {
namespace {

using namespace std::chrono_literals;

// One row of the table below, filled by position. An expected value of nullopt means the form
// passes; otherwise it is the text of the first check that fails.
struct CheckCase {
  const char* what;
  bool create;
  std::string email, name, password, again;
  std::optional<std::string_view> expected;
};

SignInForm form_of(const CheckCase& c) {
  SignInForm f;
  f.create = c.create;
  f.email = c.email;
  f.name = c.name;
  f.password = c.password;
  f.password_again = c.again;
  return f;
}

// The first failure wins, in the order e-mail, name, password length, matching passwords. Signing
// in checks just the e-mail and that a password is there, so "abc" passes in that mode and is too
// short when creating an account.
TEST(SignInRules, LocalChecksOfBothModesInTheirOrder) {
  // The minimum of six counts characters, not bytes: these six take 24 bytes and pass, while the
  // five below take 10 bytes and must still be refused. Counting bytes would let the second one
  // through.
  const std::string fire6 = "\xF0\x9F\x94\xA5\xF0\x9F\x94\xA5\xF0\x9F\x94\xA5\xF0\x9F\x94\xA5"
                            "\xF0\x9F\x94\xA5\xF0\x9F\x94\xA5";  // six 4-byte characters
  const std::string e5 = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";  // five é: 10 bytes
  // The name is measured after trimming: "Twelve Chars" has 12 characters and passes, "Thirteen
  // Char" has 13 and fails, and three spaces count as no name. Passwords are compared exactly, so
  // case and a trailing space matter.
  const CheckCase cases[] = {
      {"sign-in, complete", false, "ada@example.org", "", "x", "", std::nullopt},
      {"sign-in, e-mail padded with spaces", false, "  ada@example.org\t", "", "x", "",
       std::nullopt},
      {"sign-in, no e-mail", false, "", "", "x", "", BAD_EMAIL_TEXT},
      {"sign-in, no domain", false, "ada@", "", "x", "", BAD_EMAIL_TEXT},
      {"sign-in, space inside", false, "ada @example.org", "", "x", "", BAD_EMAIL_TEXT},
      {"sign-in, no password", false, "ada@example.org", "", "", "", NO_PASSWORD_TEXT},
      {"sign-in, bad e-mail before missing password", false, "nope", "", "", "", BAD_EMAIL_TEXT},
      {"sign-in, short password is the service's business", false, "ada@example.org", "", "abc",
       "", std::nullopt},
      {"create, complete", true, "ada@example.org", "Ada", "secret", "secret", std::nullopt},
      {"create, padded e-mail and name", true, " ada@example.org ", "  Ada Prime ", "secret",
       "secret", std::nullopt},
      {"create, bad e-mail before bad name", true, "nope", "A!", "", "", BAD_EMAIL_TEXT},
      {"create, 13-character name before the password", true, "ada@example.org",
       "Thirteen Char", "", "", BAD_NAME_TEXT},
      {"create, 12-character name", true, "ada@example.org", "Twelve Chars", "secret", "secret",
       std::nullopt},
      {"create, no name", true, "ada@example.org", "   ", "secret", "secret", BAD_NAME_TEXT},
      {"create, punctuation in the name", true, "ada@example.org", "Ada!", "secret", "secret",
       BAD_NAME_TEXT},
      {"create, five characters", true, "ada@example.org", "Ada", "abcde", "abcde",
       SHORT_PASSWORD_TEXT},
      {"create, five 2-byte characters (10 bytes)", true, "ada@example.org", "Ada", e5, e5,
       SHORT_PASSWORD_TEXT},
      {"create, six 4-byte characters", true, "ada@example.org", "Ada", fire6, fire6,
       std::nullopt},
      {"create, short password before the mismatch", true, "ada@example.org", "Ada", "abc", "xyz",
       SHORT_PASSWORD_TEXT},
      {"create, passwords differ", true, "ada@example.org", "Ada", "secret1", "secret2",
       PASSWORD_MISMATCH_TEXT},
      {"create, passwords differ in case", true, "ada@example.org", "Ada", "Secret1", "secret1",
       PASSWORD_MISMATCH_TEXT},
      {"create, passwords differ in a trailing space", true, "ada@example.org", "Ada", "secret",
       "secret ", PASSWORD_MISMATCH_TEXT},
  };
  for (const CheckCase& c : cases) {
    EXPECT_EQ(check_sign_in(form_of(c)), c.expected) << c.what;
  }
}

TEST(SignInRules, TheJobGetsTheEmailAndNameTrimmedAndThePasswordAsTyped) {
  SignInForm f;
  // Ends in U+3000, the ideographic space, so trimming must know Unicode white space and not just
  // the ASCII kind.
  f.email = " \tada@example.org\u3000";
  f.name = "  Ada Prime ";
  // Spaces can be a real part of a password. Trimming them would send a different secret from the
  // one typed.
  f.password = "  pass word  ";
  f.create = true;
  const SignInRequest r = sign_in_request(f);
  EXPECT_EQ(r.email, "ada@example.org");
  EXPECT_EQ(r.name, "Ada Prime");
  EXPECT_EQ(r.password, "  pass word  ");
  EXPECT_TRUE(r.create);
  EXPECT_EQ(f.email, " \tada@example.org\u3000") << "the form keeps what was typed";
}

TEST(SignInRules, ForgotPasswordOpensTheManifestsAddressUnlessBlank) {
  EXPECT_EQ(forgot_address(nullptr), DEFAULT_FORGOT_URL);
  Manifest m;
  EXPECT_EQ(forgot_address(&m), DEFAULT_FORGOT_URL) << "no forgot_url";
  // The last one is a no-break space, which counts as blank like the ASCII ones.
  for (const char* blank : {"", "   ", "\t\n", "\u00a0"}) {
    m.forgot_url = blank;
    EXPECT_EQ(forgot_address(&m), DEFAULT_FORGOT_URL) << "blank: [" << blank << "]";
  }
  // Trimming only decides whether the address is blank. One that isn't is passed on with its
  // spaces.
  m.forgot_url = " https://play.example/forgot ";
  EXPECT_EQ(forgot_address(&m), " https://play.example/forgot ") << "opened unchanged";
  EXPECT_TRUE(DEFAULT_FORGOT_URL.starts_with("https://"));
  EXPECT_TRUE(DEFAULT_FORGOT_URL.ends_with("/account/forgot/"));
}

TEST(SignInRules, TheFooterNamesTheCredentialStore) {
  // A store that saves nothing gets its own wording, because promising that the sign-in is kept
  // would be untrue.
  EXPECT_EQ(sign_in_footer("memory (not saved)"),
            "This computer has no credential store, so you'll sign in again next time. The "
            "launcher never asks for payment details.");
  EXPECT_EQ(sign_in_footer("login keyring"),
            "Your sign-in is kept in the login keyring, never in a file. The launcher never asks "
            "for payment details.");
  // The keyring refused the last sign-in of this run: no claim that it keeps it.
  EXPECT_EQ(sign_in_footer("login keyring", "login keyring"),
            "The login keyring didn't keep your last sign-in, so you'll sign in again next time. "
            "The launcher never asks for payment details.");
}

TEST(SignInRules, TheCardSitsRightOnAWidePageAndCentredOnANarrowOne) {
  // The corners are given as left and top, then right and bottom, so the page is 1188 by 620. The
  // card's right edge comes to 1224, and its 430 rows are centred on y = 362, from 147 to 577.
  const ui::Rect wide{{92, 52}, {1280, 672}};
  const ui::Rect card = sign_in_card(wide, false);
  EXPECT_EQ(card.right(), 1280 - 56);
  EXPECT_EQ(card.size(), (ui::Vec2{400, 430}));
  EXPECT_EQ(card.center().y, wide.center().y);
  EXPECT_EQ(sign_in_card(wide, true).height(), 560);

  // This page is 899 wide, with its centre at x = 541.5. The card is centred there instead of
  // keeping the 56 margin on the right.
  const ui::Rect narrow{{92, 52}, {92 + 899, 672}};
  EXPECT_EQ(sign_in_card(narrow, false).center().x, narrow.center().x);

  // The page is 300 high and the create card 560. Centring on y = 202 would put the card's top at
  // -78, so the limit of 68 takes over and the card runs past the bottom instead.
  const ui::Rect short_page{{92, 52}, {1280, 352}};
  EXPECT_EQ(sign_in_card(short_page, true).top(), 52 + 16) << "never above 16 below the top";
}

// --- the submit, with an application -------------------------------------

class SubmitTest : public AppTest {
 protected:
  // The form starts out valid, so a refused submit comes from whatever a test changes. Replacing
  // the store keeps the tests away from the system keyring.
  SubmitTest() {
    app_ = make_app();
    app_->accounts.store = std::make_shared<MemoryStore>();
    SignInForm& f = app_->sign_in;
    f.email = "ada@example.org";
    f.password = "correct horse";
  }
  // With nullopt the snapshot's manifest stays unset, as before any manifest has been loaded.
  FrameSnapshot snapshot(std::optional<Manifest> manifest) {
    FrameSnapshot s;
    if (manifest) s.manifest = share_manifest(std::move(*manifest));
    return s;
  }
  std::unique_ptr<App> app_;
};

TEST_F(SubmitTest, WithoutAServiceAddressNothingIsSentAndTheReasonShows) {
  Manifest without;
  without.version = "1.0.0";
  Manifest blank = without;
  // Spaces and a lone slash hold no usable address, so this counts the same as having no auth_url.
  blank.auth_url = "  / ";
  struct Case {
    const char* what;
    std::optional<Manifest> manifest;
    std::string_view expected;
  } cases[] = {
      {"no manifest yet", std::nullopt, NO_SERVER_TEXT},
      {"a release without auth_url", without, NO_SERVICE_TEXT},
      {"a release with a blank auth_url", blank, NO_SERVICE_TEXT},
  };
  for (const Case& c : cases) {
    // Set again for each case, so the check below proves that the refusal replaces an older
    // message.
    app_->sign_in.error = "an earlier message";
    EXPECT_FALSE(submit_sign_in(*app_, snapshot(c.manifest))) << c.what;
    EXPECT_EQ(app_->sign_in.error, std::string(c.expected)) << c.what;
    EXPECT_FALSE(app_->sign_in.busy) << c.what;
  }
  // Two things are wrong now, the e-mail and the missing manifest; the error shows which is
  // reported.
  app_->sign_in.email = "nope";
  submit_sign_in(*app_, snapshot(std::nullopt));
  EXPECT_EQ(app_->sign_in.error, std::string(BAD_EMAIL_TEXT)) << "local checks come first";
  // Covers all four submits above: a job started by any of them would have 200 ms to deliver its
  // reply here.
  EXPECT_TRUE(wait_for_replies(*app_, 1, 200ms).empty()) << "no job ran";
}

TEST_F(SubmitTest, ATrimmedEmailReachesTheServiceAndSignsIn) {
  quell::test::HttpServer server;
  quell::test::AccountService service(server, "/auth");
  service.add_account("ada@example.org", "correct horse", "Ada");
  // The override supplies the address, so the submit goes through without a manifest, which the
  // test above shows being refused.
  app_->auth_url_override = service.base_url();
  app_->sign_in.email = "  ada@example.org ";
  app_->sign_in.error = "an earlier message";

  ASSERT_TRUE(submit_sign_in(*app_, snapshot(std::nullopt)));
  EXPECT_TRUE(app_->sign_in.busy);
  EXPECT_FALSE(app_->sign_in.error);
  // Busy is set by the submit itself, not when the job gets going, so a second click right after
  // the first is already turned away.
  EXPECT_FALSE(submit_sign_in(*app_, snapshot(std::nullopt))) << "no second request while busy";
  EXPECT_EQ(app_->sign_in.email, "  ada@example.org ") << "the texts stay while it runs";

  auto replies = wait_for_replies(*app_, 1);
  ASSERT_EQ(replies.size(), 1u);
  const auto* signed_in = std::get_if<SignedIn>(&replies[0]);
  // Stops the test if the reply is of another kind: get_if gives null then, and the next line
  // dereferences it.
  ASSERT_TRUE(signed_in);
  ASSERT_TRUE(signed_in->outcome) << signed_in->outcome.error().message;
  EXPECT_EQ(signed_in->outcome->account.email, "ada@example.org");
  // Waits once more after the first reply, to catch a late one from the submit that was refused
  // while busy.
  EXPECT_TRUE(wait_for_replies(*app_, 1, 200ms).empty()) << "exactly one request";
}

}  // namespace
}  // namespace quell::gui::test
