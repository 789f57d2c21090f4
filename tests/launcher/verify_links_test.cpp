// Verify looks at links as well as at the recorded files: a link in "game"
// that leads out of it, or a link of the package that is missing or leads
// elsewhere, is damage that repair mends from the kept package.
#include <fmt/format.h>

#include <gtest/gtest.h>
#include <functional>

#include "launcher/install/download.hpp"
#include "launcher/install/unpack.hpp"
#include "launcher/install/verify.hpp"
#include "tests/support/demo_release.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/zip_builder.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;

const std::string CURRENT = "Q.app/Contents/Current";
const std::string RESOURCES = "Q.app/Contents/Resources";
const std::string DATA = "Q.app/Contents/Resources/data.txt";

struct LinkCase {
  const char* name;
  // Damages the installed "game"; `outside` is an empty folder beside it.
  std::function<void(const fs::path& game, const fs::path& outside)> damage;
  std::vector<std::string> damaged;
  bool keep_package = true;  // the installed package stays in "downloads"
  std::string repaired;      // what repair (without a manifest) answers
};

void relink(const fs::path& link, const fs::path& target) {
  fs::remove(link);
  fs::create_symlink(target, link);
}

const LinkCase LINK_CASES[] = {
    {"IntactWithADanglingLinkInside", [](auto&, auto&) {}, {}, true, "All 3 files are intact."},
    {"LinkLeadsOutside",
     [](auto& g, auto& o) { relink(g / CURRENT, o); },
     {CURRENT},
     true,
     "Repaired 1 file(s)."},
    {"LinkRemoved",
     [](auto& g, auto&) { fs::remove(g / CURRENT); },
     {CURRENT},
     true,
     "Repaired 1 file(s)."},
    {"LinkLeadsElsewhereInside",
     [](auto& g, auto&) { relink(g / CURRENT, "MacOS"); },
     {CURRENT},
     true,
     "Repaired 1 file(s)."},
    // The recorded file still hashes right, but through a folder elsewhere,
    // where the package's own link now leads as well.
    {"FolderSwappedForALinkOutside",
     [](auto& g, auto& o) {
       fs::copy(g / RESOURCES, o / "Resources");
       fs::remove_all(g / RESOURCES);
       fs::create_directory_symlink(o / "Resources", g / RESOURCES);
     },
     {CURRENT, RESOURCES},
     true,
     "Repaired 2 file(s)."},
    {"FileSwappedForALinkOutside",
     [](auto& g, auto& o) {
       fs::copy_file(g / DATA, o / "data.txt");
       relink(g / DATA, o / "data.txt");
     },
     {DATA},
     true,
     "Repaired 1 file(s)."},
    {"LinkAddedByHandLeadsOutside",
     [](auto& g, auto& o) { fs::create_symlink(o, g / "Q.app/elsewhere"); },
     {"Q.app/elsewhere"},
     true,
     "Repaired 1 file(s)."},
    // Without the package a missing link can't be known, but one leading out
    // still shows.
    {"LinkLeadsOutsideWithoutThePackage",
     [](auto& g, auto& o) { relink(g / CURRENT, o); },
     {CURRENT},
     false,
     "Can't repair: the update server is unreachable and no package is cached."},
};

class VerifyLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(VerifyLinks, ReportsThemAndRepairRestoresThem) {
  const LinkCase& c = GetParam();
  test::TempDir dir;
  const fs::path root = dir / "root";
  const fs::path game = root / "game";
  const fs::path built = dir / "package.zip";
  test::ZipBuilder()
      .app("Q.app")
      .folder(RESOURCES + "/")
      .file(DATA, "data")
      .symlink(CURRENT, "Resources")
      .symlink("Q.app/Contents/dangling", "not/yet/there")
      .write(built);
  const std::string sha256 = test::file_sha256(built);
  const fs::path kept = root / "downloads" / package_file_name(sha256);
  fs::create_directories(kept.parent_path());
  fs::copy_file(built, kept);
  const InstallContext context{std::make_shared<std::atomic<bool>>(false), [](const Progress&) {},
                               0};
  ASSERT_TRUE(unpack_and_install(root, kept, "1.0", "macos-universal", sha256, context));

  fs::create_directories(dir / "outside");
  c.damage(game, dir / "outside");
  if (!c.keep_package) fs::remove(kept);

  EXPECT_EQ(verify_installed(root, context), c.damaged);
  auto repaired = repair(root, std::nullopt, "macos-universal", context);
  EXPECT_EQ(repaired ? *repaired : repaired.error(), c.repaired);
  if (!c.keep_package) return;
  EXPECT_EQ(verify_installed(root, context), std::vector<std::string>{});
  EXPECT_EQ(fs::read_symlink(game / CURRENT), "Resources");
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(game / RESOURCES)));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(game / DATA)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(game / "Q.app/elsewhere")));
}

INSTANTIATE_TEST_SUITE_P(Table, VerifyLinks, ::testing::ValuesIn(LINK_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quell
