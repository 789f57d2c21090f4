// What the launcher keeps for its user is that user's alone: after a
// session of the window, with the widest umask, every folder it made is
// 0700 and every file it wrote 0600.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "launcher/gui/frame_update.hpp"
#include "launcher/gui/pretend.hpp"
#include "launcher/gui/work/images.hpp"
#include "launcher/manifest_source.hpp"
#include "tests/gui/app_fixture.hpp"
#include "tests/support/game_bundle.hpp"
#include "tests/support/hostile_files.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/pictures.hpp"

namespace quell::gui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class PrivateFiles : public AppTest {
 protected:
  quell::test::ScopedUmask open_mask_{0};
};

TEST_F(PrivateFiles, FoldersAre0700AndFiles0600AfterASession) {
  open_log();  // this run's log, made under the open umask
  const fs::path root = home_ / "Install Root";
  LaunchOptions options;
  options.install_dir = root.string();
  auto app = make_app(std::move(options));
  app->accounts.store = std::make_shared<MemoryStore>();

  // The check for updates keeps the manifest; the player changes a setting
  // and signs in; a news picture is downloaded.
  save_manifest_cache(root, R"({"version": "1.0.0"})");
  save_settings(Settings{"", true, 1});
  ASSERT_TRUE(app->accounts.remember(
      demo_account("a1", "Ada Byron", "ada@example.org", 1, 1, false, 0), "tok", 1));
  quell::test::HttpServer server;
  quell::test::Reply picture;
  picture.body = quell::test::png_picture(4, 4);
  server.reply("/pic.png", picture);
  ASSERT_TRUE(load_picture("", image_cache_dir(), server.url("/pic.png")));

  // Play: the launch grant starts the game, whose output goes to its log.
  quell::test::write_app_bundle(root / "game", "Quellmoor.app", "Quellmoor",
                                "#!/bin/sh\necho started\n");
  RecordingWindow window;
  apply_account_reply(*app, Launched{"a1", 1, LaunchGrant{"launch", "", std::nullopt}},
                      take_snapshot(*app), window);
  ASSERT_EQ(app->running.size(), 1u) << app->shared->copy().status;
  app->running[0].process->wait();

  const fs::path logs = log_dir();
  const fs::path data = data_dir();
  for (const fs::path& file :
       {data / "launcher.json", data / "accounts.json", logs / "launcher.log",
        logs / "launcher.old.log", logs / "game-ada_byron.log",
        picture_cache_file(image_cache_dir(), server.url("/pic.png")),
        root / "manifest.cache.json"})
    EXPECT_EQ(quell::test::mode_of(file), 0600u) << file;
  EXPECT_EQ(quell::test::read_file(logs / "game-ada_byron.log"), "started\n");

  // Every folder and file below the home folder is the launcher's.
  std::size_t folders = 0, files = 0;
  for (auto it = fs::recursive_directory_iterator(home_.path()); it != fs::end(it); ++it) {
    const bool folder = it->is_directory() && !it->is_symlink();
    if (it->path().native().starts_with(root.native())) continue;  // looked at below
    EXPECT_EQ(quell::test::mode_of(it->path()), folder ? 0700u : 0600u) << it->path();
    ++(folder ? folders : files);
  }
  EXPECT_EQ(folders, 7u) << "Library, Logs, QuellMoor, Application Support, QuellMoor, cache, "
                            "images";
  EXPECT_EQ(files, 6u);
  EXPECT_EQ(quell::test::mode_of(root), 0700u) << "an install root the launcher made";
}

}  // namespace
}  // namespace quell::gui::test
