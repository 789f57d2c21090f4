// What an install writes goes only where the launcher means it to: no link
// that it did not make itself is written through, no entry of the package
// takes the install record's place, and a link entry can't make it hold
// more than a path's worth of target.
#include <climits>

#include <fmt/format.h>

#include <gtest/gtest.h>
#include <functional>

#include "launcher/install/download.hpp"
#include "tests/support/demo_release.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/zip_builder.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;
using test::ZipBuilder;

constexpr std::string_view PRECIOUS = "a file of the player's own";

struct WriteCase {
  const char* name;
  std::function<ZipBuilder()> package;
  bool over_http;  // else the manifest names the package by its path
  // Puts something in the install root before the update; `victim` lies
  // outside it.
  std::function<void(const fs::path& part, const fs::path& victim)> plant;
  std::string error;  // "{part}" stands for the partial download's path
};

ZipBuilder game() {
  return ZipBuilder().app("Q.app");
}

void part_is_a_link(const fs::path& part, const fs::path& victim) {
  fs::create_directories(part.parent_path());
  fs::create_symlink(victim, part);
}

void nothing(const fs::path&, const fs::path&) {}

const WriteCase WRITE_CASES[] = {
    {"DownloadIntoALinkedPartialFile", game, true, part_is_a_link,
     "Can't write {part}: Too many levels of symbolic links"},
    {"CopyIntoALinkedPartialFile", game, false, part_is_a_link,
     "Can't write {part}: Too many levels of symbolic links"},
    {"FileNamedLikeTheRecord", [] { return game().file(".quell-install.json", "{}"); }, false,
     nothing, "Package would overwrite the install record: .quell-install.json"},
    {"LinkNamedLikeTheRecord",
     [] { return game().symlink(".quell-install.json", "Q.app/Contents/Info.plist"); }, false,
     nothing, "Package would overwrite the install record: .quell-install.json"},
    {"RecordNameInOtherLetterCase", [] { return game().file(".Quell-Install.JSON", "x"); }, false,
     nothing, "Package would overwrite the install record: .Quell-Install.JSON"},
    {"FolderNamedLikeTheRecord", [] { return game().file(".quell-install.json/inner", "x"); },
     false, nothing, "Package would overwrite the install record: .quell-install.json/inner"},
    {"LinkTargetOfAWholePath",
     [] { return game().symlink("Q.app/long", std::string(PATH_MAX, 'a')); }, false, nothing,
     "Package has a link whose target is too long: Q.app/long"},
    // 64 MiB of target deflated into a few dozen KiB of package.
    {"LinkTargetBomb",
     [] {
       return game().symlink("Q.app/bomb", std::string(64 << 20, 'a'), ZipBuilder::Method::Deflate);
     },
     false, nothing, "Package has a link whose target is too long: Q.app/bomb"},
};

class InstallWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(InstallWrites, GoOnlyWhereTheLauncherMeansThem) {
  const WriteCase& c = GetParam();
  test::TempDir dir;
  const fs::path root = dir / "root";
  const fs::path victim = dir / "victim.txt";
  const fs::path package = dir / "package.zip";
  test::write_file(victim, PRECIOUS);
  c.package().write(package);
  const std::string sha256 = test::file_sha256(package);

  test::HttpServer server;
  server.serve_file("/pkg.zip", package);
  Manifest manifest;
  manifest.version = "1.0";
  manifest.platforms["macos-universal"] = {c.over_http ? server.url("/pkg.zip") : package.string(),
                                           sha256, fs::file_size(package)};
  fs::path part = root / "downloads" / package_file_name(sha256);
  part += ".part";
  c.plant(part, victim);

  const InstallContext context{std::make_shared<std::atomic<bool>>(false), [](const Progress&) {},
                               0};
  auto record = update_game(root, manifest, "", "macos-universal", false, context);
  ASSERT_FALSE(record);
  std::string expected = c.error;
  if (auto at = expected.find("{part}"); at != std::string::npos)
    expected.replace(at, 6, part.string());
  EXPECT_EQ(record.error(), expected);
  EXPECT_EQ(test::read_file(victim), PRECIOUS);
  EXPECT_FALSE(fs::exists(root / "game"));
}

INSTANTIATE_TEST_SUITE_P(Table, InstallWrites, ::testing::ValuesIn(WRITE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quell
