// Every start page in every pretended state: a hidden-window run of the
// launcher for each pair writes a 1280 × 760 PNG and exits 0. One test per
// pair, each in a folder of its own, so that the pairs run in parallel
// processes as the test runner schedules them.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>

#include "tests/support/run_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell::gui::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPages[] = {"home",     "news",       "article",    "worlds",
                                  "patch-notes", "account", "settings", "world-menu",
                                  "characters", "signin"};
constexpr const char* kStates[] = {"install", "update",  "downloading", "verifying",
                                   "play",    "playing", "offline",     "signin"};

// A release with a package for the default platform, worlds, news and
// patch notes; nothing on it is fetched but the file itself.
const char* kManifest = R"({
  "version": "1.4.0",
  "notes": ["NEW: Harbour district", "FIX: Rope bridges hold again"],
  "news": [
    {"title": "The harbour opens", "date": "2026-03-01", "body": "Ships dock at last.",
     "category": "update", "featured": true},
    {"title": "Bounty week", "date": "2026-02-20", "body": "Double bounties all week."}
  ],
  "platforms": {"macos-universal": {"url": "https://127.0.0.1:1/q.zip",
                                    "sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                    "size": 412000000}},
  "worlds": [
    {"id": 1, "name": "Ashfall", "host": "127.0.0.1:1"},
    {"id": 2, "name": "Brine", "host": "127.0.0.1:1", "members": true},
    {"id": 3, "name": "Cairn", "host": "127.0.0.1:1"}
  ]
})";

bool png_of_size(const fs::path& path, int width, int height) {
  int w = 0, h = 0, n = 0;
  if (stbi_info(path.c_str(), &w, &h, &n) == 0) return false;
  return w == width && h == height;
}

using PageAndState = std::tuple<const char*, const char*>;

class PageInState : public ::testing::TestWithParam<PageAndState> {
 protected:
  PageInState() {
    quell::test::write_file(dir_ / "manifest.json", kManifest);
    fs::create_directories(dir_ / "home");
  }
  quell::test::TempDir dir_;
};

TEST_P(PageInState, WritesItsPictureAndExitsZero) {
  const auto [page, state] = GetParam();
  const fs::path picture = dir_ / "shot.png";
  quell::test::ProcessOptions o;
  o.env = {{"HOME", (dir_ / "home").string()}, {"QUELL_AUTH_URL", std::nullopt}};
  const auto run = quell::test::run_launcher(
      {"--manifest", (dir_ / "manifest.json").string(), "--install-dir", (dir_ / "root").string(),
       "--screenshot", picture.string(), "--page", page, "--shot-state", state, "--window-size",
       "1280x760"},
      o);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "screenshot: " + picture.string() + " (1280x760)\n") << run.err;
  EXPECT_TRUE(png_of_size(picture, 1280, 760));
}

INSTANTIATE_TEST_SUITE_P(Pairs, PageInState,
                         ::testing::Combine(::testing::ValuesIn(kPages), ::testing::ValuesIn(kStates)),
                         [](const auto& info) {
                           std::string name = std::string(std::get<0>(info.param)) + "__" +
                                              std::get<1>(info.param);
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace quell::gui::test
