// demo-release: serves a local Quellmoor release on 127.0.0.1 until it gets
// SIGINT or SIGTERM.
//
//   demo-release [--version <v>] [--platform <key>] [--package <zip>]
//
// It prints the manifest's address on a line of its own, "manifest: <url>",
// for scripts to read, then serves until stopped.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/demo_release.hpp"

namespace {

constexpr const char* USAGE =
    "usage: demo-release [--version <v>] [--platform <key>] [--package <zip>]\n";

bool parse(const std::vector<std::string>& args, quell::test::DemoReleaseOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i + 1 >= args.size()) return false;
    const std::string& value = args[++i];
    if (args[i - 1] == "--version")
      options.version = value;
    else if (args[i - 1] == "--platform")
      options.platform = value;
    else if (args[i - 1] == "--package")
      options.package_file = value;
    else
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  quell::test::DemoReleaseOptions options;
  if (!parse({argv + 1, argv + argc}, options)) {
    std::cerr << USAGE;
    return 2;
  }
  // The signals are taken by sigwait below, so every server thread must
  // start with them blocked.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  try {
    quell::test::DemoRelease release(options);
    std::cout << "Quellmoor demo release " << options.version
              << " on 127.0.0.1:" << release.server().port() << '\n'
              << "manifest: " << release.manifest_url() << '\n'
              << "package: " << release.package_url() << " (" << release.package_size()
              << " bytes, sha256 " << release.package_sha256() << ")\n"
              << "Serving until SIGINT or SIGTERM." << std::endl;
    int signal = 0;
    sigwait(&stop, &signal);
    std::cout << "demo release stopped" << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "demo-release: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
