#include "launcher/file_io.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tests/support/hostile_files.hpp"
#include "tests/support/run_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr std::uint64_t LIMIT = 1024 * 1024;

struct ReadCase {
  const char* name;
  std::function<void(const TempDir&, const fs::path&)> make;
  std::expected<std::string, std::string> read;
};

class ReadRegularFile : public ::testing::TestWithParam<ReadCase> {};

// Whatever stands at the path, the read ends at once: with the bytes of a
// regular file within the limit, else with a reason.
TEST_P(ReadRegularFile, ReadsOnlyRegularFilesWithinTheLimit) {
  TempDir dir;
  const fs::path file = dir / "file";
  GetParam().make(dir, file);
  EXPECT_EQ(read_regular_file(file, LIMIT), GetParam().read);
}

const auto not_regular = std::unexpected(std::string("not a regular file"));
const auto too_large = std::unexpected(std::string("the file is larger than 1 MiB"));

INSTANTIATE_TEST_SUITE_P(
    Table, ReadRegularFile,
    ::testing::Values(
        ReadCase{"RegularFile", [](auto&, auto& f) { test::write_file(f, "text"); }, "text"},
        ReadCase{"EmptyFile", [](auto&, auto& f) { test::write_file(f, ""); }, ""},
        ReadCase{"LinkToARegularFile",
                 [](auto& d, auto& f) {
                   test::write_file(d / "real", "linked");
                   fs::create_symlink(d / "real", f);
                 },
                 "linked"},
        ReadCase{"ExactlyTheLimit",
                 [](auto&, auto& f) { test::write_file(f, std::string(LIMIT, 'x')); },
                 std::string(LIMIT, 'x')},
        ReadCase{"OneByteOver",
                 [](auto&, auto& f) { test::write_file(f, std::string(LIMIT + 1, 'x')); },
                 too_large},
        ReadCase{"SparseHugeFile", [](auto&, auto& f) { test::make_sparse_file(f, 1'500'000'000); },
                 too_large},
        ReadCase{"Fifo", [](auto&, auto& f) { test::make_fifo(f); }, not_regular},
        ReadCase{"LinkToDevZero", [](auto&, auto& f) { fs::create_symlink("/dev/zero", f); },
                 not_regular},
        ReadCase{"Folder", [](auto&, auto& f) { fs::create_directory(f); },
                 std::unexpected(std::string("Is a directory"))},
        ReadCase{"Missing", [](auto&, auto&) {},
                 std::unexpected(std::string("No such file or directory"))},
        ReadCase{"DanglingLink", [](auto& d, auto& f) { fs::create_symlink(d / "gone", f); },
                 std::unexpected(std::string("No such file or directory"))}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a file the user names: a regular file or a pipe ------------------------

// A pipe of the test's own, named by its "/dev/fd" path, whose write end a
// thread feeds with `bytes` and then closes, or keeps open when
// `keep_open` says so (setting `cancel` when given).
class FedPipe {
 public:
  FedPipe(std::string bytes, bool keep_open, std::atomic<bool>* cancel) {
    if (!test::cloexec_pipe(fds_)) throw std::runtime_error("pipe");
    writer_ = std::thread([this, bytes = std::move(bytes), keep_open, cancel] {
      std::string_view left = bytes;
      while (!left.empty()) {
        const ssize_t n = ::write(fds_[1], left.data(), left.size());
        if (n <= 0) break;  // the reader has gone
        left.remove_prefix(static_cast<std::size_t>(n));
      }
      if (cancel) cancel->store(true);
      if (!keep_open) ::close(std::exchange(fds_[1], -1));
    });
  }
  ~FedPipe() {
    ::close(fds_[0]);  // a writer still blocked gets an error and ends
    writer_.join();
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  FedPipe(const FedPipe&) = delete;
  FedPipe& operator=(const FedPipe&) = delete;

  fs::path path() const { return fmt::format("/dev/fd/{}", fds_[0]); }

 private:
  int fds_[2] = {-1, -1};
  std::thread writer_;
};

struct NamedCase {
  const char* name;
  std::string piped;  // what goes through the pipe
  bool keep_open;     // the writer never closes it
  bool cancel;        // ... and sets the cancel flag once it has written
  std::expected<std::string, std::string> read;
};

void PrintTo(const NamedCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadNamedPipe : public ::testing::TestWithParam<NamedCase> {
 protected:
  ReadNamedPipe() { ::signal(SIGPIPE, SIG_IGN); }  // a writer whose reader stopped early
};

// A pipe is read to its end, more than a pipe holds at once, but never past
// the limit; a pipe left open ends the read when cancelled or out of time.
TEST_P(ReadNamedPipe, ReadsToItsEndWithinTheLimit) {
  const NamedCase& c = GetParam();
  std::atomic<bool> cancel{false};
  FedPipe pipe(c.piped, c.keep_open, c.cancel ? &cancel : nullptr);
  EXPECT_EQ(read_named_file(pipe.path(), LIMIT, &cancel, std::chrono::milliseconds(500)), c.read);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadNamedPipe,
    ::testing::Values(
        NamedCase{"ExactlyTheLimit", std::string(LIMIT, 'x'), false, false,
                  std::string(LIMIT, 'x')},
        NamedCase{"Empty", "", false, false, ""},
        NamedCase{"OneByteOver", std::string(LIMIT + 1, 'x'), false, false,
                  std::unexpected(std::string("the pipe holds more than 1 MiB"))},
        NamedCase{"LeftOpenAndCancelled", "{", true, true,
                  std::unexpected(std::string("the read was cancelled"))},
        NamedCase{"LeftOpenPastTheTimeLimit", "{", true, false,
                  std::unexpected(std::string("the pipe did not end in time"))}),
    [](const auto& info) { return std::string(info.param.name); });

// A regular file reads as read_regular_file reads it; anything but a
// regular file or a pipe is refused without reading.
TEST(ReadNamedFile, RefusesWhatIsNeitherAFileNorAPipe) {
  TempDir dir;
  test::write_file(dir / "file", "text");
  EXPECT_EQ(read_named_file(dir / "file", LIMIT), "text");
  EXPECT_EQ(read_named_file("/dev/zero", LIMIT),
            std::unexpected(std::string("not a regular file or a pipe")));
}

TEST(CreatePrivateFolders, MakesEachMissingFolderForTheUserAlone) {
  TempDir dir;
  test::ScopedUmask open_mask(0);
  fs::create_directory(dir / "shared");
  fs::permissions(dir / "shared", fs::perms(0755));

  EXPECT_FALSE(create_private_folders(dir / "shared" / "a" / "b" / "c"));
  EXPECT_EQ(test::mode_of(dir / "shared"), 0755u) << "an existing folder keeps its mode";
  for (const char* made : {"shared/a", "shared/a/b", "shared/a/b/c"})
    EXPECT_EQ(test::mode_of(dir / made), 0700u) << made;
  EXPECT_FALSE(create_private_folders(dir / "shared" / "a" / "b" / "c")) << "already there";
  EXPECT_FALSE(create_private_folders(dir / "shared" / "d" / ""));
  EXPECT_EQ(test::mode_of(dir / "shared" / "d"), 0700u);

  test::write_file(dir / "file", "in the way");
  EXPECT_TRUE(create_private_folders(dir / "file" / "below"));
  EXPECT_TRUE(create_private_folders(dir / "file"));
}

// A link planted at the temporary name or at the file's own name is never
// written through: the file it leads to keeps its content.
TEST(ReplaceFile, NeverWritesThroughAPlantedLink) {
  TempDir dir;
  test::ScopedUmask open_mask(0);
  const fs::path victim = dir / "victim";
  const fs::path file = dir / "launcher.json";
  const fs::path temp = dir / fmt::format(".launcher.json.{}.tmp", ::getpid());

  test::write_file(victim, "precious");
  fs::create_symlink(victim, temp);
  ASSERT_TRUE(replace_file(file, "new"));
  EXPECT_EQ(test::read_file(victim), "precious");
  EXPECT_EQ(test::read_file(file), "new");
  EXPECT_EQ(test::mode_of(file), 0600u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));

  fs::remove(file);
  fs::create_symlink(victim, file);
  ASSERT_TRUE(replace_file(file, "newer"));
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(test::read_file(file), "newer");
  EXPECT_EQ(test::read_file(victim), "precious");

  ASSERT_TRUE(replace_file_via(dir / "named.tmp", dir / "shown.png", "png", 0666));
  EXPECT_EQ(test::mode_of(dir / "shown.png"), 0666u) << "the mode asked for";
}

}  // namespace
}  // namespace quell
