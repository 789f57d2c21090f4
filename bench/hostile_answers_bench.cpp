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
//   big       ordinary big pictures: a 7680 x 4320 RGBA PNG as the home
//             banner and a 6000 x 4000 progressive JPEG (4:4:4, made with
//             libjpeg when the build found it, else a baseline one) on every
//             one of 13 news cards; Home, then the News page wheeled to its
//             end and back
//   decode    each of those big pictures decoded alone (and an 8K JPEG):
//             what the decode budget reserves for it against how far the
//             process's peak memory rose
//   wheel     a News page of 300 entries, each with its own 1920 x 1920
//             picture, wheeled one notch a frame to its end and back to the
//             top: how many pictures are held at once, and whether those
//             shown again come from the disk or the network
//   drag      a News page of 200 entries, each with its own picture (most
//             small, every third 1920 x 1920, one 7680 x 4320 PNG, four
//             6000 x 4000 JPEGs), its scroll bar's thumb dragged from the
//             top to the bottom and back three times: the peak, the
//             resident memory after each pass, the most threads above
//             the idle count, and what the C library's allocator holds
//   upload    what the UI thread spends turning one decoded picture into a
//             texture (1920 x 1080; 1920 x 1920, the largest a fetch gives;
//             7680 x 4320): without mipmaps, with mipmaps the renderer
//             makes, and with mipmaps made beforehand; and what making those
//             takes
// Each prints the slowest and the median frame after the answer arrived
// (the whole frame, painting included), the process's peak resident
// memory (VmHWM) and, where it matters, the log's size.
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bench/timing.hpp"
#include "launcher/gui/app.hpp"
#include "launcher/gui/frame_update.hpp"
#include "launcher/gui/pages/sign_in_form.hpp"
#include "launcher/gui/toolkit/gl.hpp"
#include "launcher/gui/toolkit/scroll_area.hpp"
#include "launcher/gui/toolkit/window_shell.hpp"
#include "launcher/gui/work/account_jobs.hpp"
#include "launcher/gui/work/image_cache.hpp"
#include "launcher/gui/work/images.hpp"
#include "launcher/gui/work/mipmaps.hpp"
#include "launcher/gui/work/picture_budget.hpp"
#include "launcher/platform/memory.hpp"
#include "tests/support/counting_repainter.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/pictures.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"

#if QUELL_BENCH_LIBJPEG
#include <jpeglib.h>  // after <cstdio>: it wants FILE declared
#endif

