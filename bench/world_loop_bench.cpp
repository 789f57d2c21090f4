// What one pass of the world-status loop costs with a very long world list:
// the pass's length, the threads and open descriptors of the process while
// it runs, its peak memory (VmHWM) and the size of the status map after it.
// Each case runs in a process of its own against worlds on 127.0.0.1 (one
// answering world server, or a closed port) and stops after its first pass
// or after a time limit, when it reports how many worlds were asked so far.
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELL_BENCH=ON
//   cmake --build build/bench --target world_loop_bench
//   build/bench/bench/world_loop_bench [case-name...]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/gui/work/world_status_loop.hpp"
#include "tests/support/counting_repainter.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/world_server.hpp"

namespace {

using namespace quell;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kTimeLimit = 60s;

struct Case {
  const char* name;
  std::size_t worlds;
  bool one_id;     // every world has id 7, else ids count up and wrap past 65,535
  bool answering;  // every world is the one answering server, else a closed port
};

constexpr Case kCases[] = {
    {"170k answering worlds", 170'000, false, true},
    {"170k answering worlds, one id", 170'000, true, true},
    {"170k closed worlds", 170'000, false, false},
    {"1M answering worlds, one id", 1'000'000, true, true},
};

long status_kib(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return -1;
}

std::size_t count_entries(const char* folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

int run_case(const Case& c) {
  test::WorldServer server(5, 100);
  const std::string host =
      c.answering ? server.host() : "127.0.0.1:" + std::to_string(test::closed_port());
  Manifest manifest;
  manifest.version = "1.0.0";
  manifest.worlds.reserve(c.worlds);
  for (std::size_t i = 0; i < c.worlds; ++i)
    manifest.worlds.push_back({c.one_id ? std::uint16_t{7} : static_cast<std::uint16_t>(i % 65'536),
                               "World", host, false, "", ""});
  gui::SharedHandle shared = gui::make_shared_state(std::move(manifest), std::nullopt);
  auto repainter = std::make_shared<test::CountingRepainter>();
  std::atomic<bool> passed = false;
  gui::WorldLoopOptions options;
  options.sleep = [&](std::chrono::milliseconds) {
    passed = true;
    while (passed) std::this_thread::sleep_for(10ms);  // until the case lets go
  };
  const auto start = Clock::now();
  std::thread loop(gui::world_status_loop, std::weak_ptr<gui::SharedCell>(shared), repainter,
                   options);
  std::size_t threads = 0, fds = 0;
  while (!passed && Clock::now() - start < kTimeLimit) {
    threads = std::max(threads, count_entries("/proc/self/task"));
    fds = std::max(fds, count_entries("/proc/self/fd"));
    std::this_thread::sleep_for(50ms);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const std::size_t asked = server.connections();
  const std::size_t statuses = shared->lock()->worlds.size();
  std::printf(
      "%-34s %s after %6.1f s  asked %7zu  statuses %6zu  threads <= %zu  fds <= %zu  "
      "VmHWM %5.0f MiB\n",
      c.name, passed ? "pass done " : "pass going", seconds, asked, statuses, threads, fds,
      static_cast<double>(status_kib("VmHWM:")) / 1024);
  std::fflush(stdout);
  // The loop ends at its next pass once the state is gone.
  shared.reset();
  passed = false;
  if (loop.joinable()) loop.detach();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> wanted(argv + 1, argv + argc);
  for (const Case& c : kCases) {
    if (!wanted.empty() && std::ranges::find(wanted, c.name) == wanted.end()) continue;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) _exit(run_case(c));
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("%-34s failed\n", c.name);
  }
  return 0;
}
