// A file-size limit (ulimit -f) met while installing: the launcher binary
// ends with the write error of the step it was in, not killed by the
// system's file-size signal.
#include <sys/resource.h>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/demo_release.hpp"
#include "tests/support/run_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;

constexpr rlim_t LIMIT = 256 * 1024;

// Lowers this process's file-size limit while a child is started, which
// inherits it; the old limit comes back afterwards.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~ScopedFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit old_{};
};

struct LimitCase {
  const char* name;
  // Content of Quellmoor.app/Contents/Resources/big.bin, made when the case
  // runs (not in every process of the test program).
  std::string (*extra_file)();
  bool local_package;      // the manifest (a file) names the package by its path
  std::string error;       // the whole standard error
};

const LimitCase LIMIT_CASES[] = {
    {"DownloadPastTheLimit", [] { return test::incompressible_bytes(2 * LIMIT); }, false,
     "error: Disk write failed (disk full?): File too large\n"},
    {"LocalCopyPastTheLimit", [] { return test::incompressible_bytes(2 * LIMIT); }, true,
     "error: File too large\n"},
    {"UnpackedFilePastTheLimit", [] { return std::string(2 * LIMIT, '\0'); }, false,
     "error: Unpacking Quellmoor.app/Contents/Resources/big.bin failed: File too large\n"},
};

class FileSizeLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FileSizeLimit, EndsWithTheWriteErrorInsteadOfBeingKilled) {
  const LimitCase& c = GetParam();
  test::TempDir home;
  test::TempDir dir;
  test::DemoReleaseOptions options;
  options.extra_files = {{"Quellmoor.app/Contents/Resources/big.bin", c.extra_file()}};
  test::DemoRelease release(options);
  std::string manifest = release.manifest_url();
  if (c.local_package) {
    auto text = nlohmann::json::parse(release.manifest_text());
    text["platforms"]["macos-universal"]["url"] = release.package_path().string();
    manifest = (dir / "manifest.json").string();
    test::write_file(manifest, text.dump());
  }
  test::ProcessOptions process;
  process.env["HOME"] = home.path().string();

  test::ProcessResult result;
  {
    ScopedFileSizeLimit limit(LIMIT);
    result = test::run_launcher({"--headless-update", "--no-retry", "--manifest", manifest,
                                 "--install-dir", (dir / "root").string()},
                                process);
  }
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_EQ(result.err, c.error);
  EXPECT_FALSE(fs::exists(dir / "root" / "game"));
}

INSTANTIATE_TEST_SUITE_P(Table, FileSizeLimit, ::testing::ValuesIn(LIMIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quell
