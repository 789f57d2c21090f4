#include "launcher/startup.hpp"

#include <fmt/format.h>
#include <chrono>
#include <csignal>
#include <iostream>

#include <curl/curl.h>
#include <openssl/crypto.h>

#include "launcher/actions.hpp"
#include "launcher/background_threads.hpp"
#include "launcher/json_record.hpp"
#include "launcher/paths.hpp"
#include "launcher/platform/memory.hpp"
#include "launcher/version.hpp"
#include "tarn_shared/protocol/frame.hpp"

namespace quell {

namespace {

// TLS, HTTP and allocator process-wide set-up, once, before any thread
// starts (platform/memory.hpp: how much freed memory is kept). A write
// to a closed connection, or past a file-size limit (ulimit -f), fails with
// an error instead of ending the process.
// OpenSSL is told not to tear itself down at exit: a picture fetch or an
// account request on a detached thread may still be hashing or reading TLS
// while the process ends.
void prepare_process() {
  platform::limit_allocator_caches();
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  tarn_shared::protocol::ignore_broken_pipe_signal();
  std::signal(SIGXFSZ, SIG_IGN);
}

// How long the process waits, once the window has closed, for the
// background threads that are still at work (the world-status loop has
// been told to stop, an install-side job has ended; an account request or
// a picture fetch may still wait on a slow server).
constexpr std::chrono::milliseconds BACKGROUND_WAIT{2'000};

}  // namespace

int launcher_main(const std::vector<std::string>& args, const WindowRunner& run_window) {
  auto parsed = parse_command_line(args);
  if (!parsed) {
    std::cerr << json::printable_text(parsed.error()) << '\n' << std::flush;
    return 2;
  }
  Options options = std::move(*parsed);

  prepare_process();
  open_log();
  log_line(fmt::format("Quellmoor launcher {} ({})", LAUNCHER_VERSION, DEFAULT_PLATFORM));
  Settings settings = read_settings();
  const std::string install_root = choose_install_root(options.install_dir, settings);

  if (options.action) {
    auto done = run_action(*options.action, options, install_root, std::cout);
    std::cout << std::flush;
    if (done) return 0;
    log_line("error: " + done.error());
    std::cerr << "error: " << json::printable_text(done.error()) << '\n' << std::flush;
    return 1;
  }

  auto shown = run_window(launch_options(std::move(options), std::move(settings)));
  if (!shown) {
    log_line("window failed: " + shown.error());
    std::cerr << "Couldn't open the launcher window: " << json::printable_text(shown.error())
              << '\n'
              << std::flush;
  }
  end_background_threads(BACKGROUND_WAIT);
  return 0;
}

}  // namespace quell
