// The install record at scale.
//
// frames: frame time of the window holding an install record of 2, 50,000
// and 200,000 files (paths of about 200 characters), published to it as a
// finished job would, on Home, the Patch notes page and with the settings
// panel open. Each case runs in a process of its own and reports the
// median and slowest steady frame and the peak resident memory (VmHWM).
//
// peaks <files> <path bytes>: peak resident memory (the largest the
// process reached) of the launcher binary itself installing a package of
// that many files with paths of that length (--headless-update from a
// manifest file), verifying it (--verify) and showing it in its window
// (a hidden-window screenshot of the home page).
//
// record: the largest install record there can be (as many files as a
// package may hold, each at the longest path and every byte of it a
// control character, which the record writes as six bytes), written and
// then read back, each in a process of its own, with its time and the
// process's peak resident memory.
//
// wrapped <entries>...: packages of that many empty entries written as old
// zip tools write them, the end record holding the count modulo 65,536:
// the launcher's exit, time and peak resident memory installing each
// (--headless-update; refused, as each has more entries than any package
// may have) and verifying an install whose kept package it is (--verify),
// with the last line each printed; and the time and peak of counting its
// entries alone, in a process of its own.
//
// Needs a display for the window:
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELL_BENCH=ON
//   cmake --build build/bench --target install_record_bench quellmoor-launcher
//   xvfb-run -a build/bench/bench/install_record_bench frames
//   xvfb-run -a build/bench/bench/install_record_bench peaks 100000 1024
//   build/bench/bench/install_record_bench wrapped 250000 2000000
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

#include "bench/timing.hpp"
#include "launcher/gui/app.hpp"
#include "launcher/gui/toolkit/window_shell.hpp"
#include "launcher/install/digest.hpp"
#include "launcher/install/download.hpp"
#include "launcher/install/zip_archive.hpp"
#include "tests/support/game_bundle.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/zip_builder.hpp"