namespace {

using namespace quell;
using bench::ms_since;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The calling thread's processor time in milliseconds: what a frame costs
// the UI thread, whatever else the machine is busy with.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A memory figure of the process in MiB from /proc/self/status: "VmHWM"
// (the peak resident memory) or "VmRSS" (the resident memory now).
double memory_mib(std::string_view field = "VmHWM") {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
      return std::stod(line.substr(field.size() + 1)) / 1024.0;
  return 0;
}

double peak_mib() {
  return memory_mib("VmHWM");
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

// --- Ordinary big pictures, and many pictures wheeled through -------

// A JPEG of a busy pattern: progressive with every component at full
// resolution (4:4:4) when libjpeg is at hand, else a baseline one.
std::string large_photo(unsigned kWidth = 6000, unsigned kHeight = 4000) {
#if QUELL_BENCH_LIBJPEG
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 80, TRUE);
  for (int i = 0; i < c.num_components; ++i)
    c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(std::size_t{kWidth} * 3);
  while (c.next_scanline < c.image_height) {
    const unsigned y = c.next_scanline;
    for (unsigned x = 0; x < kWidth; ++x) {
      row[x * 3] = static_cast<unsigned char>((x / 23 + y / 31) * 37);
      row[x * 3 + 1] = static_cast<unsigned char>(x * 255 / kWidth);
      row[x * 3 + 2] = static_cast<unsigned char>(((x ^ y) >> 4) * 11);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return bytes;
#else
  return test::jpeg_picture(static_cast<int>(kWidth), static_cast<int>(kHeight));
#endif
}

// Which of the watched pictures have been on screen, and the most held as
// textures at once.
struct Shown {
  std::set<std::string> watched;
  std::set<std::string> keys;
  std::size_t most_at_once = 0;

  void look(const gui::ImageCache& images) {
    std::size_t now = 0;
    for (const auto& [key, slot] : images.slots) {
      if (slot.state != gui::ImageSlot::State::Ready || !watched.contains(key)) continue;
      keys.insert(key);
      ++now;
    }
    most_at_once = std::max(most_at_once, now);
  }
};

// Frame times in milliseconds: the whole frame's wall time, and the UI
// thread's processor time of it.
struct Frames {
  std::vector<double> times, cpu;
  void print(const char* what) const {
    if (times.empty()) return;
    std::vector<double> sorted = times, sorted_cpu = cpu;
    std::ranges::sort(sorted);
    std::ranges::sort(sorted_cpu);
    const auto slow = std::ranges::count_if(sorted, [](double t) { return t > 16; });
    std::printf(
        "%-36s slowest %6.1f ms  median %5.1f ms  over 16 ms: %3zd of %4zu  "
        "(UI thread: slowest %6.1f, median %5.1f)\n",
        what, sorted.back(), sorted[sorted.size() / 2], slow, sorted.size(), sorted_cpu.back(),
        sorted_cpu[sorted_cpu.size() / 2]);
  }
};

gui::ui::ScrollState& news_scroll(Bench& b) {
  return b.shell->ui().memory<gui::ui::ScrollState>(gui::ui::make_id("page-scroll", "news"));
}

// One frame with `input`, paced at about 60 frames a second; its time.
double paced_frame(Bench& b, const gui::ui::SyntheticInput& input, Shown& shown) {
  b.shell->set_synthetic_input(input);
  const auto start = Clock::now();
  const double took = b.frame();
  shown.look(b.app->images);
  const auto pace = std::chrono::microseconds(16'667) - (Clock::now() - start);
  if (pace.count() > 0) std::this_thread::sleep_for(pace);
  return took;
}

// One frame with the pointer over the page and the wheel turned by
// `notches` (negative: down), paced.
double wheel_frame(Bench& b, float notches, Shown& shown) {
  gui::ui::SyntheticInput input;
  input.pointer = gui::ui::Vec2{700, 400};
  input.wheel = notches;
  return paced_frame(b, input, shown);
}

// The News page wheeled one notch a frame to its end (or to its top):
// until the offset stays put for a few frames.
Frames wheel_to(Bench& b, float notches, Shown& shown) {
  Frames frames;
  int still = 0;
  float last = -1;
  while (still < 5 && frames.times.size() < 5000) {
    frames.times.push_back(wheel_frame(b, notches, shown));
    frames.cpu.push_back(b.last_cpu);
    const float offset = news_scroll(b).offset;
    still = offset == last ? still + 1 : 0;
    last = offset;
  }
  return frames;
}

// Frames until no picture is loading; their times.
Frames settle(Bench& b, Shown& shown, double seconds = 300) {
  Frames frames;
  const auto start = Clock::now();
  do {
    frames.times.push_back(wheel_frame(b, 0, shown));
    frames.cpu.push_back(b.last_cpu);
  } while (gui::any_image_loading(b.app->images) && ms_since(start) < seconds * 1000);
  return frames;
}

std::size_t requests(const test::HttpServer& server, const std::vector<std::string>& paths) {
  std::size_t n = 0;
  for (const auto& path : paths) n += server.count(path);
  return n;
}

std::size_t log_count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void report_wheeling(Bench& b, const Shown& shown, const test::HttpServer& server,
                     const std::vector<std::string>& paths) {
  std::printf("%-44s %8zu of %zu\n", "pictures shown at some point", shown.keys.size(),
              shown.watched.size());
  std::printf("%-44s %8zu\n", "most pictures held at once", shown.most_at_once);
  std::printf("%-44s %8zu\n", "textures held at the end", b.shell->ui().textures().live());
  std::printf("%-44s %8zu\n", "textures given storage of their own",
              b.shell->ui().textures().allocated());
  std::printf("%-44s %8zu for %zu pictures\n", "requests to the picture server",
              requests(server, paths), paths.size());
  std::printf("%-44s %8zu\n", "\"image unavailable\" lines in the log",
              log_count(b.log.text(), "image unavailable"));
  std::printf("%-44s %8.0f MiB\n", "resident memory at the end (VmRSS)", memory_mib("VmRSS"));
}

int run_big() {
  const test::PngHeader banner{7680, 4320, 8, 6, false};
  const std::string banner_png = test::png_of_zeros(banner, test::png_data_size(banner));
  const std::string photo = large_photo();
  test::HttpServer server;
  server.reply("/banner.png", test::Reply::text(200, banner_png, "image/png"));
  std::vector<std::string> paths{"/banner.png"}, urls;
  for (int i = 0; i < 13; ++i) {
    paths.push_back(fmt::format("/photo{}.jpg", i));
    server.reply(paths.back(), test::Reply::text(200, photo, "image/jpeg"));
    urls.push_back(server.url(paths.back()));
  }
  std::printf(
      "big: a %zu-byte 7680 x 4320 PNG banner, 13 cards of a %zu-byte 6000 x 4000 %s JPEG\n",
      banner_png.size(), photo.size(), QUELL_BENCH_LIBJPEG ? "progressive 4:4:4" : "baseline");
  Manifest manifest = manifest_with_pictures(urls);
  manifest.hero = Hero{server.url("/banner.png"), "Big pictures", "", "", std::nullopt};
  Bench b(std::move(manifest));
  Shown shown;
  shown.watched.insert(server.url("/banner.png"));
  shown.watched.insert(urls.begin(), urls.end());
  b.app->page = gui::Page::Home;
  const auto start = Clock::now();
  settle(b, shown).print("Home while its pictures load");
  std::printf("%-44s %8.1f s\n", "Home's pictures in (or failed)", ms_since(start) / 1000);
  b.app->page = gui::Page::News;
  settle(b, shown).print("News while its pictures load");
  wheel_to(b, -1, shown).print("News wheeled to its end");
  settle(b, shown);
  wheel_to(b, 1, shown).print("and back to the top");
  settle(b, shown);
  b.report("News page afterwards");
  report_wheeling(b, shown, server, paths);
  b.report_memory();
  return 0;
}

// Each picture decoded alone: what the decode budget reserves for it, and
// how far the process's peak memory rose above what it held before.
int run_decode() {
  const test::PngHeader uhd{7680, 4320, 8, 6, false};
  const std::vector<std::pair<std::string, std::string>> pictures = {
      {"7680 x 4320 RGBA PNG", test::png_of_zeros(uhd, test::png_data_size(uhd))},
      {"6000 x 4000 JPEG", large_photo()},
      {"7680 x 4320 JPEG", large_photo(7680, 4320)},
  };
  std::printf("decode: JPEGs %s\n", QUELL_BENCH_LIBJPEG ? "progressive 4:4:4" : "baseline");
  for (const auto& [what, bytes] : pictures) {
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    const auto header = gui::read_picture_header(span);
    const std::uint64_t data =
        header->format == gui::PictureHeader::Format::Png ? gui::png_data_guess(*header) : 0;
    const double estimate =
        static_cast<double>(gui::decode_peak_bytes(*header, bytes.size(), data)) / (1 << 20);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const double before = memory_mib("VmRSS");
    const auto start = Clock::now();
    const auto decoded = gui::decode_picture(span);
    const double took = ms_since(start);
    std::printf("%-24s %8zu bytes  %s in %6.0f ms  reserved %5.0f MiB  peak rose %5.0f MiB\n",
                what.c_str(), bytes.size(), decoded ? "decoded" : "refused", took, estimate,
                peak_mib() - before);
  }
  return 0;
}

int run_wheel() {
  constexpr int kItems = 300;
  const std::string picture = test::png_picture(1920, 1920, 0x507090ffu);
  test::HttpServer server;
  std::vector<std::string> paths, urls;
  for (int i = 0; i < kItems; ++i) {
    paths.push_back(fmt::format("/n{}.png", i));
    server.reply(paths.back(), test::Reply::text(200, picture, "image/png"));
    urls.push_back(server.url(paths.back()));
  }
  std::printf("wheel: %d news entries, each its own 1920 x 1920 PNG of %zu bytes\n", kItems,
              picture.size());
  Bench b(manifest_with_pictures(urls));
  Shown shown;
  shown.watched.insert(urls.begin(), urls.end());
  b.app->page = gui::Page::News;
  settle(b, shown).print("News while the first pictures load");
  wheel_to(b, -1, shown).print("wheeled to the end");
  settle(b, shown).print("at the end while its pictures load");
  const double down = peak_mib();
  wheel_to(b, 1, shown).print("wheeled back to the top");
  settle(b, shown).print("at the top while its pictures load");
  b.report("News page afterwards");
  std::printf("%-44s %8.0f MiB\n", "peak after wheeling down (VmHWM)", down);
  report_wheeling(b, shown, server, paths);
  b.report_memory();
  return 0;
}

// How many threads the process has now.
std::size_t thread_count() {
  std::error_code ec;
  std::size_t n = 0;
  for (fs::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
    ++n;
  return n;
}

// The C library allocator's arenas: how many, and the memory they hold
// from the system (malloc_info's "current" sizes, the main arena's
// included).
struct Arenas {
  std::size_t count = 0;
  double mib = 0;
};
Arenas allocator_arenas() {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  if (!out) return {};
  malloc_info(0, out);
  std::fclose(out);
  const std::string xml(text, size);
  std::free(text);
  Arenas arenas;
  const std::string_view heap = "<heap nr=", current = "<system type=\"current\" size=\"";
  for (auto at = xml.find(heap); at != std::string::npos; at = xml.find(heap, at + 1)) {
    ++arenas.count;
    const auto value = xml.find(current, at);
    if (value != std::string::npos)
      arenas.mib += std::stod(xml.substr(value + current.size())) / (1 << 20);
  }
  return arenas;
}

// The News page's scroll bar thumb dragged as a player drags it: pressed at
// the top of the track, moved down to its end over `steps` frames and back
// up over as many, then let go; paced at about 60 frames a second. The
// most threads seen in any frame.
std::size_t drag_thumb(Bench& b, Shown& shown, int steps) {
  constexpr float kX = 1271, kTop = 58, kBottom = 660;
  std::size_t most = 0;
  const auto at = [&](float y, bool down) {
    gui::ui::SyntheticInput input;
    input.pointer = gui::ui::Vec2{kX, y};
    input.down[0] = down;
    paced_frame(b, input, shown);
    most = std::max(most, thread_count());
  };
  at(kTop, false);
  at(kTop, true);
  for (int i = 1; i <= steps; ++i) at(kTop + (kBottom - kTop) * float(i) / float(steps), true);
  for (int i = 1; i <= steps; ++i) at(kBottom - (kBottom - kTop) * float(i) / float(steps), true);
  at(kTop, false);
  return most;
}

int run_drag() {
  constexpr int kItems = 200;
  const std::string small = test::png_picture(480, 270, 0x806040ffu);
  const std::string square = test::png_picture(1920, 1920, 0x507090ffu);
  const test::PngHeader uhd{7680, 4320, 8, 6, false};
  const std::string huge = test::png_of_zeros(uhd, test::png_data_size(uhd));
  const std::string photo = large_photo();
  test::HttpServer server;
  std::vector<std::string> paths, urls;
  for (int i = 0; i < kItems; ++i) {
    const bool jpeg = i % 50 == 25;
    const std::string& body = i == 100 ? huge : jpeg ? photo : i % 3 == 0 ? square : small;
    paths.push_back(fmt::format("/d{}.{}", i, jpeg ? "jpg" : "png"));
    server.reply(paths.back(), test::Reply::text(200, body, jpeg ? "image/jpeg" : "image/png"));
    urls.push_back(server.url(paths.back()));
  }
  std::printf(
      "drag: %d news entries, each its own picture: 480 x 270, every third 1920 x 1920, one "
      "7680 x 4320 PNG, four 6000 x 4000 %s JPEGs\n",
      kItems, QUELL_BENCH_LIBJPEG ? "progressive 4:4:4" : "baseline");
  const std::size_t at_start = thread_count();
  Bench b(manifest_with_pictures(urls));
  Shown shown;
  shown.watched.insert(urls.begin(), urls.end());
  b.app->page = gui::Page::News;
  settle(b, shown);
  const std::size_t idle = thread_count();
  std::printf("%-44s %8zu before the window, %zu idle on News\n", "threads", at_start, idle);
  std::printf("%-44s %8.0f MiB\n", "resident memory before dragging", memory_mib("VmRSS"));
  std::size_t most = idle;
  for (int pass = 1; pass <= 3; ++pass) {
    const auto start = Clock::now();
    most = std::max(most, drag_thumb(b, shown, 90));
    const double dragged = memory_mib("VmRSS");
    const double took = ms_since(start) / 1000;
    settle(b, shown);
    std::printf(
        "pass %d (%4.1f s): RSS %6.0f MiB after the drag, %6.0f MiB settled; peak %6.0f MiB\n",
        pass, took, dragged, memory_mib("VmRSS"), peak_mib());
  }
  std::printf("%-44s %8zu (%zu above idle)\n", "most threads at once", most, most - idle);
  std::printf("%-44s %8d\n", "most decodes at once", gui::most_decodes_at_once());
  report_wheeling(b, shown, server, paths);
  const Arenas arenas = allocator_arenas();
  const struct mallinfo2 use = mallinfo2();
  std::printf("%-44s %8zu holding %.0f MiB: %.0f MiB in use, %.0f MiB free\n", "allocator arenas",
              arenas.count, arenas.mib, double(use.uordblks) / (1 << 20),
              double(use.fordblks) / (1 << 20));
  malloc_trim(0);
  std::printf("%-44s %8.0f MiB\n", "resident memory after malloc_trim(0)", memory_mib("VmRSS"));
  b.report_memory();
  return 0;
}

// The median time of uploading one picture as a texture and releasing it,
// on the UI thread, until the renderer has done the work: without
// mipmaps, with mipmaps the renderer makes, and with mipmaps made
// beforehand (as a fetch makes them); and what making those takes.
int run_upload() {
  gui::ui::WindowOptions window;
  window.visible = false;
  window.centred = false;
  auto opened = gui::ui::WindowShell::open(window);
  if (!opened) throw std::runtime_error(opened.error());
  auto& shell = **opened;
  const auto row = [](std::string what, double ms) {
    std::printf("%-52s %8.1f ms\n", what.c_str(), ms);
  };
  for (const auto& [width, height] : {std::pair{1920, 1080}, {1920, 1920}, {7680, 4320}}) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<std::vector<std::uint8_t>> levels;
    row(fmt::format("make the mipmaps of {} x {}", width, height),
        bench::median_ms(5, [&] { levels = gui::make_mipmaps(rgba, width, height); }));
    const std::vector<std::pair<std::string, gui::ui::TextureOptions>> ways = {
        {"", {}},
        {" with mipmaps made by the renderer", {.mipmaps = true}},
        {" with mipmaps made beforehand", {.mipmaps = true, .levels = levels}},
    };
    for (const auto& [how, options] : ways) {
      double took = 0;
      shell.frame([&](gui::ui::Ui& ui) {
        took = bench::median_ms(9, [&] {
          auto texture = ui.textures().upload("bench", rgba, width, height, options);
          glFinish();  // the renderer may do the work later
          if (texture) ui.textures().release(*texture);
        });
      });
      row(fmt::format("upload {} x {}{}", width, height, how), took);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // as the launcher does at start-up
  quell::platform::use_huge_pages_for_large_blocks(argv);
  quell::platform::limit_allocator_caches();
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
  if (scenario == "big") return run_big();
  if (scenario == "wheel") return run_wheel();
  if (scenario == "decode") return run_decode();
  if (scenario == "drag") return run_drag();
  if (scenario == "upload") return run_upload();
  std::fprintf(stderr,
               "usage: %s pictures|largest|bomb|signin|status|accounts|big|wheel|decode|drag|upload\n",
               argv[0]);
  return 2;
}
