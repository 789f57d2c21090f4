// Peak memory and frame times of the window when a picture server and the
// account service answer with hostile data, each scenario in a process of
// its own so that its peak is its own. Needs a display (a hidden window):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELL_BENCH=ON
//   cmake --build build/bench --target hostile_answers_bench
//   xvfb-run -a /usr/bin/time -v build/bench/bench/hostile_answers_bench pictures
//
// Scenarios:
//   pictures  13 news pictures, each the same 7000 x 7000 16-bit PNG
//             (about 300 KB) under its own address
//   largest   13 news pictures, each a 5000 x 3000 RGBA PNG: large but
//             within what a decode may take
//   bomb      13 news pictures, each a 1 x 1 PNG whose data inflates to 1 GiB
//   signin    a sign-in refused with status 400 and a 10 MiB "error" text
//   status    a launch refused with status 400 and a 10 MiB "error" text,
//             which lands on the status line
//   accounts  a sign-in whose account has a name, e-mail and mode name of
//             3 MB each; then the size of "accounts.json" and the time to
//             read it back as a later start does
// Each prints the slowest and the median frame after the answer arrived
// (the whole frame, painting included), the process's peak resident
// memory (VmHWM) and, where it matters, the log's size.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "launcher/gui/app.hpp"
#include "launcher/gui/frame_update.hpp"
#include "launcher/gui/pages/sign_in_form.hpp"
#include "launcher/gui/toolkit/window_shell.hpp"
#include "launcher/gui/work/account_jobs.hpp"
#include "launcher/gui/work/image_cache.hpp"
#include "launcher/gui/work/images.hpp"
#include "tests/support/counting_repainter.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/pictures.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace quell;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The calling thread's processor time in milliseconds: what a frame costs
// the UI thread, whatever else the machine is busy with.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The process's peak resident memory in MiB, from /proc/self/status.
double peak_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

