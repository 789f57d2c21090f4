// A full disk and packages that would fill one: the room is checked before
// downloading and before unpacking, and what a failure wrote is removed.
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <gtest/gtest.h>
#include <functional>
#include <vector>

#include "launcher/install/download.hpp"
#include "launcher/install/swap.hpp"
#include "launcher/install/unpack.hpp"
#include "tests/support/demo_release.hpp"
#include "tests/support/game_bundle.hpp"
#include "tests/support/small_disk.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/zip_builder.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;
using test::ZipBuilder;

constexpr std::uint64_t SMALL_DISK = 4 << 20;
const std::string DIGEST(64, 'c');

// Writes zeros beside `folder` until the disk is full.
void fill_disk(const fs::path& folder) {
  const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const std::string zeros(64 * 1024, '\0');
  while (::write(fd, zeros.data(), zeros.size()) > 0) {
  }
  ::close(fd);
}

// What is left in the install root and in "downloads", by name.
std::string leftovers(const fs::path& root) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::path& folder : {root, root / "downloads"})
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().filename() != "filler" && it->path().filename() != "downloads")
        names.push_back(fs::relative(it->path(), root).string());
  std::sort(names.begin(), names.end());
  return fmt::format("{}", fmt::join(names, " "));
}

class DiskSpace;

struct DiskCase {
  const char* name;
  std::uint64_t disk;  // a disk of its own of this size for the root; 0: the test's folder
  // Runs the operation against `root`; the result is its message.
  std::function<std::string(DiskSpace&, const fs::path& root)> run;
  std::string message;  // exact, or a prefix when it ends with "..."
  std::string left;     // what `leftovers` finds afterwards
  std::size_t requests;  // package requests the server saw
};

class DiskSpace : public ::testing::TestWithParam<DiskCase> {
 public:
  test::TempDir dir;
  test::DemoRelease release{big_release()};
  fs::path package = dir / "package.zip";

  static test::DemoReleaseOptions big_release() {
    test::DemoReleaseOptions options;
    options.extra_files = {
        {"Quellmoor.app/Contents/Resources/world.dat", test::incompressible_bytes(1'500'000)}};
    return options;
  }

  DiskSpace() {
    // Served from this process: the cases run in a child process of their
    // own, whose routes the server would not see. In pieces, so that the
    // disk fills while it comes.
    const auto body = std::make_shared<std::string>(test::incompressible_bytes(6'000'000));
    for (const bool unsized : {false, true})
      release.server().route("GET", unsized ? "/packages/big-unsized.zip" : "/packages/big.zip",
                             [body, unsized](const test::RecordedRequest&) {
                               test::Reply reply = test::Reply::text(200, *body, "application/zip");
                               reply.chunk_size = 64 * 1024;
                               reply.close_delimited = unsized;
                               return reply;
                             });
  }

  Manifest manifest(std::uint64_t size) const {
    Manifest m;
    m.version = "1.0";
    m.platforms["macos-universal"] = {release.package_url(), release.package_sha256(), size};
    return m;
  }

  // Downloads and installs with `progress`; the message, or "installed".
  std::string update(const fs::path& root, std::uint64_t size,
                     std::function<void(const Progress&)> progress = {}) {
    InstallContext context{std::make_shared<std::atomic<bool>>(false), std::move(progress), 0};
    if (!context.progress) context.progress = [](const Progress&) {};
    auto record = update_game(root, manifest(size), "", "macos-universal", false, context);
    return record ? "installed" : record.error();
  }

  std::string unpack(const fs::path& root, std::function<void(const Progress&)> progress = {}) {
    InstallContext context{std::make_shared<std::atomic<bool>>(false), std::move(progress), 0};
    if (!context.progress) context.progress = [](const Progress&) {};
    auto record = unpack_and_install(root, package, "1.0", "macos-universal", DIGEST, context);
    return record ? "installed" : record.error();
  }

  std::size_t package_requests() const {
    std::size_t n = 0;
    for (auto& r : release.server().requests()) n += r.path.starts_with("/packages/");
    return n;
  }
};

TEST_P(DiskSpace, RefusedBeforeWritingOrCleanedUpAfter) {
  const DiskCase& c = GetParam();
  // In pieces, so that a disk can fill while the package comes.
  release.serve_package_slowly(64 * 1024, std::chrono::milliseconds(20));
  const fs::path disk = dir / "disk";
  const fs::path root = (c.disk ? disk : dir.path()) / "root";
  const auto run = [&] {
    std::error_code ec;
    fs::create_directories(root, ec);
    const std::string message = c.run(*this, root);
    return message + "\n" + leftovers(root);
  };
  std::optional<std::string> outcome = c.disk ? test::on_small_disk(disk, c.disk, run) : run();
  if (!outcome) GTEST_SKIP() << "this machine can't mount a small disk for a test";

  const auto cut = outcome->find('\n');
  const std::string message = outcome->substr(0, cut);
  std::string expected = fmt::format(fmt::runtime(c.message), fmt::arg("root", root.string()));
  if (expected.ends_with("...")) {
    expected.resize(expected.size() - 3);
    EXPECT_TRUE(message.starts_with(expected)) << message;
  } else if (const auto any = expected.find('*'); any != std::string::npos) {
    EXPECT_TRUE(message.starts_with(expected.substr(0, any)) &&
                message.ends_with(expected.substr(any + 1)))
        << message;
  } else {
    EXPECT_EQ(message, expected);
  }
  EXPECT_EQ(outcome->substr(cut + 1), c.left);
  EXPECT_EQ(package_requests(), c.requests);
}

