// After an install, "downloads" loses only what the launcher itself put
// there: its older packages and partial files. Folders, other files, links
// and whatever a linked "downloads" leads to stay.
#include <fmt/format.h>

#include <gtest/gtest.h>
#include <functional>

#include "launcher/install/download.hpp"
#include "tests/support/demo_release.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;

// One row of the table: what lies in the folders before an install and what must be left after it.
struct PruneCase {
  const char* name;
  // Plants entries; `downloads` is root/"downloads", `outside` a folder
  // beside the install root.
  std::function<void(const fs::path& downloads, const fs::path& outside)> plant;
  std::vector<std::string> kept;  // paths below the test folder that must stay
  std::vector<std::string> gone;  // and that must be gone
};

class Prune : public ::testing::TestWithParam<PruneCase> {};

// Looks at the entry itself without following a link, so a link counts as there even when its
// target is gone. An error other than "not found" also counts as there.
bool there(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Runs a whole update against a demo release, because the clean-up comes as part of a successful
// install. The planted entries are then checked by path.
TEST_P(Prune, DeletesOnlyTheLaunchersOwnFiles) {
  const PruneCase& c = GetParam();
  test::TempDir dir;
  test::DemoRelease release;
  Manifest manifest;
  manifest.version = "1.0";
  // Address, digest and size all come from the demo release, so the manifest describes the very
  // package it offers.
  manifest.platforms["macos-universal"] = {release.package_url(), release.package_sha256(),
                                           release.package_size()};
  // Made before planting, since some cases put links to it in place. The downloads folder is left
  // to each case, because one of them needs a link there instead.
  fs::create_directories(dir / "outside");
  c.plant(dir / "root" / "downloads", dir / "outside");

  // The cancel flag stays false and progress goes nowhere, so nothing interrupts the update.
  const InstallContext context{std::make_shared<std::atomic<bool>>(false), [](const Progress&) {},
                               0};
  auto record = update_game(dir / "root", manifest, "", "macos-universal", false, context);
  // A failed update is reported but doesn't end the test, so the lists below still show what it
  // did to the files.
  EXPECT_TRUE(record) << record.error();
  for (const auto& path : c.kept) EXPECT_TRUE(there(dir / path)) << path << " was deleted";
  for (const auto& path : c.gone) EXPECT_FALSE(there(dir / path)) << path << " is still there";
}

// The content is the same everywhere, so the cases differ only in name, place and kind of entry.
void plant_file(const fs::path& file) {
  test::write_file(file, "planted");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Prune,
    ::testing::Values(
        PruneCase{"OlderPackagesAndPartialFiles",
                  [](auto& d, auto&) {
                    // The names that go are "quellmoor-", 16 hex digits and ".zip", with or
                    // without ".part" after it. The next case gives such a name to a folder, which
                    // stays along with its content.
                    plant_file(d / "quellmoor-0000000000000000.zip");
                    plant_file(d / "quellmoor-1111111111111111.zip.part");
                  },
                  {},
                  {"root/downloads/quellmoor-0000000000000000.zip",
                   "root/downloads/quellmoor-1111111111111111.zip.part"}},
        PruneCase{"FolderNamedLikeAPackage",
                  [](auto& d, auto&) { plant_file(d / "quellmoor-2222222222222222.zip" / "in"); },
                  {"root/downloads/quellmoor-2222222222222222.zip/in"},
                  {}},
        PruneCase{"OtherFilesAndFolders",
                  [](auto& d, auto&) {
                    plant_file(d / "notes.txt");
                    plant_file(d / "saved" / "screenshot.png");
                  },
                  {"root/downloads/notes.txt", "root/downloads/saved/screenshot.png"},
                  {}},
        PruneCase{"NamesCloseToThePackages",
                  [](auto& d, auto&) {
                    // Each name misses the pattern in one way: capitals, 4 digits instead of 16,
                    // an extra ending, g as a digit, ".part" without ".zip", and a letter in
                    // front.
                    for (const char* name :
                         {"QUELLMOOR-3333333333333333.ZIP", "quellmoor-3333.zip",
                          "quellmoor-3333333333333333.zip.bak", "quellmoor-gggggggggggggggg.zip",
                          "quellmoor-3333333333333333.part", "xquellmoor-3333333333333333.zip"})
                      plant_file(d / name);
                  },
                  {"root/downloads/QUELLMOOR-3333333333333333.ZIP",
                   "root/downloads/quellmoor-3333.zip",
                   "root/downloads/quellmoor-3333333333333333.zip.bak",
                   "root/downloads/quellmoor-gggggggggggggggg.zip",
                   "root/downloads/quellmoor-3333333333333333.part",
                   "root/downloads/xquellmoor-3333333333333333.zip"},
                  {}},
        PruneCase{"LinksLeadingOutside",
                  [](auto& d, auto& o) {
                    plant_file(o / "precious.zip");
                    plant_file(o / "folder" / "quellmoor-5555555555555555.zip");
                    // The files above were planted outside, so nothing has made downloads yet and
                    // the links would have no folder to go in.
                    fs::create_directories(d);
                    // The link has a package's name, yet both it and its target must stay.
                    fs::create_symlink(o / "precious.zip", d / "quellmoor-4444444444444444.zip");
                    // A clean-up that went down through this link would find a file with a
                    // matching name and delete it.
                    fs::create_symlink(o / "folder", d / "folder");
                  },
                  {"outside/precious.zip", "outside/folder/quellmoor-5555555555555555.zip",
                   "root/downloads/quellmoor-4444444444444444.zip", "root/downloads/folder"},
                  {}},
        PruneCase{"DownloadsIsALink",
                  [](auto& d, auto& o) {
                    // This name would be pruned in a real downloads folder; it stays because
                    // downloads is only a link to where it lies.
                    plant_file(o / "quellmoor-0000000000000000.zip");
                    plant_file(o / "notes.txt");
                    // Only the parent is made, as the link can't be created where a folder already
                    // stands.
                    fs::create_directories(d.parent_path());
                    fs::create_directory_symlink(o, d);
                  },
                  {"outside/quellmoor-0000000000000000.zip", "outside/notes.txt"},
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quell
