#include "launcher/install/verify.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "launcher/install/download.hpp"
#include "launcher/install/install_record.hpp"
#include "launcher/install/swap.hpp"
#include "tests/support/demo_release.hpp"
#include "tests/support/hostile_files.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/tree_snapshot.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;

const std::vector<std::pair<std::string, std::string>> EXTRA = {
    {"Quellmoor.app/Contents/Resources/a.txt", "alpha"},
    {"Quellmoor.app/Contents/Resources/b.txt", "bravo"},
    {"Quellmoor.app/Contents/Resources/c.txt", "charlie"}};

// An installation of the demo release (5 recorded files) with its package
// kept in "downloads".
class VerifyRepair : public ::testing::Test {
 protected:
  void SetUp() override {
    test::DemoReleaseOptions options;
    options.extra_files = EXTRA;
    release = std::make_unique<test::DemoRelease>(options);
    auto fetched = ManifestAt{manifest(), release->manifest_url()};
    ASSERT_TRUE(
        update_game(root, fetched.manifest, fetched.location, "macos-universal", false, context));
    events.clear();
  }

  Manifest manifest() const {
    Manifest m;
    m.version = "1.0.0";
    m.platforms["macos-universal"] = {release->package_url(), release->package_sha256(),
                                      release->package_size()};
    return m;
  }
  std::optional<ManifestAt> reachable() const {
    return ManifestAt{manifest(), release->manifest_url()};
  }
  fs::path game(std::string_view path = {}) const {
    return path.empty() ? root / "game" : root / "game" / path;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (auto* m = std::get_if<Progress::Message>(&e.event)) out.push_back(m->text);
    return out;
  }
  std::size_t package_requests() const {
    return release->server().count("/packages/quellmoor-1.0.0.zip");
  }

  test::TempDir dir;
  test::ScopedLog log{dir.path()};
  fs::path root = dir / "root";
  std::unique_ptr<test::DemoRelease> release;
  std::vector<Progress> events;
  InstallContext context{std::make_shared<std::atomic<bool>>(false),
                         [this](const Progress& p) { events.push_back(p); }, 0};
};

TEST_F(VerifyRepair, IntactInstallationHasNoDamageAndOneStagePerFile) {
  auto damaged = verify_installed(root, context);
  ASSERT_TRUE(damaged) << damaged.error();
  EXPECT_TRUE(damaged->empty());
  std::vector<Progress> stages;
  for (int k = 1; k <= 5; ++k)
    stages.push_back({Progress::Stage{"Verifying files", static_cast<float>(k) / 5.0f}});
  EXPECT_EQ(events, stages);
  EXPECT_NE(log.text().find("] verify: 5 files, 0 bad\n"), std::string::npos);
}

TEST_F(VerifyRepair, MissingAndChangedFilesAreDamagedAndAddedOnesIgnored) {
  fs::remove(game("Quellmoor.app/Contents/Resources/c.txt"));
  test::write_file(game("Quellmoor.app/Contents/Resources/a.txt"), "alphA");
  test::write_file(game("Quellmoor.app/Contents/Resources/new.txt"), "added by hand");
  auto damaged = verify_installed(root, context);
  ASSERT_TRUE(damaged) << damaged.error();
  EXPECT_EQ(*damaged, (std::vector<std::string>{"Quellmoor.app/Contents/Resources/a.txt",
                                                "Quellmoor.app/Contents/Resources/c.txt"}));
  EXPECT_NE(log.text().find("] verify: 5 files, 2 bad\n"), std::string::npos);
}

// A recorded file replaced by a FIFO or a link to a device is damaged at
// once: it is neither waited on nor read without end.
TEST_F(VerifyRepair, RecordedFilesThatAreNotFilesAreDamaged) {
  fs::remove(game("Quellmoor.app/Contents/Resources/a.txt"));
  test::make_fifo(game("Quellmoor.app/Contents/Resources/a.txt"));
  fs::remove(game("Quellmoor.app/Contents/Resources/b.txt"));
  fs::create_symlink("/dev/zero", game("Quellmoor.app/Contents/Resources/b.txt"));
  auto damaged = verify_installed(root, context);
  ASSERT_TRUE(damaged) << damaged.error();
  EXPECT_EQ(*damaged, (std::vector<std::string>{"Quellmoor.app/Contents/Resources/a.txt",
                                                "Quellmoor.app/Contents/Resources/b.txt"}));
}