namespace {

using namespace quell;
using bench::ms_since;
using bench::vm_hwm_kib;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWarmFrames = 3;
constexpr int kTimedFrames = 15;

// A path of `length` bytes (at least about 50) for file `i`: unique, its
// folders of at most 200 bytes each, as a file system allows, filled up
// with `fill`.
std::string long_path(std::size_t i, std::size_t length, char fill = 'p') {
  std::string path = fmt::format("Quellmoor.app/Contents/Resources/d{}", i % 97);
  const std::string tail = fmt::format("/f{}.dat", i);
  std::size_t folder = 0;
  while (path.size() + tail.size() < length) {
    if (folder++ % 200 == 0 && path.size() + tail.size() + 1 < length) path += '/';
    path += fill;
  }
  return path + tail;
}

InstallRecord record_of(std::size_t files) {
  InstallRecord record{"1.0.0", "macos-universal", std::string(64, 'a'), {}};
  for (std::size_t i = 0; i < files; ++i)
    record.files.emplace_hint(record.files.end(), long_path(i, 200), std::string(64, 'b'));
  return record;
}

std::string small_release() {
  return nlohmann::json{{"version", "1.0.0"},
                        {"notes", {"fix: the bridge holds"}},
                        {"worlds", {{{"id", 1}, {"name", "Ash"}, {"host", "127.0.0.1:9"}}}},
                        {"platforms", nlohmann::json::object()}}
      .dump();
}

// One frame case, in the calling (child) process.
int frame_case(std::size_t files, const char* page) {
  test::TempDir home;
  test::ScopedLog log{home.path()};
  const auto root = home / "root";
  fs::create_directories(root);
  std::ofstream(root / "manifest.cache.json") << small_release();

  LaunchOptions options;
  options.manifest = (home / "unreachable.json").string();  // offline: the cache is used
  options.install_dir = root.string();
  options.platform = "macos-universal";
  options.page = page;
  gui::ui::WindowOptions window;
  window.visible = false;
  window.centred = false;
  auto shell = gui::ui::WindowShell::open(window);
  if (!shell) {
    std::fprintf(stderr, "%s\n", shell.error().c_str());
    return 1;
  }
  auto app = gui::create_app(std::move(options), (*shell)->ui());
  while (app->app().shared->with([](const gui::SharedState& s) { return !s.check_done; }))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // As an install job publishes what it installed.
  gui::publish_install(*app->app().shared, record_of(files));

  // The whole frame, painting included, and the application's update
  // alone (what the launcher's code does in the frame).
  double update_ms = 0;
  const auto one_frame = [&] {
    const auto start = Clock::now();
    (*shell)->frame([&](gui::ui::Ui& ui) {
      app->pre_frame(ui);
      const auto update_start = Clock::now();
      app->update(ui);
      update_ms = ms_since(update_start);
    });
    return ms_since(start);
  };
  for (int i = 0; i < kWarmFrames; ++i) one_frame();
  std::vector<double> times, updates;
  for (int i = 0; i < kTimedFrames; ++i) {
    times.push_back(one_frame());
    updates.push_back(update_ms);
  }
  std::ranges::sort(times);
  std::ranges::sort(updates);
  std::printf(
      "%7zu files, %-9s frame median %7.2f ms  max %7.2f ms  update median %7.2f ms  "
      "VmHWM %4.0f MiB\n",
      files, page, times[times.size() / 2], times.back(), updates[updates.size() / 2],
      static_cast<double>(vm_hwm_kib()) / 1024);
  std::fflush(stdout);
  app.reset();
  return 0;
}

int frames() {
  for (std::size_t files : {std::size_t{2}, std::size_t{50'000}, std::size_t{200'000}}) {
    for (const char* page : {"home", "patch", "settings"}) {
      std::fflush(stdout);
      const pid_t child = fork();
      if (child == 0) _exit(frame_case(files, page));
      int status = 0;
      waitpid(child, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("%7zu files, %-9s failed\n", files, page);
    }
  }
  return 0;
}

// ---- peaks of the launcher binary --------------------------------------

fs::path launcher_binary() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "launcher" /
         "quellmoor-launcher";
}

struct Run {
  int status = -1;
  long peak_kib = 0;
  double seconds = 0;
};

// Runs the launcher with `args`, its output to `log`; its peak resident
// size from the system's account of the child.
Run run_launcher(const std::vector<std::string>& args, const fs::path& home, const fs::path& log) {
  std::vector<std::string> argv{launcher_binary().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setenv("HOME", home.c_str(), 1);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss, ms_since(start) / 1000};
}

// Writes the package and a manifest file naming it into `dir`.
void write_release(const fs::path& dir, std::size_t files, std::size_t path_bytes) {
  const fs::path package = dir / "package.zip";
  {
    // Entries of the bundle itself count: the files fill up the rest.
    test::ZipBuilder zip;
    zip.app("Quellmoor.app", "Quellmoor");
    for (std::size_t i = 2; i < files; ++i)
      zip.file(long_path(i, path_bytes), "", 0644, test::ZipBuilder::Method::Store);
    zip.write(package);
  }
  const auto digest = sha256_file(package);
  const nlohmann::json manifest = {
      {"version", "1.0.0"},
      {"worlds", {{{"id", 1}, {"name", "Ash"}, {"host", "127.0.0.1:9"}}}},
      {"platforms",
       {{"macos-universal",
         {{"url", package.string()}, {"sha256", *digest}, {"size", fs::file_size(package)}}}}}};
  std::ofstream(dir / "manifest.json") << manifest.dump();
}

int peaks(std::size_t files, std::size_t path_bytes) {
  test::TempDir dir;
  const fs::path log = dir / "output.log";
  // In a process of its own, so that the launchers started later are not
  // forked from a process that grew while building the package.
  std::fflush(stdout);
  if (const pid_t child = fork(); child == 0) {
    write_release(dir.path(), files, path_bytes);
    _exit(0);
  } else {
    waitpid(child, nullptr, 0);
  }
  const fs::path package = dir / "package.zip";
  const std::string root = (dir / "root").string();
  const std::string manifest_path = (dir / "manifest.json").string();
  fs::create_directories(dir / "home");

  std::printf("package: %zu files, paths of %zu bytes, %.0f MiB\n", files, path_bytes,
              static_cast<double>(fs::file_size(package)) / (1 << 20));
  const auto show = [&](const char* what, const Run& run) {
    std::error_code ec;
    const auto record = fs::file_size(dir / "root" / "game" / ".quell-install.json", ec);
    std::printf("%-8s exit %d  %6.1f s  peak %6.0f MiB  record %6.1f MiB\n", what, run.status,
                run.seconds, static_cast<double>(run.peak_kib) / 1024,
                ec ? 0.0 : static_cast<double>(record) / (1 << 20));
    std::fflush(stdout);
  };
  show("install", run_launcher({"--headless-update", "--no-retry", "--manifest", manifest_path,
                                "--install-dir", root},
                               dir / "home", log));
  show("verify", run_launcher({"--verify", "--install-dir", root}, dir / "home", log));
  show("window", run_launcher({"--screenshot", (dir / "shot.png").string(), "--manifest",
                               manifest_path, "--install-dir", root},
                              dir / "home", log));
  // The last lines each run printed.
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, 160));
  for (std::size_t i = lines.size() > 6 ? lines.size() - 6 : 0; i < lines.size(); ++i)
    std::printf("  | %s\n", lines[i].c_str());
  return 0;
}

// ---- packages whose count wrapped ----------------------------------------

// Runs `step` in a child process and prints its time and peak.
void in_child(const char* what, const std::function<std::string()>& step) {
  std::fflush(stdout);
  if (fork() == 0) {
    const auto start = Clock::now();
    const std::string outcome = step();
    std::printf("%-6s %6.1f s  peak %6.0f MiB  %s\n", what, ms_since(start) / 1000,
                static_cast<double>(vm_hwm_kib()) / 1024, outcome.c_str());
    std::fflush(stdout);
    _exit(0);
  }
  wait(nullptr);
}


