// Hidden-window screenshot runs of the launcher itself under the test X
// server: every pretended state writes a 1280 × 760 PNG and exits 0; a
// path that names another format fails on standard error and still exits
// 0; and no such run touches the saved accounts.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <filesystem>

#include "launcher/accounts/credential_store.hpp"
#include "launcher/paths.hpp"
#include "tests/support/run_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell::gui::test {
namespace {

namespace fs = std::filesystem;

// Runs the launcher as a separate process on a throw-away home folder and judges it by its exit
// status, its output and the PNG it leaves. The fixture lays out a manifest and a saved account
// book, shoot() adds a test's own arguments to the common ones, and read_png() decodes the result.
// The book is planted before each run, and the tests of successful runs compare it afterwards, so
// a run that rewrote it would fail them.
const char* kManifest = R"({
  "version": "1.4.0",
  "worlds": [
    {"id": 1, "name": "Ashfall", "host": "127.0.0.1:1"},
    {"id": 2, "name": "Brine", "host": "127.0.0.1:1"},
    {"id": 3, "name": "Cairn", "host": "127.0.0.1:1", "members": true},
    {"id": 4, "name": "Dusk", "host": "127.0.0.1:1"},
    {"id": 5, "name": "Ember", "host": "127.0.0.1:1"}
  ]
})";

// The selected id matches no account in the list. The tests compare the file with this text
// character by character, so even saving the same content with other spacing would be noticed.
const char* kSavedBook = R"({"accounts": [], "selected": "someone"})";

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  // Takes the last of a pixel's four bytes; x and y must lie inside the picture, as nothing checks
  // them. In a 1280 wide picture (640, 380) is pixel 380 * 1280 + 640 = 487040, whose alpha is
  // byte 1948163.
  std::uint8_t alpha(int x, int y) const {
    return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
  }
};

std::optional<Picture> read_png(const fs::path& path) {
  Picture p;
  int n = 0;
  // The final 4 makes stb_image deliver RGBA whatever the file holds, which the size computed
  // below relies on; n only receives the file's own channel count.
  stbi_uc* data = stbi_load(path.c_str(), &p.width, &p.height, &n, 4);
  if (!data) return std::nullopt;
  p.rgba.assign(data, data + static_cast<std::size_t>(p.width) * p.height * 4);
  stbi_image_free(data);
  return p;
}

class ScreenshotRun : public ::testing::Test {
 protected:
  ScreenshotRun() {
    quell::test::write_file(dir_ / "manifest.json", kManifest);
    fs::create_directories(dir_ / "home/Library/Application Support/QuellMoor");
    quell::test::write_file(accounts_file(), kSavedBook);
  }
  fs::path accounts_file() const {
    return dir_ / "home/Library/Application Support/QuellMoor/accounts.json";
  }

  // The output path is handed over unchanged, so each test picks the extension and folder. HOME
  // points into the temporary folder, which is why accounts_file() is the book that the run would
  // find.
  quell::test::ProcessResult shoot(const std::string& out, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--manifest",    (dir_ / "manifest.json").string(),
                                     "--install-dir", (dir_ / "root").string(),
                                     "--screenshot",  out};
    args.insert(args.end(), extra.begin(), extra.end());
    quell::test::ProcessOptions o;
    o.env = {{"HOME", (dir_ / "home").string()}, {"QUELL_AUTH_URL", std::nullopt}};
    return quell::test::run_launcher(args, o);
  }

  quell::test::TempDir dir_;
};

class PretendedStateShot : public ScreenshotRun,
                           public ::testing::WithParamInterface<const char*> {};

// The report on standard output is compared whole, so it must name the path as it was given and
// the size in pixels.
TEST_P(PretendedStateShot, WritesTheWholeWindowAndExits) {
  const fs::path out = dir_ / "shot.png";
  const auto run = shoot(out.string(), {"--shot-state", GetParam()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "screenshot: " + out.string() + " (1280x760)\n");
  const auto picture = read_png(out);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 1280);
  EXPECT_EQ(picture->height, 760);
  EXPECT_EQ(picture->alpha(0, 0), 0) << "the rounded corner shows through";
  EXPECT_EQ(picture->alpha(640, 380), 255) << "the window itself is opaque";
  EXPECT_EQ(quell::test::read_file(accounts_file()), kSavedBook);
}

INSTANTIATE_TEST_SUITE_P(States, PretendedStateShot,
                         ::testing::Values("install", "update", "downloading", "verifying", "play",
                                           "playing", "offline", "signin", "PLAY"),
                         [](const auto& info) {
                           // The state serves as the test's name; "play" and "PLAY" differ only in
                           // case, so the second gets a name that can't be mistaken for the first.
                           const std::string s = info.param;
                           return s == "PLAY" ? std::string("PLAY_in_capitals") : s;
                         });

// Leaves out --shot-state, and also shows that --window-size sets the size reported and that an
// upper-case extension is accepted.
TEST_F(ScreenshotRun, WithoutAStateTheRealStateIsShownAndNothingSavedIsTouched) {
  const fs::path out = dir_ / "real.PNG";
  const auto run = shoot(out.string(), {"--window-size", "1000x640"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "screenshot: " + out.string() + " (1000x640)\n");
  EXPECT_TRUE(read_png(out));
  EXPECT_EQ(quell::test::read_file(accounts_file()), kSavedBook);
}

struct FailedShotCase {
  const char* name;
  std::string file;
};

class FailedShot : public ScreenshotRun, public ::testing::WithParamInterface<FailedShotCase> {};

TEST_P(FailedShot, ReportsOnStandardErrorClosesAndExitsZero) {
  const fs::path out = dir_ / GetParam().file;
  const auto run = shoot(out.string(), {"--shot-state", "play"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  // rfind with position 0 can match only at the very start, so this tests for a prefix. Together
  // with the single newline counted below, it pins the error output to one line.
  EXPECT_EQ(run.err.rfind("screenshot failed: ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Table, FailedShot,
                         ::testing::Values(FailedShotCase{"jpeg", "out.jpg"},
                                           FailedShotCase{"missing_folder", "nowhere/out.png"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quell::gui::test
