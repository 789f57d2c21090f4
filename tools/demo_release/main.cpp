// demo-release: serves a local Quellmoor release on 127.0.0.1 until it gets
// SIGINT or SIGTERM: the manifest and package, an account service with one
// demo account, three game worlds (two answering, one silent) and the
// pictures the manifest names.
//
//   demo-release [--version <v>] [--platform <key>] [--package <zip>]
//                [--account-email <e>] [--account-password <p>]
//
// It prints the manifest's address on a line of its own, "manifest: <url>",
// for scripts to read, then serves until stopped.
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/account_service.hpp"
#include "tests/support/demo_release.hpp"
#include "tests/support/pictures.hpp"
#include "tests/support/world_server.hpp"

namespace {

constexpr const char* USAGE =
    "usage: demo-release [--version <v>] [--platform <key>] [--package <zip>]\n"
    "                    [--account-email <e>] [--account-password <p>]\n";

struct DemoAccount {
  std::string email = "demo@quellmoor.test";
  std::string password = "demo-password";
};

// The services around the release: they live as long as the release serves.
struct DemoServices {
  quell::test::AccountService accounts;
  std::vector<std::unique_ptr<quell::test::WorldServer>> worlds;

  DemoServices(quell::test::DemoRelease& release, const DemoAccount& account)
      : accounts(release.server(), "/auth") {
    accounts.add_account(account.email, account.password, "Ada",
                         {{"combat", 42}, {"total_level", 310}, {"member", true}});
    worlds.push_back(std::make_unique<quell::test::WorldServer>(412, 2000));
    worlds.push_back(std::make_unique<quell::test::WorldServer>(187, 1000));
    worlds.push_back(std::make_unique<quell::test::WorldServer>(0, 1000));
    worlds.back()->silent();  // shows as offline
    serve_pictures(release);
    release.edit_manifest([&](nlohmann::json& m) { describe(m); });
  }

  static void serve_pictures(quell::test::DemoRelease& release) {
    using quell::test::Reply;
    release.server().reply("/pictures/hero.png",
                           Reply::text(200, quell::test::png_picture(1280, 400, 0x2a1c14ffu),
                                       "image/png"));
    release.server().reply("/pictures/news-1.png",
                           Reply::text(200, quell::test::png_picture(640, 360, 0x3b5f4affu),
                                       "image/png"));
    release.server().reply("/pictures/news-2.png",
                           Reply::text(200, quell::test::png_picture(640, 360, 0x5a4a2effu),
                                       "image/png"));
  }

  void describe(nlohmann::json& m) const {
    m["auth_url"] = accounts.base_url();
    m["hero"] = {{"image", "pictures/hero.png"},
                 {"title", "The demo realm is open"},
                 {"subtitle", "Served from your own machine"},
                 {"button_label", "Read the news"}};
    m["worlds"] = nlohmann::json::array();
    const char* names[] = {"Amberfall", "Greywater", "Thornreach"};
    for (std::size_t i = 0; i < worlds.size(); ++i)
      m["worlds"].push_back({{"id", i + 1},
                             {"name", names[i]},
                             {"host", worlds[i]->host()},
                             {"members", i == 1},
                             {"location", "Local"},
                             {"activity", i == 1 ? "Quests" : "Trade"}});
  }
};

bool parse(const std::vector<std::string>& args, quell::test::DemoReleaseOptions& options,
           DemoAccount& account) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i + 1 >= args.size()) return false;
    const std::string& value = args[++i];
    if (args[i - 1] == "--version")
      options.version = value;
    else if (args[i - 1] == "--platform")
      options.platform = value;
    else if (args[i - 1] == "--package")
      options.package_file = value;
    else if (args[i - 1] == "--account-email")
      account.email = value;
    else if (args[i - 1] == "--account-password")
      account.password = value;
    else
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  quell::test::DemoReleaseOptions options;
  DemoAccount account;
  if (!parse({argv + 1, argv + argc}, options, account)) {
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
    DemoServices services(release, account);
    std::cout << "Quellmoor demo release " << options.version
              << " on 127.0.0.1:" << release.server().port() << '\n'
              << "manifest: " << release.manifest_url() << '\n'
              << "package: " << release.package_url() << " (" << release.package_size()
              << " bytes, sha256 " << release.package_sha256() << ")\n"
              << "accounts: " << services.accounts.base_url() << " (sign in as " << account.email
              << ")\n"
              << "worlds: " << services.worlds.size() << " (the last one stays silent)\n"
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