TEST_F(VerifyRepair, UpperCaseDigestsInTheRecordVerify) {
  auto record = *load_install_record(game());
  for (auto& [path, digest] : record.files)
    for (auto& c : digest)
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  ASSERT_TRUE(write_install_record(game(), record));
  auto damaged = verify_installed(root, context);
  ASSERT_TRUE(damaged);
  EXPECT_TRUE(damaged->empty());
}

TEST_F(VerifyRepair, NoRecordOrACancelEndsVerification) {
  context.cancel->store(true);
  EXPECT_EQ(verify_installed(root, context).error(), "Cancelled.");
  fs::remove(game(".quell-install.json"));
  EXPECT_EQ(verify_installed(root, context).error(),
            "The game isn't installed (no install record).");
}

TEST_F(VerifyRepair, RepairOfAnIntactInstallationChangesNothing) {
  const auto before = test::tree_snapshot(root);
  auto answer = repair(root, std::nullopt, "macos-universal", context);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, "All 5 files are intact.");
  EXPECT_EQ(test::tree_snapshot(root), before);
  EXPECT_EQ(messages(), std::vector<std::string>{"Verifying files..."});
}

TEST_F(VerifyRepair, RepairFromTheKeptPackageNeedsNoNetwork) {
  test::write_file(game("Quellmoor.app/Contents/Resources/b.txt"), "damaged");
  const std::size_t requests = package_requests();
  auto answer = repair(root, std::nullopt, "macos-universal", context);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, "Repaired 1 file(s).");
  EXPECT_EQ(package_requests(), requests);
  EXPECT_EQ(test::read_file(game("Quellmoor.app/Contents/Resources/b.txt")), "bravo");
  EXPECT_EQ(test::read_file(root / "game.prev/Quellmoor.app/Contents/Resources/b.txt"), "damaged");
  EXPECT_EQ(messages(),
            (std::vector<std::string>{"Verifying files...", "1 damaged file(s); reinstalling...",
                                      "Unpacking...", "Checking files..."}));
  EXPECT_NE(log.text().find("] 1 damaged file(s); reinstalling...\n"), std::string::npos);
  EXPECT_TRUE(verify_installed(root, context)->empty());
}

TEST_F(VerifyRepair, AKeptPackageThatNoLongerMatchesMeansANewDownload) {
  fs::remove(game("Quellmoor.app/Contents/Resources/a.txt"));
  const fs::path kept = root / "downloads" / package_file_name(release->package_sha256());
  test::write_file(kept, "not the package any more");

  EXPECT_EQ(repair(root, std::nullopt, "macos-universal", context).error(),
            "Can't repair: the update server is unreachable and no package is cached.");
  EXPECT_EQ(test::read_file(kept), "not the package any more");  // left for update_game

  auto answer = repair(root, reachable(), "macos-universal", context);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, "Reinstalled the game.");
  EXPECT_TRUE(verify_installed(root, context)->empty());
}

TEST_F(VerifyRepair, WithoutAnInstallationRepairDownloadsWhenItCan) {
  fs::remove(game("Quellmoor.app/Contents/MacOS/Quellmoor"));  // no executable: not installed
  fs::remove_all(root / "downloads");
  EXPECT_EQ(repair(root, std::nullopt, "macos-universal", context).error(),
            "Can't repair: the update server is unreachable and no package is cached.");

  const std::size_t requests = package_requests();
  auto answer = repair(root, reachable(), "macos-universal", context);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, "Reinstalled the game.");
  EXPECT_EQ(package_requests(), requests + 1);
  EXPECT_TRUE(installed_version(root));
}

TEST_F(VerifyRepair, ACancelledVerificationIsTheRepairsResult) {
  test::write_file(game("Quellmoor.app/Contents/Resources/b.txt"), "damaged");
  context.cancel->store(true);
  EXPECT_EQ(repair(root, reachable(), "macos-universal", context).error(), "Cancelled.");
  EXPECT_EQ(test::read_file(game("Quellmoor.app/Contents/Resources/b.txt")), "damaged");
}

}  // namespace
}  // namespace quell