std::uint64_t size_of_file(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

struct Bench {
  test::TempDir home;
  test::ScopedLog log{home.path()};
  test::ScopedEnv no_auth_env{"QUELL_AUTH_URL", nullptr};
  std::shared_ptr<test::CountingRepainter> repainter = std::make_shared<test::CountingRepainter>();
  std::unique_ptr<gui::App> app;
  std::unique_ptr<gui::ui::WindowShell> shell;

  explicit Bench(Manifest manifest) {
    LaunchOptions options;
    options.install_dir = (home / "root").string();
    options.platform = "macos-universal";
    app = gui::build_app(std::move(options), repainter);
    app->accounts.store = std::make_shared<MemoryStore>();
    app->accounts.path = data_dir() / "accounts.json";
    app->shared->with([&](gui::SharedState& s) {
      s.manifest = share_manifest(std::move(manifest));
      s.check_done = true;
      s.status = "Quellmoor 1.0.0 is ready.";
    });
    gui::ui::WindowOptions window;
    window.visible = false;
    window.centred = false;
    auto opened = gui::ui::WindowShell::open(window);
    if (!opened) throw std::runtime_error(opened.error());
    shell = std::move(*opened);
    for (int i = 0; i < 3; ++i) frame();  // fonts baked, built-in pictures in
  }
  ~Bench() { gui::release_images(app->images, shell->ui().textures()); }

  // One whole frame of the window, painting included; its wall time in
  // milliseconds. `last_cpu` keeps the UI thread's processor time of it.
  double frame(const std::function<void()>& before = {}) {
    const auto start = Clock::now();
    const double cpu = thread_cpu_ms();
    shell->frame([&](gui::ui::Ui& ui) {
      if (before) before();
      gui::app_update(*app, ui);
    });
    last_cpu = thread_cpu_ms() - cpu;
    return ms_since(start);
  }
  double last_cpu = 0;

  // Frames for `seconds` or until `done`; the slowest frame's time.
  double frames_until(const std::function<bool()>& done, double seconds,
                      const std::function<void()>& before = {}) {
    double slowest = 0;
    const auto start = Clock::now();
    while (!done() && ms_since(start) < seconds * 1000) {
      slowest = std::max(slowest, frame(before));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return slowest;
  }

  // Of 40 frames (at least 5, within 20 s): the slowest and the median
  // wall time, and the median of the UI thread's processor time.
  struct Steady {
    double slowest = 0, median = 0, median_cpu = 0;
  };
  Steady steady() {
    std::vector<double> times, cpu;
    const auto start = Clock::now();
    while (times.size() < 40 && (times.size() < 5 || ms_since(start) < 20'000)) {
      times.push_back(frame());
      cpu.push_back(last_cpu);
    }
    std::ranges::sort(times);
    std::ranges::sort(cpu);
    return {times.back(), times[times.size() / 2], cpu[cpu.size() / 2]};
  }

  void report(const char* what) {
    const Steady s = steady();
    std::printf("%-44s slowest %8.1f ms  median %8.1f ms  (UI thread %6.1f ms)\n", what, s.slowest,
                s.median, s.median_cpu);
  }
  void report_memory() {
    std::printf("%-44s %8.0f MiB\n", "peak resident memory (VmHWM)", peak_mib());
    std::printf("%-44s %8llu bytes\n", "launcher.log",
                static_cast<unsigned long long>(size_of_file(log_dir() / "launcher.log")));
  }
};

Manifest manifest_with_pictures(const std::vector<std::string>& urls) {
  Manifest manifest;
  manifest.version = "1.0.0";
  for (std::size_t i = 0; i < urls.size(); ++i) {
    NewsItem item;
    item.title = fmt::format("Dispatch {}", i);
    item.date = "2026-01-01";
    item.category = "update";
    item.image = urls[i];
    manifest.news.push_back(std::move(item));
  }
  return manifest;
}

int run_pictures(const std::string& picture, const char* what) {
  test::HttpServer server;
  std::vector<std::string> urls;
  for (int i = 0; i < 13; ++i) {
    const std::string path = fmt::format("/p{}.png", i);
    server.reply(path, test::Reply::text(200, picture, "image/png"));
    urls.push_back(server.url(path));
  }
  std::printf("%s: 13 pictures of %zu bytes each\n", what, picture.size());
  Bench b(manifest_with_pictures(urls));
  b.app->page = gui::Page::News;
  // Every picture asked for, as the pages do once each is in view.
  const auto ask = [&] {
    for (const auto& url : urls) gui::image_get_or_fetch(b.app->images, url);
  };
  const auto start = Clock::now();
  b.frame(ask);
  const double slowest =
      b.frames_until([&] { return !gui::any_image_loading(b.app->images); }, 300, ask);
  std::printf("%-44s %8.1f s\n", "all pictures in (or failed)", ms_since(start) / 1000);
  std::printf("%-44s slowest %8.1f ms\n", "frames while they load", slowest);
  int ready = 0;
  for (const auto& url : urls)
    ready += gui::image_get_or_fetch(b.app->images, url).state == gui::ImageSlot::State::Ready;
  std::printf("%-44s %8d of 13\n", "pictures shown", ready);
  b.report("News page afterwards");
  b.report_memory();
  return 0;
}

// Ten mebibytes of error text, less a few bytes so that the whole answer
// is within what the client reads.
std::string huge_error_body() {
  return nlohmann::json{{"error", std::string((10u << 20) - 64, 'x')}}.dump();
}

// A server whose POST to `path` is refused with that error.
void refuse_with_huge_error(test::HttpServer& server, const std::string& path) {
  server.route("POST", path, [](const test::RecordedRequest&) {
    return test::Reply::json(400, huge_error_body());
  });
}

int run_sign_in() {
  test::HttpServer server;
  refuse_with_huge_error(server, "/auth/signin");
  Bench b(manifest_with_pictures({}));
  b.app->auth_url_override = server.url("/auth");
  b.app->page = gui::Page::Home;
  gui::open_sign_in(*b.app, "ada@example.org");
  b.app->sign_in.busy = true;
  gui::run_sign_in_job(b.app->replies_tx, server.url("/auth"),
                       {"ada@example.org", "", "correct horse", false}, b.repainter);
  const double first = b.frame();  // applies the reply
  std::printf("%-44s %8.1f ms\n", "frame that takes the reply in", first);
  std::printf("%-44s %8zu bytes\n", "error line text",
              b.app->sign_in.error ? b.app->sign_in.error->size() : 0);
  b.report("sign-in screen with the error");
  b.report_memory();
  return 0;
}

int run_status() {
  test::HttpServer server;
  refuse_with_huge_error(server, "/auth/launch");
  Bench b(manifest_with_pictures({}));
  b.app->auth_url_override = server.url("/auth");
  Summary ada;
  ada.id = "1";
  ada.name = "Ada";
  ada.email = "ada@example.org";
  (void)b.app->accounts.remember(ada, "token", 1);
  b.app->page = gui::Page::Home;
  b.app->pending_launch = "1";
  gui::run_launch_request_job(b.app->replies_tx, server.url("/auth"), "token", "1", 1, b.repainter);
  const double first = b.frame();
  std::printf("%-44s %8.1f ms\n", "frame that takes the reply in", first);
  std::printf("%-44s %8zu bytes\n", "status line text", b.app->shared->copy().status.size());
  b.report("Home page with that status");
  b.app->page = gui::Page::Worlds;
  b.report("Worlds page with that status");
  b.report_memory();
  return 0;
}

int run_accounts() {
  test::HttpServer server;
  const std::string three_mb(3'000'000, 'n');
  server.route("POST", "/auth/signin", [&](const test::RecordedRequest&) {
    nlohmann::json account = {{"id", "7"},
                              {"name", three_mb},
                              {"email", three_mb},
                              {"mode", "survivor"},
                              {"mode_name", three_mb}};
    return test::Reply::json(200, nlohmann::json{{"token", "t"}, {"account", account}}.dump());
  });
  Bench b(manifest_with_pictures({}));
  b.app->auth_url_override = server.url("/auth");
  b.app->page = gui::Page::Home;
  gui::open_sign_in(*b.app, "ada@example.org");
  b.app->sign_in.busy = true;
  gui::run_sign_in_job(b.app->replies_tx, server.url("/auth"),
                       {"ada@example.org", "", "correct horse", false}, b.repainter);
  const double first = b.frame();
  std::printf("%-44s %8.1f ms\n", "frame that takes the sign-in in", first);
  b.report("Home page, signed in");
  b.app->characters_open = true;
  b.report("Home page with the character list open");
  const fs::path file = *b.app->accounts.path;
  std::printf("%-44s %8llu bytes\n", "accounts.json",
              static_cast<unsigned long long>(size_of_file(file)));
  std::vector<double> loads;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    const AccountBook again = AccountBook::load(file, std::make_shared<MemoryStore>());
    loads.push_back(ms_since(start));
    if (again.accounts.empty()) std::printf("the file did not read back\n");
  }
  std::ranges::sort(loads);
  std::printf("%-44s %8.1f ms\n", "reading it back (median of 5)", loads[2]);
  b.report_memory();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scenario = argc > 1 ? argv[1] : "";
  if (scenario == "pictures") {
    const test::PngHeader big{7000, 7000, 16, 2, false};
    return run_pictures(test::png_of_zeros(big, test::png_data_size(big)),
                        "7000 x 7000 RGB, 16 bits");
  }
  if (scenario == "largest") return run_pictures(test::png_picture(5000, 3000), "5000 x 3000 RGBA");
  if (scenario == "bomb") {
    const test::PngHeader tiny{1, 1, 8, 6, false};
    return run_pictures(test::png_of_zeros(tiny, std::uint64_t{1} << 30), "1 x 1, 1 GiB of data");
  }
  if (scenario == "signin") return run_sign_in();
  if (scenario == "status") return run_status();
  if (scenario == "accounts") return run_accounts();
  std::fprintf(stderr, "usage: %s pictures|largest|bomb|signin|status|accounts\n", argv[0]);
  return 2;
}
