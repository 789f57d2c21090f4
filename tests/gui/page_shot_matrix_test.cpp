// Every start page in every pretended state: a hidden-window run of the
// launcher for each pair writes a 1280 × 760 PNG and exits 0. One test per
// page; its eight states run a few at a time, each in a folder of its own.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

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
constexpr std::size_t kAtOnce = 4;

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

struct Shot {
  std::string state;
  fs::path picture;
  quell::test::ProcessResult run;
};

bool png_of_size(const fs::path& path, int width, int height) {
  int w = 0, h = 0, n = 0;
  if (stbi_info(path.c_str(), &w, &h, &n) == 0) return false;
  return w == width && h == height;
}

class EveryState : public ::testing::TestWithParam<const char*> {
 protected:
  EveryState() { quell::test::write_file(dir_ / "manifest.json", kManifest); }

  Shot shoot(const std::string& state) const {
    const fs::path own = dir_ / state;
    fs::create_directories(own / "home");
    Shot shot{state, own / "shot.png", {}};
    quell::test::ProcessOptions o;
    o.env = {{"HOME", (own / "home").string()}, {"QUELL_AUTH_URL", std::nullopt}};
    shot.run = quell::test::run_launcher(
        {"--manifest", (dir_ / "manifest.json").string(), "--install-dir", (own / "root").string(),
         "--screenshot", shot.picture.string(), "--page", GetParam(), "--shot-state", state,
         "--window-size", "1280x760"},
        o);
    return shot;
  }

  quell::test::TempDir dir_;
};

TEST_P(EveryState, WritesItsPictureAndExitsZero) {
  std::vector<Shot> shots;
  const std::vector<std::string> states(std::begin(kStates), std::end(kStates));
  for (std::size_t i = 0; i < states.size(); i += kAtOnce) {
    std::vector<std::future<Shot>> running;
    for (std::size_t j = i; j < std::min(states.size(), i + kAtOnce); ++j)
      running.push_back(std::async(std::launch::async, [this, s = states[j]] { return shoot(s); }));
    for (auto& r : running) shots.push_back(r.get());
  }
  for (const Shot& s : shots) {
    SCOPED_TRACE(std::string("--page ") + GetParam() + " --shot-state " + s.state);
    EXPECT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_EQ(s.run.out, "screenshot: " + s.picture.string() + " (1280x760)\n") << s.run.err;
    EXPECT_TRUE(png_of_size(s.picture, 1280, 760));
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, EveryState, ::testing::ValuesIn(kPages), [](const auto& info) {
  std::string name = info.param;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

}  // namespace
}  // namespace quell::gui::test
