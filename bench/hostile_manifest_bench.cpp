// Frame time and peak memory of the whole window with a hostile release:
// a manifest of 1.3 million empty news items, a million news items of
// distinct categories (a million tag chips), 100,000 community links, and
// one 4 MB text each in the version, a world's name, a news title, the
// banner's title and the oldest launcher allowed; 1.39 million empty notes,
// 300,000 short notes and a 4 MB note on the Patch notes page; 170,000
// worlds (ids wrapping) on the Worlds page, Home and the world menu. Each
// case starts offline from the manifest cache (as a player without network
// would) in a process of its own, draws its page in
// a hidden window for a few frames and reports the median and slowest
// steady frame and the peak resident memory (VmHWM). A release larger than
// the 4 MiB a manifest file may hold (the million categories) is published
// to the window as a finished check would, once the cache's has been shown.
// Needs a display:
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELL_BENCH=ON
//   cmake --build build/bench --target hostile_manifest_bench
//   xvfb-run -a build/bench/bench/hostile_manifest_bench [case-name...]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bench/timing.hpp"
#include "launcher/gui/app.hpp"
#include "launcher/gui/toolkit/window_shell.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace quell;
using bench::ms_since;
using bench::vm_hwm_kib;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr std::size_t kBig = 4'000'000;
constexpr int kWarmFrames = 3;
constexpr int kTimedFrames = 9;

json small_release() {
  return {{"version", "1.0.0"},
          {"notes", {"fix: the bridge holds"}},
          {"worlds", {{{"id", 1}, {"name", "Ash"}, {"host", "127.0.0.1:9"}}}},
          {"platforms", json::object()}};
}

// `release` with a list under `key` of `count` items, `item(i)` the text
// of each: written by hand, as a million tiny items fit in 4 MiB of text
// but not in the memory of a JSON value.
std::string with_list(const json& release, std::string_view key, int count,
                      const std::function<std::string_view(int)>& item) {
  std::string text = release.dump();
  text.pop_back();
  text += fmt::format(",\"{}\":[", key);
  for (int i = 0; i < count; ++i) {
    if (i) text += ',';
    text += item(i);
  }
  return text + "]}";
}

// The manifest text of each fixture.
std::string fixture(const std::string& kind) {
  json m = small_release();
  if (kind == "news") return with_list(m, "news", 1'300'000, [](int) { return "{}"; });
  if (kind == "socials") {
    return with_list(m, "socials", 100'000, [](int i) {
      return i % 10 ? R"({"name":"x","url":"u"})" : R"({"name":"Discord","url":""})";
    });
  }
  // 1.39 million empty notes: as many as 4 MiB of text holds.
  if (kind == "notes") return with_list(m, "notes", 1'390'000, [](int) { return "\"\""; });
  if (kind == "notes300k") {
    json notes = json::array();
    for (int i = 0; i < 300'000; ++i)
      notes.push_back(i % 3 == 0 ? "new: map" : i % 3 == 1 ? "fix: bug" : "tweaks");
    m["notes"] = std::move(notes);
  }
  if (kind == "note4mb") {
    std::string note;
    while (note.size() < kBig) note += "words ";
    m["notes"] = {"fix: short", note, "added more"};
  }
  if (kind == "worlds") {
    // As many worlds as 4 MiB holds, their ids wrapping past 65,535.
    json worlds = json::array();
    for (int i = 0; i < 170'000; ++i) worlds.push_back({{"id", i % 65'536}, {"host", "h"}});
    m["worlds"] = std::move(worlds);
  }
  if (kind == "version") m["version"] = std::string(kBig, '9');
  if (kind == "world") m["worlds"][0]["name"] = std::string(kBig, 'W');
  if (kind == "title") m["news"] = {{{"title", std::string(kBig, 'T')}, {"featured", true}}};
  if (kind == "hero") m["hero"] = {{"title", std::string(kBig, 'H')}};
  if (kind == "min_launcher") {
    std::string v;
    while (v.size() < kBig) v += "0.";
    m["min_launcher"] = v + "9";
  }
  return m.dump();
}

// A release too large for a manifest file: a million news items, each of a
// category of its own.
std::optional<Manifest> published(const std::string& kind) {
  if (kind != "categories") return std::nullopt;
  Manifest m;
  m.version = "1.0.0";
  m.news.resize(1'000'000);
  for (std::size_t i = 0; i < m.news.size(); ++i) m.news[i].category = "c" + std::to_string(i);
  return m;
}

