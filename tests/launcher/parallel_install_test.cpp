// Unpacking and verifying with several files at a time: the results,
// failures, cancels and progress are those of one file after another.
#include <fmt/format.h>

#include <gtest/gtest.h>

#include "launcher/install/digest.hpp"
#include "launcher/install/install_record.hpp"
#include "launcher/install/swap.hpp"
#include "launcher/install/unpack.hpp"
#include "launcher/install/verify.hpp"
#include "tests/support/demo_release.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/tree_snapshot.hpp"
#include "tests/support/zip_builder.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;
using test::ZipBuilder;

const std::string DIGEST(64, 'a');
constexpr int FILES = 240;

std::string name_of(int i) {
  return fmt::format("Q.app/Contents/Resources/f{:03}.bin", i);
}

// Files of no bytes to 50 KB and a few of 700 KB, stored and deflated by
// turns, so that the workers finish them out of order.
ZipBuilder many_files() {
  ZipBuilder zip;
  zip.app("Q.app");
  for (int i = 0; i < FILES; ++i) {
    const std::size_t size = i % 40 == 7 ? 700'000 : static_cast<std::size_t>(i * 7919 % 50'000);
    zip.file(name_of(i), test::incompressible_bytes(size), 0644,
             i % 2 ? ZipBuilder::Method::Store : ZipBuilder::Method::Deflate);
  }
  return zip;
}

class ParallelInstall : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path root = dir / "root";
  fs::path package = dir / "package.zip";
  std::vector<Progress> events;
  InstallContext context{std::make_shared<std::atomic<bool>>(false),
                         [this](const Progress& p) { events.push_back(p); }, 0};

  std::expected<InstallRecord, std::string> run(std::string_view version = "1.0") {
    return unpack_and_install(root, package, version, "macos-universal", DIGEST, context);
  }
  void install_previous() {
    ZipBuilder().app("Old.app").file("old.txt", "old").write(package);
    ASSERT_TRUE(run("0.9"));
    events.clear();
  }
  std::vector<Progress::Stage> stages(std::string_view name) const {
    std::vector<Progress::Stage> out;
    for (const auto& e : events)
      if (auto* s = std::get_if<Progress::Stage>(&e.event); s && s->name == name) out.push_back(*s);
    return out;
  }
};

TEST_F(ParallelInstall, UnpackingReportsEveryFileInArchiveOrderAndRecordsItsDigest) {
  many_files().write(package);
  auto record = run();
  ASSERT_TRUE(record) << record.error();
  ASSERT_EQ(record->files.size(), FILES + 2u);
  for (const auto& [path, digest] : record->files)
    EXPECT_EQ(digest, *sha256_file(root / "game" / path)) << path;
  // Entries: folder-less app (Info.plist, executable), then the files.
  const auto unpacking = stages("Unpacking");
  ASSERT_EQ(unpacking.size(), FILES + 2u);
  for (std::size_t k = 0; k < unpacking.size(); ++k)
    EXPECT_EQ(unpacking[k].fraction, fraction(k + 1, FILES + 2)) << k;
}

// Large files are hashed on a thread beside their worker: the digests are
// the files', and a broken one is still named.
TEST_F(ParallelInstall, LargeFilesAreRecordedAndCheckedAlike) {
  const std::string big = test::incompressible_bytes(9'000'000);
  const auto write = [&] {
    ZipBuilder()
        .app("Q.app")
        .file("stored.bin", big, 0644, ZipBuilder::Method::Store)
        .file("deflated.bin", big + "x", 0644, ZipBuilder::Method::Deflate)
        .write(package);
  };
  write();
  auto record = run();
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->files.at("stored.bin"), *sha256_file(root / "game/stored.bin"));
  EXPECT_EQ(record->files.at("deflated.bin"), *sha256_file(root / "game/deflated.bin"));
  EXPECT_EQ(test::read_file(root / "game/stored.bin"), big);

  write();
  test::corrupt_crc(package, "stored.bin");
  EXPECT_EQ(run("2.0"), std::unexpected(std::string("Unpacking stored.bin failed: CRC error")));
  EXPECT_EQ(load_install_record(root / "game")->version, "1.0");
  EXPECT_FALSE(fs::exists(root / "game.staging"));
}

