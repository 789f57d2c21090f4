// The entry names checked before unpacking are the names the zip reader
// unpacks under, however the archive's end records and name fields try to
// show another directory.
#include "launcher/install/unpack.hpp"

#include <gtest/gtest.h>
#include <functional>

#include "launcher/install/swap.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/zip_builder.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;
using test::ForgedEnd;
using test::ZipBuilder;

const std::string NUL_NAME("evil\0sh.txt", 11);

struct DirectoryCase {
  const char* name;
  std::function<void(const fs::path& package)> make;
  std::string error;                // "" for an install
  std::optional<std::string> file;  // installed under this name
};

void nul_name_with_forged_end(const fs::path& package, ForgedEnd kind) {
  ZipBuilder().app("Q.app").file("evilXsh.txt", "x").write(package);
  test::rename_raw(package, "evilXsh.txt", NUL_NAME);
  test::forge_end_record(package, kind, NUL_NAME, "evil sh.txt");
}

const DirectoryCase DIRECTORY_CASES[] = {
    {"ForgedEndRecordInTheComment",
     [](auto& p) { nul_name_with_forged_end(p, ForgedEnd::kInComment); },
     "Package has an unsafe path: evil sh.txt", std::nullopt},
    {"ForgedZip64Locator", [](auto& p) { nul_name_with_forged_end(p, ForgedEnd::kZip64Locator); },
     "Package has an unsafe path: evil sh.txt", std::nullopt},
    // More directories than any honest archive names: which one the reader
    // follows is not worth guessing.
    {"ManyEndRecords",
     [](auto& p) {
       ZipBuilder().app("Q.app").file("a.txt", "x").write(p);
       for (int i = 0; i < 9; ++i) test::forge_end_record(p, ForgedEnd::kInComment, "a", "a");
     },
     "The package isn't a valid zip: its list of entries is ambiguous", std::nullopt},
    // Written by an old zip tool: 65,537 entries, the count modulo 65,536
    // in the end record, which the reader reads past.
    {"WrappedCountUnderTheCeiling", [](auto& p) { test::write_wrapped(p, 65'537, true); }, "",
     "Q.app/Contents/MacOS/Game"},
    // The reader passes over a Unicode path field holding a NUL and keeps
    // the raw name: both readings agree on it.
    {"UnicodePathFieldWithANulIsPassedOver",
     [](auto& p) {
       ZipBuilder().app("Q.app").file("evil.txt", "x").write(p);
       test::add_unicode_path(p, "evil.txt", std::string("ev\0l.txt", 8));
     },
     "", "evil.txt"},
    // An old code-page name with its Unicode spelling: one name, no refusal.
    {"UnicodePathFieldForACodePageName",
     [](auto& p) {
       ZipBuilder().app("Q.app").file("cafX.txt", "x").write(p);
       test::rename_raw(p, "cafX.txt", "caf\x82.txt");
       test::add_unicode_path(p, "caf\x82.txt", "café.txt");
     },
     "", "café.txt"},
};

class ZipDirectory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(ZipDirectory, NamesCheckedAreTheNamesUnpacked) {
  const DirectoryCase& c = GetParam();
  test::TempDir dir;
  const fs::path root = dir / "root";
  const fs::path package = dir / "package.zip";
  c.make(package);
  const InstallContext context{std::make_shared<std::atomic<bool>>(false), [](const Progress&) {},
                               0};
  auto record =
      unpack_and_install(root, package, "1.0", "macos-universal", std::string(64, 'a'), context);
  if (!c.error.empty()) {
    ASSERT_FALSE(record);
    EXPECT_EQ(record.error(), c.error);
    EXPECT_FALSE(fs::exists(root / "game"));
    return;
  }
  ASSERT_TRUE(record) << record.error();
  EXPECT_TRUE(record->files.contains(*c.file));
  EXPECT_TRUE(fs::is_regular_file(root / "game" / *c.file));
}

INSTANTIATE_TEST_SUITE_P(Table, ZipDirectory, ::testing::ValuesIn(DIRECTORY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quell