struct Case {
  const char* name;
  const char* fixture;
  const char* page;
  const char* state;
};

constexpr Case kCases[] = {
    {"1.3M empty news, home", "news", "home", "play"},
    {"1.3M empty news, news", "news", "news", "play"},
    {"1.3M empty news, worlds", "news", "worlds", "play"},
    {"1.3M empty news, patch notes", "news", "patch", "play"},
    {"1.3M empty news, account", "news", "account", "play"},
    {"1M news categories, news", "categories", "news", "play"},
    {"100k community links, account", "socials", "account", "play"},
    {"1.39M empty notes, patch notes", "notes", "patch", "play"},
    {"300k notes, patch notes", "notes300k", "patch", "play"},
    {"4 MB note, patch notes", "note4mb", "patch", "play"},
    {"170k worlds, worlds", "worlds", "worlds", "play"},
    {"170k worlds, home", "worlds", "home", "play"},
    {"170k worlds, world menu", "worlds", "world-menu", "play"},
    {"170k worlds, worlds, offline", "worlds", "worlds", "offline"},
    {"4 MB version, home, update waiting", "version", "home", "update"},
    {"4 MB version, home, downloading", "version", "home", "downloading"},
    {"4 MB version, patch notes", "version", "patch", "play"},
    {"4 MB world name, home", "world", "home", "play"},
    {"4 MB world name, worlds", "world", "worlds", "play"},
    {"4 MB world name, world menu", "world", "world-menu", "play"},
    {"4 MB news title, home", "title", "home", "play"},
    {"4 MB news title, news", "title", "news", "play"},
    {"4 MB news title, article", "title", "article", "play"},
    {"4 MB banner title, home", "hero", "home", "play"},
    {"4 MB oldest launcher, home", "min_launcher", "home", "play"},
};

// One case, in the calling (child) process.
int run_case(const Case& c) {
  test::TempDir home;
  test::ScopedLog log{home.path()};
  const auto root = home / "root";
  std::filesystem::create_directories(root);
  std::ofstream(root / "manifest.cache.json") << fixture(c.fixture);

  LaunchOptions options;
  options.manifest = (home / "unreachable.json").string();  // offline: the cache is used
  options.install_dir = root.string();
  options.platform = "macos-universal";
  options.page = c.page;
  options.shot_state = c.state;
  gui::ui::WindowOptions window;
  window.visible = false;
  window.centred = false;
  auto shell = gui::ui::WindowShell::open(window);
  if (!shell) {
    std::fprintf(stderr, "%s\n", shell.error().c_str());
    return 1;
  }
  const auto created = Clock::now();
  auto app = gui::create_app(std::move(options), (*shell)->ui());
  const double create_ms = ms_since(created);
  // The check (which fails: offline) must have ended for the pretended
  // state to show.
  while (app->app().shared->with([](const gui::SharedState& s) { return !s.check_done; }))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto one_frame = [&] {
    const auto start = Clock::now();
    (*shell)->frame([&](gui::ui::Ui& ui) {
      app->pre_frame(ui);
      app->update(ui);
    });
    return ms_since(start);
  };
  if (auto release = published(c.fixture)) {
    one_frame();  // the cache's release first, as after an offline start
    app->app().shared->lock()->manifest = share_manifest(std::move(*release));
  }
  const double first = one_frame();
  for (int i = 1; i < kWarmFrames; ++i) one_frame();
  std::vector<double> times;
  for (int i = 0; i < kTimedFrames; ++i) times.push_back(one_frame());
  std::ranges::sort(times);
  std::printf("%-38s create %7.1f ms  first %7.1f ms  steady median %7.1f ms  max %7.1f ms  VmHWM %6.0f MiB\n",
              c.name, create_ms, first, times[times.size() / 2], times.back(),
              static_cast<double>(vm_hwm_kib()) / 1024);
  std::fflush(stdout);
  app.reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> wanted(argv + 1, argv + argc);
  for (const Case& c : kCases) {
    if (!wanted.empty() && std::ranges::find(wanted, c.name) == wanted.end() &&
        std::ranges::find(wanted, c.fixture) == wanted.end())
      continue;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) _exit(run_case(c));
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("%-38s failed\n", c.name);
  }
  return 0;
}