// Fills the disk once the first bytes are on it.
std::string fill_while_downloading(DiskSpace& t, const fs::path& root) {
  bool filled = false;
  return t.update(root, t.release.package_size(), [&](const Progress& p) {
    if (!filled && std::holds_alternative<Progress::Download>(p.event)) {
      fill_disk(root.parent_path());
      filled = true;
    }
  });
}

// A package of unknown size (0) larger than the small disk, served with
// its length or ended by closing the connection.
std::string update_unknown_size(DiskSpace& t, const fs::path& root, bool content_length) {
  Manifest m = t.manifest(0);
  m.platforms["macos-universal"].url =
      t.release.server().url(content_length ? "/packages/big.zip" : "/packages/big-unsized.zip");
  InstallContext context{std::make_shared<std::atomic<bool>>(false), [](const Progress&) {}, 0};
  auto record = update_game(root, m, "", "macos-universal", false, context);
  return record ? "installed" : record.error();
}

// Files that deflate to almost nothing but take `megabytes` unpacked.
// The megabytes come in 16 KiB files: the unpack workers are still writing
// when the first file's progress arrives, so a disk filled at that moment
// is met by the unpacking, not by the record written after it.
void write_roomy_package(const fs::path& package, int megabytes) {
  ZipBuilder zip;
  zip.app("Q.app");
  for (int i = 0; i < megabytes * 64; ++i)
    zip.file(fmt::format("Q.app/Contents/Resources/zeros{}", i), std::string(16 << 10, '\0'));
  zip.write(package);
}

// Each entry declares almost 4 GiB; together far more than any game.
void write_bomb(const fs::path& package) {
  ZipBuilder zip;
  zip.app("Q.app");
  for (int i = 0; i < 70; ++i) zip.file(fmt::format("bomb{}", i), "tiny");
  zip.write(package);
  for (int i = 0; i < 70; ++i) test::set_declared_size(package, fmt::format("bomb{}", i), 0xFFFFFFFE);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiskSpace,
    ::testing::Values(
        DiskCase{"DownloadLargerThanTheDisk", SMALL_DISK,
                 [](DiskSpace& t, const fs::path& root) { return t.update(root, 64'000'000); },
                 "Not enough disk space to download the update: it needs 64.0 MB more in "
                 "{root}/downloads and only ...",
                 "", 0},
        DiskCase{"DiskFillsDuringTheDownload", SMALL_DISK, fill_while_downloading,
                 "Disk write failed (disk full?): No space left on device", "", 1},
        // Without a size from the manifest the server's length is checked
        // before a byte is written, or, without one, the room left as the
        // bytes arrive; what was written then goes.
        DiskCase{
            "UnknownSizeLongerThanTheDisk", SMALL_DISK,
            [](DiskSpace& t, const fs::path& root) { return update_unknown_size(t, root, true); },
            "Not enough disk space to download the update: it needs 6.0 MB more in "
            "{root}/downloads and only ...",
            "", 1},
        DiskCase{
            "UnknownSizeOutgrowsTheDisk", SMALL_DISK,
            [](DiskSpace& t, const fs::path& root) { return update_unknown_size(t, root, false); },
            "Not enough disk space to download the update: it needs * is free.", "", 1},
        DiskCase{"PackageLargerThanTheDiskUnpacked", SMALL_DISK,
                 [](DiskSpace& t, const fs::path& root) {
                   write_roomy_package(t.package, 6);
                   return t.unpack(root);
                 },
                 "Not enough disk space to unpack the game: it needs 6.3 MB in {root} and only ...",
                 "", 0},
        DiskCase{"DiskFillsWhileUnpacking", SMALL_DISK,
                 [](DiskSpace& t, const fs::path& root) {
                   write_roomy_package(t.package, 2);
                   bool filled = false;
                   return t.unpack(root, [&](const Progress& p) {
                     if (!filled && std::holds_alternative<Progress::Stage>(p.event)) {
                       fill_disk(root.parent_path());
                       filled = true;
                     }
                   });
                 },
                 // Files are unpacked several at a time: the first in the
                 // archive's order that meets the full disk is named.
                 "Unpacking Q.app/Contents/* failed: No space left on device", "", 0},
        DiskCase{"DecompressionBomb", 0,
                 [](DiskSpace& t, const fs::path& root) {
                   write_bomb(t.package);
                   return t.unpack(root);
                 },
                 "Package declares 300.65 GB of files, more than any release of the game; it was "
                 "not unpacked.",
                 "", 0},
        DiskCase{"UnpackThatFailsHalfWay", 0,
                 [](DiskSpace& t, const fs::path& root) {
                   test::write_installed_version(root / "game", "0.9");
                   ZipBuilder().app("Q.app").file("../evil", "x").write(t.package);
                   return t.unpack(root);
                 },
                 "Package has an unsafe path: ../evil", "game", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quell