// Two files fail (a stored one's CRC, a deflated one's data): the first in
// the archive is named, as when files were unpacked one after another, and
// nothing stays behind.
TEST_F(ParallelInstall, TheFirstFileThatFailsInArchiveOrderIsNamed) {
  install_previous();
  const auto before = test::tree_snapshot(dir.path(), "package.zip");
  many_files().write(package);
  test::corrupt_crc(package, name_of(91));
  test::corrupt_data(package, name_of(170));
  EXPECT_EQ(run(), std::unexpected(fmt::format("Unpacking {} failed: CRC error", name_of(91))));
  EXPECT_EQ(test::tree_snapshot(dir.path(), "package.zip"), before);
  for (const auto& s : stages("Unpacking")) EXPECT_LE(s.fraction, fraction(93, FILES + 2));

  many_files().write(package);
  test::corrupt_data(package, name_of(170));
  const auto failed = run();
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with(fmt::format("Unpacking {} failed: ", name_of(170))))
      << failed.error();
  EXPECT_EQ(test::tree_snapshot(dir.path(), "package.zip"), before);
}

// A cancel while files are being written stops them all: "game" and
// "game.prev" are as they were and no file is left anywhere.
TEST_F(ParallelInstall, ACancelledUnpackChangesNothingAndLeavesNoFiles) {
  install_previous();
  const auto before = test::tree_snapshot(dir.path(), "package.zip");
  many_files().write(package);
  for (std::size_t at : {1u, 40u, 200u}) {
    events.clear();
    context.cancel->store(false);
    context.progress = [&](const Progress& p) {
      events.push_back(p);
      if (stages("Unpacking").size() == at) context.cancel->store(true);
    };
    EXPECT_EQ(run(), std::unexpected(std::string("Cancelled."))) << at;
    EXPECT_EQ(test::tree_snapshot(dir.path(), "package.zip"), before) << at;
    EXPECT_EQ(stages("Unpacking").size(), at);
    EXPECT_TRUE(stages("Checking files").empty());
  }
}

// Verify hashes several files at a time but answers as one file after
// another would: the same damaged files in the record's order, one stage
// per file in order, and a cancel that sends nothing more.
TEST_F(ParallelInstall, VerifyFindsTheSameDamageInTheRecordsOrder) {
  many_files().write(package);
  ASSERT_TRUE(run());
  const fs::path game = root / "game";
  std::vector<std::string> expected;
  for (int i : {3, 17, 64, 65, 128, 199, 238}) {
    const fs::path file = game / name_of(i);
    if (i % 3 == 0) {
      fs::remove(file);
    } else if (i % 3 == 1) {
      test::write_file(file, "changed");
    } else {
      fs::remove(file);
      fs::create_directory(file);  // can't be read as a file
    }
    expected.push_back(name_of(i));
  }
  fs::remove(game / "Q.app/Contents/Info.plist");
  expected.insert(expected.begin(), "Q.app/Contents/Info.plist");

  for (int round = 0; round < 3; ++round) {
    events.clear();
    auto damaged = verify_installed(root, context);
    ASSERT_TRUE(damaged) << damaged.error();
    EXPECT_EQ(*damaged, expected);
    const auto verifying = stages("Verifying files");
    ASSERT_EQ(verifying.size(), FILES + 2u);
    for (std::size_t k = 0; k < verifying.size(); ++k)
      EXPECT_EQ(verifying[k].fraction, fraction(k + 1, FILES + 2)) << k;
  }

  events.clear();
  context.progress = [&](const Progress& p) {
    events.push_back(p);
    if (stages("Verifying files").size() == 100) context.cancel->store(true);
  };
  EXPECT_EQ(verify_installed(root, context), std::unexpected(std::string("Cancelled.")));
  EXPECT_EQ(stages("Verifying files").size(), 100u);
}

}  // namespace
}  // namespace quell
