// The play bar's rules that do not draw: the primary action for every
// state, the button's labels, the status line, caption and version texts,
// the layout, and what the controls do when clicked (the play flow
// included), on a window application built without a window.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <functional>

#include "launcher/gui/chrome/world_title.hpp"
#include "launcher/gui/frame_update.hpp"
#include "launcher/gui/panels/character_list.hpp"
#include "launcher/gui/play_bar/play_bar_layout.hpp"
#include "launcher/gui/play_bar/play_flow.hpp"
#include "launcher/gui/play_bar/primary_action.hpp"
#include "launcher/gui/play_bar/status_texts.hpp"
#include "launcher/gui/pretend.hpp"
#include "launcher/version.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/http_server.hpp"

namespace quell::gui {
// Readable failures for the action tables.
void PrintTo(const PrimaryAction& a, std::ostream* os) {
  *os << "kind " << static_cast<int>(a.kind) << " label \"" << a.label << "\" fraction "
      << (a.fraction ? std::to_string(*a.fraction) : "none");
}
}  // namespace quell::gui

namespace quell::gui::test {
namespace {

using namespace std::chrono_literals;
using tarn_shared::protocol::WorldStatus;

// The manifest the tests share. World ids 1 and 3 leave a gap, so a world's id differs from its
// place in the list, and a test that picks world 3 would show a mix-up of the two.
Manifest release() {
  Manifest m;
  m.version = "2.0.0";
  m.worlds = {WorldEntry{1, "One", "one.example", false, "", ""},
              WorldEntry{3, "Three", "three.example", true, "", ""}};
  // The status texts look the build up under this platform key. Sizes are shown in decimal units:
  // 412'000'000 bytes read "412.0 MB".
  m.platforms["macos-universal"] = Platform{"https://x/p.zip", std::string(64, 'b'), 412'000'000};
  return m;
}

// The default version is older than the 2.0.0 of release(), yet ready() still yields Play:
// choose_primary_action() goes by the snapshot's update_needed flag, not by comparing the two
// versions.
InstallRecord installed(std::string version = "1.9.0") {
  InstallRecord r;
  r.version = std::move(version);
  return r;
}

// A total of 0 stands for a size not known yet. With the default speed of 0 the caption has no
// time left to work out.
Progress download(std::uint64_t done, std::uint64_t total, double speed = 0) {
  return Progress{Progress::Download{done, total, speed}};
}
// The fraction runs from 0 to 1, as in 0.375 for 38%.
Progress stage(std::string name, float fraction) {
  return Progress{Progress::Stage{std::move(name), fraction}};
}

// --- the primary action --------------------------------------------------

// An installed, checked, online, signed-in state; each case changes it.
FrameSnapshot ready() {
  FrameSnapshot s;
  s.manifest = share_manifest(release());
  s.install = share_install_record(installed());
  // The flags that would divert from Play are left at their defaults, so a case needs to set just
  // what it is about. Two of these matter mainly to cases that also drop the install: check_done
  // and online decide between Checking, Retry and Install.
  s.check_done = s.online = s.platform_build = s.signed_in = true;
  return s;
}

// An action as the rules return it when they add nothing of their own: no label and no fraction.
// The words on the button then come from action_look(), which turns Playing into "PLAYING…", for
// example.
PrimaryAction of(ActionKind kind) {
  return {kind, {}, std::nullopt};
}
// Busy brings its own label, since the same kind stands for several jobs; action_look() passes
// that label through unchanged.
PrimaryAction busy(std::string label, std::optional<float> f = std::nullopt) {
  return {ActionKind::Busy, std::move(label), f};
}

// A case of a rule over the snapshot: `change` made to a ready one gives
// `expected`.
template <typename Expected>
struct SnapshotCase {
  // Used as the suffix of the generated test's name, so it has to be unique within its suite and
  // made of letters and digits, as GoogleTest requires.
  const char* name;
  // Gets a snapshot built afresh for its own test, so a case may alter it freely without touching
  // the others.
  std::function<void(FrameSnapshot&)> change;
  Expected expected;
};
using ActionCase = SnapshotCase<PrimaryAction>;

class PrimaryActionChoice : public ::testing::TestWithParam<ActionCase> {};

// The snapshot starts as one that gives Play, so a different result can come only from what the
// case changed. Cases that set several flags at once pin which rule comes first.
TEST_P(PrimaryActionChoice, FirstRuleThatHoldsWins) {
  FrameSnapshot s = ready();
  GetParam().change(s);
  EXPECT_EQ(choose_primary_action(s), GetParam().expected);
}

// The order these cases fix: a running job beats a running game, and a pending launch beats a
// missing sign-in. Without an install, an unfinished check comes first, then being offline, then a
// launcher that is too old, then a missing build, and Install is what remains. An update counts
// only when there is a build to fetch.
INSTANTIATE_TEST_SUITE_P(
    Rules, PrimaryActionChoice,
    ::testing::Values(
        ActionCase{"Ready", [](FrameSnapshot&) {}, of(ActionKind::Play)},
        ActionCase{"SignedOut", [](FrameSnapshot& s) { s.signed_in = false; },
                   of(ActionKind::SignIn)},
        ActionCase{"Playing", [](FrameSnapshot& s) { s.playing = true; }, of(ActionKind::Playing)},
        ActionCase{"PlayingWhileDownloadingShowsTheJob",
                   [](FrameSnapshot& s) {
                     // Both flags are set so that the job has to win over the game. 25 of 100
                     // bytes give the fraction 0.25.
                     s.playing = s.busy = true;
                     s.progress = download(25, 100);
                   },
                   PrimaryAction{ActionKind::Downloading, {}, 0.25f}},
        ActionCase{"PlayingWhileVerifyingShowsTheStage",
                   [](FrameSnapshot& s) {
                     // A stage that is no download becomes Busy: its name is upper-cased into the
                     // label and its fraction is carried over as it is.
                     s.playing = s.busy = true;
                     s.progress = stage("Verifying files", 0.5f);
                   },
                   busy("VERIFYING FILES", 0.5f)},
        ActionCase{"DownloadOfUnknownSize",
                   [](FrameSnapshot& s) {
                     // With a total of 0 there is nothing to divide by. The fraction is then 0
                     // rather than absent, and the kind stays Downloading.
                     s.busy = true;
                     s.progress = download(5000, 0);
                   },
                   PrimaryAction{ActionKind::Downloading, {}, 0.0f}},
        ActionCase{"BusyWithAMessageBeforeTheFirstCheck",
                   [](FrameSnapshot& s) {
                     // Until the first check has ended, a job without a measurable progress is
                     // taken to be that check. The same message after it gives "WORKING", as a
                     // later case shows.
                     s.busy = true;
                     s.check_done = false;
                     s.progress = Progress{Progress::Message{"Fetching"}};
                   },
                   of(ActionKind::Checking)},
        ActionCase{"BusyWithoutProgressBeforeTheFirstCheck",
                   [](FrameSnapshot& s) {
                     s.busy = true;
                     s.check_done = false;
                   },
                   of(ActionKind::Checking)},
        ActionCase{"BusyWithAMessageAfterTheFirstCheck",
                   [](FrameSnapshot& s) {
                     s.busy = true;
                     s.progress = Progress{Progress::Message{"Fetching"}};
                   },
                   busy("WORKING")},
        ActionCase{"NotInstalledBeforeTheFirstCheck",
                   [](FrameSnapshot& s) {
                     // The snapshot is still online with a build, so Install would follow if the
                     // unfinished check did not come first.
                     s.install.reset();
                     s.check_done = false;
                   },
                   of(ActionKind::Checking)},
        ActionCase{"NotInstalledOffline",
                   [](FrameSnapshot& s) {
                     s.install.reset();
                     s.online = false;
                   },
                   of(ActionKind::Retry)},
        ActionCase{"NotInstalledOnlineWithoutABuild",
                   [](FrameSnapshot& s) {
                     // update_needed is set as well, to show that the wish for a download does not
                     // hide the lack of one for this platform.
                     s.install.reset();
                     s.platform_build = false;
                     s.update_needed = true;
                   },
                   of(ActionKind::Unavailable)},
        ActionCase{"NotInstalledOnlineWithABuild",
                   [](FrameSnapshot& s) {
                     s.install.reset();
                     s.update_needed = true;
                   },
                   of(ActionKind::Install)},
        ActionCase{"NotInstalledAndLauncherTooOldEvenWithABuild",
                   [](FrameSnapshot& s) {
                     // platform_build stays true from ready(), so the age of the launcher has to
                     // be looked at before the build. With an install present the same flag does
                     // not stop Play.
                     s.install.reset();
                     s.launcher_too_old = s.update_needed = true;
                   },
                   of(ActionKind::NewLauncher)},
        ActionCase{"InstalledAndLauncherTooOldPlaysOn",
                   [](FrameSnapshot& s) { s.launcher_too_old = true; }, of(ActionKind::Play)},
        ActionCase{"UpdateWaiting", [](FrameSnapshot& s) { s.update_needed = true; },
                   of(ActionKind::Update)},
        ActionCase{"UpdateWithoutABuildPlaysOn",
                   [](FrameSnapshot& s) {
                     // The update cannot be fetched here, so the installed version stays playable
                     // instead of leaving the player at a dead button.
                     s.update_needed = true;
                     s.platform_build = false;
                   },
                   of(ActionKind::Play)},
        ActionCase{"LaunchPending", [](FrameSnapshot& s) { s.launch_pending = true; },
                   busy("STARTING")},
        ActionCase{"LaunchPendingWhileSignedOut",
                   [](FrameSnapshot& s) {
                     // The launch was already accepted, so the button keeps saying so even if the
                     // account is signed out meanwhile.
                     s.launch_pending = true;
                     s.signed_in = false;
                   },
                   busy("STARTING")}),
    [](const auto& info) { return std::string(info.param.name); });

// The size is worked out from the label's text, not from the kind, so a reworded label can move
// from 36 to 28 or back.
TEST(PrimaryActionLook, LongLabelsTakeTheSmallerSize) {
  for (ActionKind kind : {ActionKind::Playing, ActionKind::NewLauncher, ActionKind::Unavailable})
    EXPECT_EQ(label_font_size(action_look(of(kind)).label), 28.0f) << action_look(of(kind)).label;
  for (ActionKind kind : {ActionKind::Play, ActionKind::Install, ActionKind::SignIn})
    EXPECT_EQ(label_font_size(action_look(of(kind)).label), 36.0f) << action_look(of(kind)).label;
  // The dots are the single character U+2026, not three full stops, which matters to a size chosen
  // by the label.
  EXPECT_EQ(action_look(of(ActionKind::Playing)).label, "PLAYING\u2026");
}

TEST(PrimaryActionLook, ClickableVariantsAndTheirFaces) {
  const PrimaryAction download{ActionKind::Downloading, {}, 0.4f};
  EXPECT_TRUE(action_look(download).clickable);
  EXPECT_FALSE(action_look(download).primary_face);
  // The second argument asks for the other face of a running download, the one that offers to
  // pause it. It changes the look alone; the action stays the same.
  const ActionLook pause = action_look(download, true);
  EXPECT_EQ(pause.label, "PAUSE");
  EXPECT_EQ(pause.icon, std::optional<char32_t>(0xED45));
  EXPECT_EQ(pause.label_color, Palette::text);
  // A button that does nothing when pressed has no tooltip either, so the two answers are checked
  // together for these kinds.
  for (ActionKind kind : {ActionKind::Checking, ActionKind::Busy, ActionKind::Playing,
                          ActionKind::Unavailable}) {
    EXPECT_FALSE(action_look(of(kind)).clickable);
    EXPECT_FALSE(primary_tooltip(kind));
  }
  EXPECT_TRUE(action_look(of(ActionKind::Checking)).spinner);
  EXPECT_TRUE(action_look(busy("WORKING")).spinner);
  EXPECT_EQ(action_look(busy("UNPACKING")).label, "UNPACKING");
  EXPECT_EQ(primary_tooltip(ActionKind::Play), "Start Quellmoor as this character, on this world");
}

TEST(PrimaryActionLook, PercentOfADownload) {
  // Nothing of nothing is 0 and not a division by zero.
  EXPECT_EQ(percent_text(download_fraction(0, 0)), "0%");
  // 173.4 / 412.0 is 0.4209, which rounds to 42.
  EXPECT_EQ(percent_text(download_fraction(173'400'000, 412'000'000)), "42%");
  // Percentages round to the nearest whole number, so 99.5 already reads as 100% before the last
  // bytes are in.
  EXPECT_EQ(percent_text(0.995f), "100%");
  // NaN fails every comparison, so limiting the value to a range is not enough to catch it; the
  // text has to come out as 0% all the same.
  EXPECT_EQ(percent_text(std::nanf("")), "0%");
}

// --- texts -----------------------------------------------------------------

struct GameSpec {
  std::string character;
  std::uint16_t world;
};

// The account id is made up from the name, because the texts under test use the character and the
// world and not the id.
std::vector<RunningGame> games(const std::vector<GameSpec>& specs) {
  std::vector<RunningGame> out;
  for (const GameSpec& g : specs)
    out.push_back(RunningGame{"id-" + g.character, g.character, std::nullopt, {}, g.world});
  return out;
}

// No game gives no text at all rather than an empty one, so the caller can fall back to a sentence
// of its own. One game gets a full phrase, and two become a list in the order given.
TEST(PlayBarTexts, RunningGames) {
  EXPECT_EQ(running_games_text({}), std::nullopt);
  EXPECT_EQ(running_games_text(games({{"Ada", 3}})), "Playing as Ada on World 3");
  EXPECT_EQ(running_games_text(games({{"Ada", 3}, {"Bo", 1}})),
            "Playing: Ada (World 3), Bo (World 1)");
}

struct StatusCase {
  const char* name;
  // Given outright instead of chosen from the snapshot, so that pairs the rules would not produce,
  // such as Play without an install record, still have a defined text.
  PrimaryAction action;
  // accounts_saved tells the two sign-in texts apart: a returning player is asked to sign in
  // again, a new one to sign in or create an account.
  bool installed, has_manifest, accounts_saved;
  std::vector<GameSpec> running;
  std::string expected;
};

class StatusLine : public ::testing::TestWithParam<StatusCase> {};

// Feeds the text function directly, bypassing choose_primary_action(), so a failure here lies in
// the wording and not in the choice.
TEST_P(StatusLine, SaysWhatTheActionMeans) {
  const StatusCase& c = GetParam();
  FrameSnapshot s;
  // A marker text. Where it comes back as the expected value (Retry, Checking, Busy), the action
  // has no words of its own and the shared status is passed on.
  s.status = "Shared status";
  if (c.installed) s.install = share_install_record(installed("1.9.0"));
  if (c.has_manifest) s.manifest = share_manifest(release());
  const std::vector<RunningGame> running = games(c.running);
  // The platform name has to match the key used in release(), or the size could not be found for
  // the Install and Update texts.
  EXPECT_EQ(action_status_text(c.action, s, {running, c.accounts_saved, "macos-universal"}),
            c.expected);
}

// Optional parts drop out with their separator: without a manifest there is no size, and without
// an install record no version. Another running game takes the place of the version after "Ready
// to play".
INSTANTIATE_TEST_SUITE_P(
    Texts, StatusLine,
    ::testing::Values(
        StatusCase{"Install", of(ActionKind::Install), false, true, true, {},
                   "Quellmoor 2.0.0 is ready to install  \u00b7  412.0 MB"},
        StatusCase{"Update", of(ActionKind::Update), true, true, true, {},
                   "Update 2.0.0 is available  \u00b7  412.0 MB"},
        StatusCase{"UpdateWithoutManifest", of(ActionKind::Update), true, false, true, {},
                   "Update  is available"},
        StatusCase{"Play", of(ActionKind::Play), true, true, true, {},
                   "Ready to play  \u00b7  version 1.9.0"},
        StatusCase{"PlayWithoutRecord", of(ActionKind::Play), false, true, true, {},
                   "Ready to play"},
        StatusCase{"PlayBesideAnotherGame", of(ActionKind::Play), true, true, true,
                   {{"Bo", 2}}, "Ready to play  \u00b7  Playing as Bo on World 2"},
        StatusCase{"Playing", of(ActionKind::Playing), true, true, true,
                   {{"Ada", 1}, {"Bo", 2}}, "Playing: Ada (World 1), Bo (World 2)"},
        StatusCase{"PlayingWithoutAGame", of(ActionKind::Playing), true, true, true, {},
                   "Quellmoor is running. Good luck out there."},
        StatusCase{"SignInAgain", of(ActionKind::SignIn), true, true, true, {},
                   "Signed out. Sign in again to play this character."},
        StatusCase{"SignInFirst", of(ActionKind::SignIn), true, true, false, {},
                   "Sign in or create an account to play."},
        StatusCase{"NewLauncher", of(ActionKind::NewLauncher), false, true, true, {},
                   "This release needs a newer launcher."},
        StatusCase{"Unavailable", of(ActionKind::Unavailable), false, true, true, {},
                   "No build for this platform yet."},
        StatusCase{"Retry", of(ActionKind::Retry), false, true, true, {}, "Shared status"},
        StatusCase{"Checking", of(ActionKind::Checking), false, true, true, {}, "Shared status"},
        StatusCase{"Busy", busy("STARTING"), true, true, true, {}, "Shared status"}),
    [](const auto& info) { return std::string(info.param.name); });

// A notice (a sign-in that the keychain kept only for this run) stays on
// the status line in place of the action's text; an error, a job's status
// and the sign-in prompt still come first.
constexpr std::string_view kNotice = "Signed in as Ada until you quit: the keychain refused it.";

using NoticeCase = SnapshotCase<ShownStatus>;

class NoticeOnTheStatusLine : public ::testing::TestWithParam<NoticeCase> {};

// Unlike StatusLine, this goes through choose_primary_action() first, so the action and the notice
// are judged from the same snapshot, as they would be together on the bar.
TEST_P(NoticeOnTheStatusLine, OutlastsTheActionsText) {
  const NoticeCase& c = GetParam();
  FrameSnapshot s = ready();
  // The notice has no field of its own: it sits in the shared status, and the flag says that this
  // text is to be kept in view.
  s.status = std::string(kNotice);
  s.notice = true;
  // Applied after the notice is set, so a case can overwrite the text or take the flag away.
  c.change(s);
  const PrimaryAction action = choose_primary_action(s);
  EXPECT_EQ(shown_status(action, s, {{}, true, "macos-universal"}), c.expected) << c.name;
}

// The job case expects the same words as the first one but with the Plain look: Busy shows the
// shared status, and that happens to hold the notice. Comparing the text alone would miss the
// difference, hence ShownStatus with both.
INSTANTIATE_TEST_SUITE_P(
    Looks, NoticeOnTheStatusLine,
    ::testing::Values(
        NoticeCase{"OverPlay", [](FrameSnapshot&) {}, {std::string(kNotice), StatusLook::Notice}},
        NoticeCase{"OverInstall",
                   [](FrameSnapshot& s) {
                     // Dropping the install alone would do for Install; update_needed is added to
                     // match a real first start. It shows that the notice covers other actions
                     // than Play.
                     s.install.reset();
                     s.update_needed = true;
                   },
                   {std::string(kNotice), StatusLook::Notice}},
        NoticeCase{"NotWhenTheCharacterIsSignedOut",
                   [](FrameSnapshot& s) { s.signed_in = false; },
                   {"Signed out. Sign in again to play this character.", StatusLook::Plain}},
        NoticeCase{"PlainWhileAJobRuns",
                   [](FrameSnapshot& s) { s.busy = true; },
                   {std::string(kNotice), StatusLook::Plain}},
        NoticeCase{"AnErrorFirst",
                   [](FrameSnapshot& s) {
                     // The notice flag stays set beside the error, so the expected look proves
                     // that the error is asked about first.
                     s.error = true;
                     s.status = "It broke.";
                   },
                   {"It broke.", StatusLook::Error}},
        NoticeCase{"WithoutANoticeTheActionsText",
                   [](FrameSnapshot& s) { s.notice = false; },
                   {"Ready to play  \u00b7  version 1.9.0", StatusLook::Plain}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlayBarTexts, CaptionOfEachProgress) {
  // 0.375 is 37.5 percent, which rounds up to 38.
  EXPECT_EQ(progress_caption(stage("Unpacking", 0.375f)), "Unpacking  \u00b7  38%");
  // What remains is 412.0 - 173.4 = 238.6 MB. At 8.6 MB/s that is 27.7 seconds, and the fraction
  // is cut off, not rounded: 0:27.
  EXPECT_EQ(progress_caption(download(173'400'000, 412'000'000, 8'600'000)),
            "173.4 MB of 412.0 MB  \u00b7  8.6 MB/s  \u00b7  0:27 left");
  // No time left without a speed; a negative speed counts as 0.
  EXPECT_EQ(progress_caption(download(1000, 0, -5)), "1 KB of 0 B  \u00b7  0 B/s");
  // The message's own text is not repeated here, so a job with a message and one without any
  // progress read the same.
  EXPECT_EQ(progress_caption(Progress{Progress::Message{"Fetching"}}), "Working...");
  EXPECT_EQ(progress_caption(std::nullopt), "Working...");
}

// No value means that the length of the job is unknown, which differs from 0: a download of
// unknown size still counts as measurable and gives 0.
TEST(PlayBarTexts, ProgressBarIsDeterminateForAStageOrADownload) {
  EXPECT_EQ(determinate_fraction(stage("Verifying", 0.64f)), 0.64f);
  EXPECT_EQ(determinate_fraction(download(1, 4)), 0.25f);
  EXPECT_EQ(determinate_fraction(download(1, 0)), 0.0f);
  EXPECT_EQ(determinate_fraction(Progress{Progress::Message{"x"}}), std::nullopt);
  EXPECT_EQ(determinate_fraction(std::nullopt), std::nullopt);
}

// One snapshot is filled step by step, so the line is seen growing. The installed version goes
// between the other two although it is added last here.
TEST(PlayBarTexts, VersionLineNamesWhatIsKnown) {
  FrameSnapshot s;
  EXPECT_EQ(version_line(s), fmt::format("LAUNCHER {}", LAUNCHER_VERSION));
  s.manifest = share_manifest(release());
  EXPECT_EQ(version_line(s), fmt::format("LAUNCHER {}   \u00b7   LATEST 2.0.0", LAUNCHER_VERSION));
  s.install = share_install_record(installed("1.9.0"));
  EXPECT_EQ(version_line(s), fmt::format("LAUNCHER {}   \u00b7   INSTALLED 1.9.0   \u00b7   LATEST 2.0.0",
                                         LAUNCHER_VERSION));
}

TEST(PlayBarTexts, WorldTitleFallsBackToTheIdForABlankName) {
  EXPECT_EQ(world_title(WorldEntry{3, "  Stillwater ", "", false, "", ""}),
            "WORLD 3  \u00b7  STILLWATER");
  // U+3000 is the ideographic space, so blank is meant in the Unicode sense; testing for ASCII
  // spaces alone would leave an invisible title. The fallback repeats the id, hence "WORLD 7"
  // twice.
  EXPECT_EQ(world_title(WorldEntry{7, " \t\u3000", "", false, "", ""}),
            "WORLD 7  \u00b7  WORLD 7");
  EXPECT_EQ(world_title(WorldEntry{12, "", "", false, "", ""}), "WORLD 12  \u00b7  WORLD 12");
  // Upper-casing follows the Unicode rules and can lengthen the name: one sharp s becomes two
  // letters.
  EXPECT_EQ(world_title(WorldEntry{1, "stra\u00dfe", "", false, "", ""}),
            "WORLD 1  \u00b7  STRASSE");
}

// The same account is changed as the test goes on, so the later lines also show precedence: being
// signed out wins even though the account is still fresh and is said to be playing.
TEST(PlayBarTexts, AccountChipSecondLine) {
  Saved saved{demo_account("a", "Ada", "ada@example.org", 42, 388, false, 2), false, 1};
  EXPECT_EQ(chip_account_line(saved, false),
            std::make_pair(std::string("Combat 42  \u00b7  Total 388"), Palette::subtle));
  EXPECT_EQ(chip_account_line(saved, true), std::make_pair(std::string("Playing now"), Palette::good));
  saved.account.fresh = true;
  EXPECT_EQ(chip_account_line(saved, false), std::make_pair(std::string("New survivor"), Palette::subtle));
  saved.signed_out = true;
  EXPECT_EQ(chip_account_line(saved, true),
            std::make_pair(std::string("Signed out  \u00b7  sign in to play"), Palette::bad));
}

// --- layout -----------------------------------------------------------------

TEST(PlayBarLayoutTest, FollowsTheBarWidth) {
  // The expected sizes for one bar width. The edges are worked out from them below, so a changed
  // gap shows up apart from a changed size.
  struct Case {
    float width;
    float button, gear, account_w, world_w;
    bool status;
  };
  // At 1280 the button and both chips are 256 wide, a fifth of the bar. At 980 a fifth would be
  // 196, so the lower limits of 220 and 210 apply; at 2000 it would be 400, so the upper limits of
  // 270, 280 and 290 do.
  for (const Case c : {Case{1280, 256, 52, 256, 256, true}, Case{980, 220, 52, 210, 210, true},
                       Case{2000, 270, 52, 280, 290, true}, Case{860, 220, 52, 210, 210, false}}) {
    // The bar is 88 high with its middle at y = 716. The parts are centred on that line: the
    // button reaches 31 to either side, the gear 26, the chips 28 and the status area 30.
    const ui::Rect bar{{0, 672}, {c.width, 760}};
    const PlayBarLayout l = play_bar_layout(bar);
    SCOPED_TRACE(c.width);
    // The right-hand group is laid out from the right edge inwards, the chips from the left edge,
    // and the status area gets what is left between them.
    EXPECT_EQ(l.button, (ui::Rect{{c.width - 24 - c.button, 716 - 31}, {c.width - 24, 716 + 31}}));
    EXPECT_EQ(l.gear.right(), l.button.left() - 14);
    EXPECT_EQ(l.gear.size(), (ui::Vec2{52, 52}));
    EXPECT_EQ(l.gear.top(), 716 - 26);
    EXPECT_EQ(l.account_chip, (ui::Rect{{20, 688}, {20 + c.account_w, 744}}));
    // 32 is the left margin of 20 plus a gap of 12 after the account chip.
    EXPECT_EQ(l.world_chip, (ui::Rect{{32 + c.account_w, 688}, {32 + c.account_w + c.world_w, 744}}));
    EXPECT_EQ(l.status.left(), l.world_chip.right() + 28);
    EXPECT_EQ(l.status.right(), l.gear.left() - 28);
    EXPECT_EQ(l.status.top(), 686);
    EXPECT_EQ(l.status.bottom(), 746);
    // The status area's edges are computed even when it is hidden. At 980 it runs from 480 to 642,
    // which is 162 wide; at 860 it would end at 522, leaving 42, and it is not shown.
    EXPECT_EQ(l.status_shown, c.status);
  }
}

// --- the controls and the play flow -------------------------------------------

class PlayFlow : public AppTest {
 protected:
  // Puts the application into the state after a successful first check: a manifest with worlds,
  // online, the sign-in screen closed. No account, install or service address is set, so a test
  // adds what it needs.
  PlayFlow() {
    app_ = make_app();
    app_->sign_in.reset();
    // Tokens live in memory, so the tests do not touch the keychain of the machine they run on,
    // and a test can delete a secret behind the account list's back.
    app_->accounts.store = std::make_shared<MemoryStore>();
    app_->shared->with([](SharedState& s) {
      s.manifest = share_manifest(release());
      s.check_done = s.online = true;
    });
  }
  // Saves an account together with its token. The first one added ends up selected without a
  // further call; tests with two call select() to be sure which it is. A failed ASSERT leaves just
  // this helper, and the test itself runs on.
  void add(const std::string& id, const std::string& name, const std::string& email,
           const std::string& token = "tok") {
    ASSERT_TRUE(app_->accounts.remember(demo_account(id, name, email, 1, 2, false, 0), token, 10));
  }
  FrameSnapshot snapshot() { return take_snapshot(*app_); }
  // A copy of the state at the moment of the call. Call it again after each action, since an
  // earlier copy does not follow.
  SharedState shared() { return app_->shared->copy(); }
  // Takes its snapshot right before the press, so play() sees what the test has just set up.
  void play_now() { play(*app_, snapshot()); }

  std::unique_ptr<App> app_;
};

TEST_F(PlayFlow, NoSelectedAccountOpensTheSignInScreenAsItWas) {
  add("a", "Ada", "ada@example.org");
  // An id that no saved account has: a selection that points nowhere is handled like no selection,
  // and does not fall back to the account that exists.
  app_->accounts.selected = "gone";
  app_->sign_in.email = "typed@example.org";
  // Opened beforehand so that the test can see the sign-in screen close it.
  app_->characters_open = true;
  play_now();
  EXPECT_TRUE(app_->sign_in.open);
  EXPECT_EQ(app_->sign_in.email, "typed@example.org");
  EXPECT_FALSE(app_->characters_open);
  EXPECT_FALSE(app_->pending_launch);
}

TEST_F(PlayFlow, ASignedOutAccountOpensTheSignInScreenWithItsEmail) {
  add("a", "Ada", "ada@example.org");
  // Signing out keeps the account in the list, which is why its address is still there to fill in.
  // No error is shown, as the player knows of this; compare the missing secret further down.
  app_->accounts.sign_out("a");
  play_now();
  EXPECT_TRUE(app_->sign_in.open);
  EXPECT_EQ(app_->sign_in.email, "ada@example.org");
  EXPECT_FALSE(app_->sign_in.error);
}

TEST_F(PlayFlow, ARunningGameOrAPendingLaunchStopsIt) {
  add("a", "Ada", "ada@example.org");
  app_->running.push_back(RunningGame{"a", "Ada", std::nullopt, {}, 1});
  play_now();
  EXPECT_FALSE(app_->pending_launch);
  // Still the text from before the press: play() turned back before it wrote a status of its own.
  EXPECT_EQ(shared().status, CHECKING_TEXT);
  // Cleared so that the second half depends on the pending launch alone.
  app_->running.clear();
  // Another account's launch blocks this one too, and its id has to survive the press, or the
  // reply to it could no longer be matched.
  app_->pending_launch = "someone-else";
  play_now();
  EXPECT_EQ(app_->pending_launch, "someone-else");
  EXPECT_EQ(shared().status, CHECKING_TEXT);
}

TEST_F(PlayFlow, NoWorldsIsAnError) {
  add("a", "Ada", "ada@example.org");
  // Covers both ways of having no worlds: no manifest at all, and a manifest whose list is empty.
  // Each has to end in the same error and leave no launch pending.
  for (bool has_manifest : {false, true}) {
    app_->shared->with([&](SharedState& s) {
      Manifest m = release();
      m.worlds.clear();
      s.manifest = share_manifest(std::move(m));
      if (!has_manifest) s.manifest.reset();
    });
    play_now();
    EXPECT_EQ(shared().status, NO_WORLDS_TEXT);
    EXPECT_TRUE(shared().error);
    EXPECT_FALSE(app_->pending_launch);
  }
}

TEST_F(PlayFlow, AMissingSecretSignsTheAccountOutAndAsksForASignIn) {
  add("a", "Ada", "ada@example.org");
  add("b", "Bo", "bo@example.org");
  // Both accounts are saved, so the selection is made explicit: it is a that must lose its secret
  // and b that must be left alone.
  app_->accounts.select("a");
  (void)app_->accounts.store->remove("a");
  // Starts on another page, because the sign-in screen shows on Home and opening it elsewhere
  // would leave the player without a visible reaction.
  app_->page = Page::PatchNotes;
  play_now();
  EXPECT_TRUE(app_->accounts.find("a")->signed_out);
  EXPECT_EQ(app_->page, Page::Home) << "where the screen shows";
  EXPECT_FALSE(app_->accounts.find("b")->signed_out);
  EXPECT_TRUE(app_->sign_in.open);
  EXPECT_EQ(app_->sign_in.email, "ada@example.org");
  // Here the sign-out comes as a surprise, so the screen opens with an explanation, unlike after a
  // sign-out the player asked for.
  EXPECT_EQ(app_->sign_in.error, SIGN_IN_AGAIN_TEXT);
  // Read back from disk: the sign-out has to be saved, or the next start would offer the account
  // as signed in again.
  const auto file = parse_accounts_file(quell::test::read_file(accounts_file()));
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->accounts[0].signed_out);
  EXPECT_EQ(app_->accounts.token("b"), "tok");
}

// The account, its token and the worlds are in place, so the press gets past those checks and
// stops at the missing address.
TEST_F(PlayFlow, NoServiceAddressIsAnError) {
  add("a", "Ada", "ada@example.org");
  play_now();
  EXPECT_EQ(shared().status, PLAY_NO_SERVICE_TEXT);
  EXPECT_TRUE(shared().error);
  EXPECT_FALSE(app_->pending_launch);
}

TEST_F(PlayFlow, APretendedStateOnlyPretendsTheGameStarted) {
  add("a", "Ada", "ada@example.org");
  // An address is given so that a request would be possible; that no reply arrives below then
  // means the pretended state held it back, not the missing address.
  app_->auth_url_override = "http://127.0.0.1:9";
  app_->shot_state = "play";
  app_->settings.world = 3;
  play_now();
  ASSERT_EQ(app_->running.size(), 1u);
  EXPECT_EQ(app_->running[0].account, "a");
  EXPECT_EQ(app_->running[0].character, "Ada");
  EXPECT_EQ(app_->running[0].world, 3);
  // The game exists in the list alone, with no process behind it.
  EXPECT_FALSE(app_->running[0].process);
  EXPECT_FALSE(app_->pending_launch);
  EXPECT_EQ(shared().status, CHECKING_TEXT);
  EXPECT_TRUE(wait_for_replies(*app_, 1, 200ms).empty());
}

class PlayWithService : public PlayFlow {
 protected:
  // The members are built before this body runs, so the service already has its address; the base
  // class has made app_ by then.
  PlayWithService() { app_->auth_url_override = service_.base_url(); }
  quell::test::HttpServer server_;
  // Declared after the server because it is built on it; swapping the two would hand it an object
  // that does not exist yet.
  quell::test::AccountService service_{server_, "/auth"};
};

TEST_F(PlayWithService, StartsALaunchRequestOnTheChosenWorld) {
  const std::string id = service_.add_account("ada@example.org", "pw", "Ada");
  // Saved under the id the service gave out and with a token it issued, in place of the made-up
  // default, so that the request can succeed.
  add(id, "Ada", "ada@example.org", service_.issue_token("ada@example.org"));
  app_->settings.world = 3;
  play_now();
  // Set during the press itself, before any reply is in. This is what makes the second press below
  // a no-op.
  EXPECT_EQ(app_->pending_launch, id);
  EXPECT_EQ(shared().status, "Starting Quellmoor as Ada on World 3...");
  EXPECT_FALSE(shared().error);
  FrameSnapshot s = snapshot();
  // The fixture has no install, and the rules for a missing one would get in the way. With a
  // record and no update waiting, the pending launch is what decides.
  s.install = share_install_record(installed());
  s.update_needed = false;
  EXPECT_EQ(choose_primary_action(s), busy("STARTING"));
  play_now();  // a second press while it is pending starts nothing more

  // Asks for two replies though one is expected: the wait then leaves time for a second one to
  // turn up, and a count of one shows that the second press sent nothing.
  const auto replies = wait_for_replies(*app_, 2, 2s);
  ASSERT_EQ(replies.size(), 1u);
  const auto* launched = std::get_if<Launched>(&replies[0]);
  ASSERT_TRUE(launched);
  EXPECT_EQ(launched->account, id);
  EXPECT_EQ(launched->world, 3);
  // The message after << is evaluated on failure only, so error() is not called on an outcome that
  // succeeded.
  EXPECT_TRUE(launched->outcome) << launched->outcome.error().message;
}

TEST_F(PlayFlow, PrimaryClicks) {
  add("a", "Ada", "ada@example.org");
  const FrameSnapshot s = snapshot();
  // The click just raises the pause flag, which is for the download to notice; no job needs to be
  // running for it.
  primary_click(*app_, PrimaryAction{ActionKind::Downloading, {}, 0.5f}, s);
  EXPECT_TRUE(app_->pause->load());

  app_->sign_in.email = "typed";
  primary_click(*app_, of(ActionKind::SignIn), s);
  EXPECT_TRUE(app_->sign_in.open);
  // The selected account's address replaces what was typed.
  EXPECT_EQ(app_->sign_in.email, "ada@example.org");

  app_->sign_in.reset();
  app_->sign_in.email = "typed";
  // The snapshot was taken while Ada was still selected, yet the typed text survives the next
  // click: the selection is read from the application, not from the snapshot.
  app_->accounts.selected.reset();
  primary_click(*app_, of(ActionKind::SignIn), s);
  EXPECT_TRUE(app_->sign_in.open);
  EXPECT_EQ(app_->sign_in.email, "typed");

  // Not clickable, or nothing to open: nothing happens.
  app_->sign_in.reset();
  for (ActionKind kind : {ActionKind::Checking, ActionKind::Playing, ActionKind::Unavailable,
                          ActionKind::NewLauncher}) {
    primary_click(*app_, of(kind), s);
  }
  EXPECT_FALSE(app_->sign_in.open);
  // None of these clicks claimed the job slot either.
  EXPECT_FALSE(shared().busy);
}

TEST_F(PlayFlow, RetryStartsACheck) {
  // A file that does not exist lets the check run to its end without a network and fail with a
  // message that names it.
  app_->manifest_source = (home_.path() / "missing.json").string();
  primary_click(*app_, of(ActionKind::Retry), snapshot());
  // Polls for at most 500 times 10 ms, five seconds. The click has to mark the job as busy before
  // it returns, or this loop would end before the check had begun.
  for (int i = 0; i < 500 && shared().busy; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(shared().error) << "the check ran and failed: " << shared().status;
  EXPECT_NE(shared().status.find("missing.json"), std::string::npos) << shared().status;
}

// A notice ends with the next action: a job, a character chosen, signed
// out or removed, a press of Play; a job that ends without a text of its
// own (the first check, when the sign-in came back during it) leaves it.
TEST_F(PlayFlow, ANoticeLastsUntilTheNextAction) {
  app_->manifest_source = (home_.path() / "missing.json").string();
  // The check runs in the background; waiting for its end keeps it from writing its status into
  // the next round.
  const auto wait_for_the_job = [&] {
    for (int i = 0; i < 500 && shared().busy; ++i) std::this_thread::sleep_for(10ms);
  };
  const std::vector<std::pair<const char*, std::function<void()>>> actions = {
      {"a check for updates",
       [&] {
         primary_click(*app_, of(ActionKind::Retry), snapshot());
         wait_for_the_job();
       }},
      {"choosing a character",
       [&] {
         apply_character_action(*app_, snapshot(), {CharacterAction::Kind::Select, "b", {}});
       }},
      {"signing out",
       [&] {
         apply_character_action(*app_, snapshot(), {CharacterAction::Kind::SignOut, "b", {}});
       }},
      {"removing a character",
       [&] {
         apply_character_action(*app_, snapshot(), {CharacterAction::Kind::Remove, "b", {}});
       }},
      {"Play", [&] { play_now(); }},
  };
  for (const auto& [name, act] : actions) {
    SCOPED_TRACE(name);
    // Saved anew in each round, since an earlier one may have signed b out or removed it.
    add("a", "Ada", "ada@example.org");
    add("b", "Bo", "bo@example.org");
    // With a selected, choosing b is a real change.
    app_->accounts.select("a");
    show_notice(*app_, kNotice);
    ASSERT_TRUE(shared().notice);
    EXPECT_FALSE(shared().error);
    act();
    EXPECT_FALSE(shared().notice);
    // The flag alone is not enough: the line the player sees must have dropped the notice too,
    // whatever the action left in the status.
    const FrameSnapshot s = snapshot();
    EXPECT_NE(
        shown_status(choose_primary_action(s), s, {app_->running, true, "macos-universal"}).look,
        StatusLook::Notice);
  }

  // Put while a job runs: the job's end without a text keeps it; with one,
  // the text replaces it.
  ASSERT_TRUE(claim_job_slot(*app_->shared));
  show_notice(*app_, kNotice);
  // An empty text means the job has nothing to say, and the status stays as it is.
  finish_job(*app_->shared, *repainter_, std::string());
  EXPECT_TRUE(shared().notice);
  EXPECT_EQ(shared().status, kNotice);
  finish_job(*app_->shared, *repainter_, std::string(VERIFIED_TEXT));
  EXPECT_FALSE(shared().notice);
  EXPECT_EQ(shared().status, VERIFIED_TEXT);
}

TEST_F(PlayFlow, GearAndChips) {
  // The byte 0xFF is never valid in UTF-8, but a Linux path may hold it. The literal is split
  // because the f of "folder" is a hex digit and would be read as part of the escape.
  app_->install_root = std::filesystem::path("/tmp/q\xff" "folder");
  toggle_settings(*app_);
  EXPECT_TRUE(app_->settings_open);
  // The text field needs valid UTF-8, so the bad byte shows as U+FFFD. The edited text is
  // therefore not always an exact copy of the path.
  EXPECT_EQ(app_->install_dir_edit, "/tmp/q\uFFFDfolder");
  app_->install_dir_edit = "edited";
  toggle_settings(*app_);
  EXPECT_FALSE(app_->settings_open);
  // Closing the panel throws away an edit that was not applied and shows the current folder again.
  EXPECT_EQ(app_->install_dir_edit, "/tmp/q\uFFFDfolder");

  // No saved account: the account chip opens the sign-in screen.
  app_->world_menu_open = true;
  // The world menu was opened first: pressing one chip closes the other's menu, even when it leads
  // to the sign-in screen instead of a list.
  account_chip_click(*app_);
  EXPECT_TRUE(app_->sign_in.open);
  EXPECT_FALSE(app_->characters_open);
  EXPECT_FALSE(app_->world_menu_open);

  // Saved accounts but none selected: it toggles the list.
  app_->sign_in.reset();
  add("a", "Ada", "ada@example.org");
  // A saved account without a selection is enough for the list; the chip depends on whether there
  // is anything to choose from.
  app_->accounts.selected.reset();
  app_->world_menu_open = true;
  account_chip_click(*app_);
  EXPECT_TRUE(app_->characters_open);
  EXPECT_FALSE(app_->world_menu_open);
  EXPECT_FALSE(app_->sign_in.open);
  // The same rule the other way round: the character list closes as the world menu opens, so the
  // two are not open together. A second press closes the menu.
  world_chip_click(*app_);
  EXPECT_TRUE(app_->world_menu_open);
  EXPECT_FALSE(app_->characters_open);
  world_chip_click(*app_);
  EXPECT_FALSE(app_->world_menu_open);
}

}  // namespace
}  // namespace quell::gui::test