// A manifest file in `dir` naming `package`.
void write_manifest(const fs::path& dir, const fs::path& package) {
  const nlohmann::json manifest = {
      {"version", "1.0.0"},
      {"worlds", {{{"id", 1}, {"name", "Ash"}, {"host", "127.0.0.1:9"}}}},
      {"platforms",
       {{"macos-universal",
         {{"url", package.string()},
          {"sha256", *sha256_file(package)},
          {"size", fs::file_size(package)}}}}}};
  std::ofstream(dir / "manifest.json") << manifest.dump();
}

std::string last_line(const fs::path& log) {
  std::ifstream in(log);
  std::string last;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) last = line.substr(0, 150);
  return last;
}

int wrapped(const std::vector<std::size_t>& counts) {
  for (const std::size_t entries : counts) {
    test::TempDir dir;
    const fs::path package = dir / "wrapped.zip";
    std::fflush(stdout);
    if (const pid_t child = fork(); child == 0) {
      test::write_wrapped(package, entries);
      _exit(0);
    } else {
      waitpid(child, nullptr, 0);
    }
    const std::string manifest = (dir / "manifest.json").string();
    fs::create_directories(dir / "home");
    std::printf("package: %zu entries (the end record says %zu), %.0f MiB\n", entries,
                entries % 0x10000, static_cast<double>(fs::file_size(package)) / (1 << 20));
    const auto show = [&](const char* what, const Run& run, const fs::path& log) {
      std::printf("%-8s exit %d  %6.2f s  peak %6.0f MiB  | %s\n", what, run.status, run.seconds,
                  static_cast<double>(run.peak_kib) / 1024, last_line(log).c_str());
      std::fflush(stdout);
    };

    in_child("count", [&] {
      const int fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
      const auto counted = count_entries(fd, PackageLimits{}.entries);
      ::close(fd);
      return counted ? fmt::format("{} entries counted", *counted) : counted.error();
    });
    write_manifest(dir.path(), package);
    const std::string root = (dir / "root").string();
    show("install",
         run_launcher({"--headless-update", "--no-retry", "--manifest", manifest, "--install-dir",
                       root},
                      dir / "home", dir / "install.log"),
         dir / "install.log");

    // A small game installed, then its kept package replaced by the
    // wrapped one: verifying reads the kept package's links.
    const fs::path small = dir / "small.zip";
    test::ZipBuilder().app("Quellmoor.app", "Quellmoor").write(small);
    write_manifest(dir.path(), small);
    const Run setup = run_launcher(
        {"--headless-update", "--no-retry", "--manifest", manifest, "--install-dir", root},
        dir / "home", dir / "setup.log");
    const fs::path kept = dir / "root" / "downloads" / package_file_name(*sha256_file(small));
    if (setup.status != 0 || !fs::exists(kept)) {
      std::printf("verify   no install to verify: %s\n", last_line(dir / "setup.log").c_str());
      continue;
    }
    fs::copy_file(package, kept, fs::copy_options::overwrite_existing);
    show("verify", run_launcher({"--verify", "--install-dir", root}, dir / "home", dir / "verify.log"),
         dir / "verify.log");
  }
  return 0;
}

// ---- the largest record -------------------------------------------------

int largest_record() {
  test::TempDir dir;
  const PackageLimits limits;
  in_child("write", [&] {
    InstallRecord record{"1.0.0", "macos-universal", std::string(64, 'a'), {}};
    for (std::size_t i = 0; i < limits.entries; ++i) {
      std::string path = long_path(i, limits.path_bytes, '\x01');
      record.files.emplace(std::move(path), std::string(64, 'b'));
    }
    const auto written = write_install_record(dir.path(), record);
    return written ? fmt::format("{} files, {:.0f} MiB of {:.0f} MiB allowed", record.files.size(),
                                 static_cast<double>(fs::file_size(dir / ".quell-install.json")) /
                                     (1 << 20),
                                 static_cast<double>(install_record_limit()) / (1 << 20))
                   : written.error();
  });
  in_child("read", [&] {
    const auto record = load_install_record(dir.path());
    return record ? fmt::format("{} files", record->files.size()) : std::string("unreadable");
  });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "frames") return frames();
  if (args.size() == 1 && args[0] == "record") return largest_record();
  if (args.size() >= 2 && args[0] == "wrapped") {
    std::vector<std::size_t> counts;
    for (std::size_t i = 1; i < args.size(); ++i) counts.push_back(std::stoul(args[i]));
    return wrapped(counts);
  }
  if (args.size() == 3 && args[0] == "peaks")
    return peaks(std::stoul(args[1]), std::stoul(args[2]));
  std::fprintf(stderr, "usage: %s frames | peaks <files> <path bytes> | record | wrapped <entries>...\n", argv[0]);
  return 2;
}
