// demo-release: serves a local Quellmoor release on 127.0.0.1 until it gets
// SIGINT or SIGTERM: the manifest and package, an account service with one
// demo account, three game worlds (two answering, one silent) and the
// pictures the manifest names: the home banner and one picture per news tag,
// landscapes drawn like the launcher's built-in pictures on first request.
//
//   demo-release [--version <v>] [--platform <key>] [--package <zip>]
//                [--account-email <e>] [--account-password <p>]
//   demo-release --help
//
// It prints the manifest's address on a line of its own, "manifest: <url>",
// for scripts to read, then serves until stopped. --help prints the usage
// and exits 0; a bad command line prints it on standard error and exits 2.
#include <csignal>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/account_service.hpp"
#include "tests/support/demo_release.hpp"
#include "tests/support/world_server.hpp"
#include "tools/builtin_pictures/landscape.hpp"

namespace {

constexpr const char* USAGE =
    "usage: demo-release [--version <v>] [--platform <key>] [--package <zip>]\n"
    "                    [--account-email <e>] [--account-password <p>]\n"
    "       demo-release --help\n";

struct DemoAccount {
  std::string email = "demo@quellmoor.test";
  std::string password = "demo-password";
};

// A served picture, drawn once, when it is first asked for (so the server
// starts at once); shared with its route, which may still answer while the
// server stops.
struct DemoPicture {
  quell::landscape::Scene scene;
  std::once_flag drawn;
  std::string jpeg;
};

void serve_picture(quell::test::DemoRelease& release, const std::string& path,
                   quell::landscape::Scene scene) {
  auto picture = std::make_shared<DemoPicture>();
  picture->scene = std::move(scene);
  release.server().route("GET", path, [picture](const quell::test::RecordedRequest&) {
    std::call_once(picture->drawn, [&] { picture->jpeg = quell::landscape::jpeg(picture->scene); });
    return quell::test::Reply::text(200, picture->jpeg, "image/jpeg");
  });
}

// The home banner and one picture per tag of the news entries that name a
// served picture (demo_news.cpp), each in its own palette, at sizes like
// the built-in banner's and cards'.
void serve_pictures(quell::test::DemoRelease& release) {
  struct Served {
    const char* path;
    quell::landscape::Scene scene;
  };
  // name, size, sky top and bottom, sun, far and near hills, the sun's
  // centre, seed. The hero: dawn behind the moor, the sun between the title
  // and the cards (or the sign-in form).
  // clang-format off
  const Served pictures[] = {
      {"/pictures/hero.jpg", {"hero", 1280, 562, {16, 14, 26}, {150, 72, 42}, {255, 204, 140}, {54, 36, 40}, {16, 12, 14}, 0.54, 0.38, 11.0}},
      {"/pictures/news-event.jpg", {"event", 800, 450, {28, 10, 12}, {170, 52, 40}, {255, 150, 90}, {76, 24, 20}, {24, 8, 8}, 0.62, 0.42, 12.0}},
      {"/pictures/news-members.jpg", {"members", 800, 450, {22, 14, 30}, {150, 100, 40}, {255, 220, 120}, {70, 46, 26}, {22, 14, 10}, 0.35, 0.36, 13.0}},
      {"/pictures/news-hotfix.jpg", {"hotfix", 800, 450, {10, 20, 16}, {70, 130, 80}, {220, 245, 190}, {30, 60, 36}, {10, 22, 12}, 0.70, 0.40, 14.0}},
      {"/pictures/news-patch.jpg", {"patch", 800, 450, {12, 18, 28}, {60, 110, 120}, {210, 240, 235}, {26, 50, 58}, {8, 18, 22}, 0.28, 0.45, 15.0}},
  };
  // clang-format on
  for (const Served& p : pictures) serve_picture(release, p.path, p.scene);
}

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

  void describe(nlohmann::json& m) const {
    m["auth_url"] = accounts.base_url();
    m["hero"] = {{"image", "pictures/hero.jpg"},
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

enum class Parsed { Serve, Help, Bad };

Parsed parse(const std::vector<std::string>& args, quell::test::DemoReleaseOptions& options,
             DemoAccount& account) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help") return Parsed::Help;
    if (i + 1 >= args.size()) return Parsed::Bad;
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
      return Parsed::Bad;
  }
  return Parsed::Serve;
}

}  // namespace

int main(int argc, char** argv) {
  quell::test::DemoReleaseOptions options;
  DemoAccount account;
  switch (parse({argv + 1, argv + argc}, options, account)) {
    case Parsed::Help:
      std::cout << USAGE;
      return 0;
    case Parsed::Bad:
      std::cerr << USAGE;
      return 2;
    case Parsed::Serve:
      break;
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
