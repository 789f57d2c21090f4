// One launcher at a time changes or checks the game in an install root: the
// whole update (its download included), repair, rollback, unpacking and
// verification stop with a message while another launcher holds the root,
// or when the root can't be locked at all.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <gtest/gtest.h>
#include <functional>

#include "launcher/install/download.hpp"
#include "launcher/install/swap.hpp"
#include "launcher/install/unpack.hpp"
#include "launcher/install/verify.hpp"
#include "tests/support/demo_release.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/tree_snapshot.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;

class InstallRootLock;

struct LockCase {
  const char* name;
  // Runs the action against the fixture's install root; its message, or
  // "OK" when it succeeded.
  std::function<std::string(InstallRootLock&)> action;
};

class InstallRootLock : public ::testing::TestWithParam<LockCase> {
 public:
  test::TempDir dir;
  fs::path root = dir / "root";
  test::DemoRelease release;
  Manifest manifest;
  InstallContext context{std::make_shared<std::atomic<bool>>(false), [](const Progress&) {}, 0};

  void SetUp() override {
    manifest.version = "1.0";
    manifest.platforms["macos-universal"] = {release.package_url(), release.package_sha256(),
                                             release.package_size()};
    // Installed twice, so that there is a version to roll back to.
    ASSERT_TRUE(update_game(root, manifest, "", "macos-universal", false, context));
    ASSERT_TRUE(update_game(root, manifest, "", "macos-universal", true, context));
  }

  fs::path kept_package() const {
    return root / "downloads" / package_file_name(release.package_sha256());
  }
  std::size_t package_requests() const {
    std::size_t n = 0;
    for (auto& r : release.server().requests()) n += r.path.starts_with("/packages/");
    return n;
  }

  template <typename T>
  static std::string said(const std::expected<T, std::string>& result) {
    return result ? "OK" : result.error();
  }
};

const LockCase LOCK_CASES[] = {
    {"UpdateAndItsDownload",
     [](InstallRootLock& t) {
       fs::remove(t.kept_package());  // so that it would have to download
       return t.said(update_game(t.root, t.manifest, "", "macos-universal", true, t.context));
     }},
    {"UpToDateCheck",
     [](InstallRootLock& t) {
       return t.said(update_game(t.root, t.manifest, "", "macos-universal", false, t.context));
     }},
    {"RepairFromTheKeptPackage",
     [](InstallRootLock& t) {
       return t.said(repair(t.root, std::nullopt, "macos-universal", t.context));
     }},
    {"RepairByDownload",
     [](InstallRootLock& t) {
       return t.said(
           repair(t.root, ManifestAt{t.manifest, ""}, "macos-universal", t.context));
     }},
    {"Rollback", [](InstallRootLock& t) { return t.said(rollback(t.root)); }},
    {"Unpack",
     [](InstallRootLock& t) {
       return t.said(unpack_and_install(t.root, t.kept_package(), "1.0", "macos-universal",
                                        t.release.package_sha256(), t.context));
     }},
    // Another launcher half way through a swap by renames: "game" has
    // stepped aside. Verification must not report it as missing or damaged.
    {"VerifyWhileAnotherSwaps",
     [](InstallRootLock& t) {
       fs::rename(t.root / "game", t.root / "game.rollback");
       auto checked = verify_installed(t.root, t.context);
       fs::rename(t.root / "game.rollback", t.root / "game");
       if (checked) return fmt::format("reported {} damaged file(s)", checked->size());
       return checked.error();
     }},
};

// Another launcher holds the root: every action stops at once, downloads
// nothing and changes nothing.
TEST_P(InstallRootLock, RefusedWhileAnotherLauncherHoldsTheRoot) {
  const int other = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  const auto before = test::tree_snapshot(root);
  const std::size_t requests = package_requests();

  const std::string message = GetParam().action(*this);
  ::close(other);
  EXPECT_EQ(message,
            fmt::format("Another Quellmoor launcher is changing the game in {} right now; try "
                        "again when it has finished.",
                        root.string()));
  EXPECT_EQ(package_requests(), requests);
  auto after = test::tree_snapshot(root);
  after.erase("downloads/" + kept_package().filename().string());  // removed by the case itself
  auto expected = before;
  expected.erase("downloads/" + kept_package().filename().string());
  EXPECT_EQ(after, expected);
}

// The text a child process's `body` returned. The child runs as an
// unprivileged user when the tests run as root.
std::string as_unprivileged_child(const fs::path& tree, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (::geteuid() == 0) {
      constexpr uid_t NOBODY = 65534;
      for (const auto& entry : fs::recursive_directory_iterator(tree))
        (void)::lchown(entry.path().c_str(), NOBODY, NOBODY);
      (void)::chown(tree.c_str(), NOBODY, NOBODY);
      if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) ::_exit(3);
    }
    const std::string text = body();
    (void)!::write(fds[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[1024];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  return text;
}

// An install root that may be written but not opened (no read permission):
// the lock can't be taken, so nothing goes on.
TEST_P(InstallRootLock, StopsWhenTheRootCannotBeLocked) {
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const auto before = test::tree_snapshot(root);
  const std::size_t requests = package_requests();
  const std::string message = as_unprivileged_child(root, [&] {
    fs::permissions(root, fs::perms::owner_write | fs::perms::owner_exec);
    return GetParam().action(*this);
  });
  fs::permissions(root, fs::perms::owner_all);
  EXPECT_EQ(message, fmt::format("Can't lock the install folder {} against other launchers: "
                                 "Permission denied",
                                 root.string()));
  EXPECT_EQ(package_requests(), requests);
  auto after = test::tree_snapshot(root);
  after.erase("downloads/" + kept_package().filename().string());
  auto expected = before;
  expected.erase("downloads/" + kept_package().filename().string());
  EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, InstallRootLock, ::testing::ValuesIn(LOCK_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The lock covers the download: a second update started while the first
// one's package is coming in is refused, and the first still installs.
TEST(InstallRootLockDuringDownload, SecondUpdateIsRefused) {
  test::TempDir dir;
  const fs::path root = dir / "root";
  test::DemoRelease release;
  release.serve_package_slowly(4096, std::chrono::milliseconds(5));
  Manifest manifest;
  manifest.version = "1.0";
  manifest.platforms["macos-universal"] = {release.package_url(), release.package_sha256(),
                                           release.package_size()};
  std::optional<std::string> second;
  InstallContext context{std::make_shared<std::atomic<bool>>(false), [&](const Progress& p) {
                           if (second || !std::holds_alternative<Progress::Download>(p.event))
                             return;
                           const InstallContext other{std::make_shared<std::atomic<bool>>(false),
                                                      [](const Progress&) {}, 0};
                           auto result =
                               update_game(root, manifest, "", "macos-universal", true, other);
                           second = result ? "OK" : result.error();
                         },
                         0};
  auto first = update_game(root, manifest, "", "macos-universal", false, context);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(second, fmt::format("Another Quellmoor launcher is changing the game in {} right now; "
                                "try again when it has finished.",
                                root.string()));
  EXPECT_EQ(installed_version(root), first);
}

}  // namespace
}  // namespace quell
