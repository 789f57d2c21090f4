#include "launcher/install/unpack.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include <gtest/gtest.h>
#include <fstream>
#include <functional>

#include "launcher/install/digest.hpp"
#include "launcher/install/swap.hpp"
#include "launcher/paths.hpp"
#include "tarn_shared/text.hpp"
#include "tests/support/game_bundle.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/tree_snapshot.hpp"
#include "tests/support/zip_builder.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::ZipBuilder;

const std::string DIGEST = "0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789ABCDEF";

std::string sha(std::string_view text) {
  TempDir dir;
  test::write_file(dir / "f", text);
  return *sha256_file(dir / "f");
}

mode_t mode_of(const fs::path& file) {
  struct stat st {};
  ::lstat(file.c_str(), &st);
  return st.st_mode & 07777;
}

class Unpack : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path root = dir / "root";
  fs::path package = dir / "package.zip";
  std::vector<Progress> events;
  InstallContext context{std::make_shared<std::atomic<bool>>(false),
                         [this](const Progress& p) { events.push_back(p); }, 4};

  std::expected<InstallRecord, std::string> run(std::string_view version = "1.0") {
    return unpack_and_install(root, package, version, "macos-universal", DIGEST, context);
  }
  std::expected<InstallRecord, std::string> install(const ZipBuilder& zip) {
    zip.write(package);
    return run();
  }
  // A good earlier version in "game", so that failures can show it stays.
  void install_previous() {
    ZipBuilder().app("Old.app").file("old.txt", "old").write(package);
    ASSERT_TRUE(run("0.9"));
  }
  // Everything in the temporary folder except the staging folder.
  std::map<std::string, std::string> outside_staging() {
    return test::tree_snapshot(dir.path(), "root/game.staging");
  }
};

TEST_F(Unpack, InstallsRecordsAndSwapsThePackage) {
  install_previous();
  test::write_file(root / "game.staging" / "stale.txt", "left by an earlier run");
  events.clear();

  auto record = install(
      ZipBuilder()
          .folder("Q.app/")
          .app("Q.app", "Run", "#!/bin/sh\n")
          .folder("Q.app/Contents/Resources/")
          .file("Q.app/Contents/Resources/data.bin", "payload", 0644, ZipBuilder::Method::Store)
          .symlink("Q.app/Contents/Current", "Resources")
          .file("__MACOSX/Q.app/._Run", "apple double")
          .file("Q.app/Contents/__MACOSX/kept", "deeper is normal")
          .file("docs\\read me.txt", "backslashes")
          .file("docs/sub/../top.txt", "climbs back"));
  ASSERT_TRUE(record) << record.error();

  const std::map<std::string, std::string> files{
      {"Q.app/Contents/Info.plist", sha(test::info_plist("Run"))},
      {"Q.app/Contents/MacOS/Run", sha("#!/bin/sh\n")},
      {"Q.app/Contents/Resources/data.bin", sha("payload")},
      {"Q.app/Contents/__MACOSX/kept", sha("deeper is normal")},
      {"docs/read me.txt", sha("backslashes")},
      {"docs/top.txt", sha("climbs back")}};
  EXPECT_EQ(*record,
            (InstallRecord{"1.0", "macos-universal", tarn_shared::ascii_lower(DIGEST), files}));
  EXPECT_EQ(load_install_record(root / "game"), record);
  EXPECT_EQ(test::read_file(root / "game" / ".quell-install.json"), install_record_text(*record));

  const fs::path game = root / "game";
  EXPECT_EQ(fs::read_symlink(game / "Q.app/Contents/Current"), "Resources");
  EXPECT_EQ(test::read_file(game / "Q.app/Contents/Current/data.bin"), "payload");
  EXPECT_FALSE(fs::exists(game / "__MACOSX"));
  EXPECT_FALSE(fs::exists(game / "stale.txt"));
  EXPECT_FALSE(fs::exists(root / "game.staging"));
  EXPECT_TRUE(fs::exists(root / "game.prev" / "old.txt"));
  EXPECT_EQ(load_install_record(root / "game.prev")->version, "0.9");

  // Messages frame the two stages; one stage event per regular file.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), (Progress{Progress::Message{"Unpacking..."}}));
  std::vector<std::string> order;
  for (const auto& e : events) {
    if (auto* m = std::get_if<Progress::Message>(&e.event)) order.push_back(m->text);
    if (auto* s = std::get_if<Progress::Stage>(&e.event))
      if (order.empty() || order.back() != s->name) order.push_back(s->name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Unpacking...", "Unpacking", "Checking files...",
                                             "Checking files"}));
  EXPECT_EQ(events.back(), (Progress{Progress::Stage{"Checking files", 1.0f}}));
  const auto unpacking = std::count_if(events.begin(), events.end(), [](const Progress& p) {
    auto* s = std::get_if<Progress::Stage>(&p.event);
    return s && s->name == "Unpacking";
  });
  EXPECT_EQ(unpacking, 6);
}

// A second launcher on the same install root (here called from the first
// one's progress, while its staging folder is full and being hashed) must
// neither clear that folder nor move versions under it.
TEST_F(Unpack, NoSecondInstallOrRollbackWhileOneIsUnpacking) {
  install_previous();
  ZipBuilder().app("Q.app").file("a.txt", "alpha").file("b.txt", "bravo").write(package);
  const std::string busy = fmt::format(
      "Another Quellmoor launcher is changing the game in {} right now; try again when it has "
      "finished.",
      root.string());
  std::optional<std::expected<InstallRecord, std::string>> second;
  std::optional<std::expected<std::string, std::string>> rolled_back;
  context.progress = [&](const Progress& p) {
    if (second || p != Progress{Progress::Message{"Checking files..."}}) return;
    const InstallContext other{std::make_shared<std::atomic<bool>>(false), [](const Progress&) {},
                               0};
    second = unpack_and_install(root, package, "1.1", "macos-universal", DIGEST, other);
    rolled_back = rollback(root);
  };

  auto record = run();
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(second, std::unexpected(busy));
  EXPECT_EQ(rolled_back, std::unexpected(busy));
  EXPECT_EQ(load_install_record(root / "game"), record);
  EXPECT_EQ(test::read_file(root / "game" / "b.txt"), "bravo");
  EXPECT_EQ(load_install_record(root / "game.prev")->version, "0.9");
  // Once the first has finished, the next one goes ahead.
  EXPECT_EQ(rollback(root), "0.9");
}

TEST_F(Unpack, SafeLinksAreMadeAsWrittenAndNotRecorded) {
  const std::vector<std::pair<std::string, std::string>> links{
      {"Q.app/Contents/Frameworks/Current", "../Resources"},
      {"Q.app/Contents/Here", "."},
      {"Q.app/Contents/Roundabout", "MacOS/../Resources/./x"},
      {"top", "Q.app/Contents/MacOS/Game"},
      {"to-top", "Q.app/.."},
      {"dangling-inside", "not/yet/there"}};
  ZipBuilder zip;
  zip.app("Q.app").folder("Q.app/Contents/Resources/");
  for (const auto& [name, target] : links) zip.symlink(name, target);
  auto record = install(zip);
  ASSERT_TRUE(record) << record.error();
  for (const auto& [name, target] : links) {
    EXPECT_EQ(fs::read_symlink(root / "game" / name), target) << name;
    EXPECT_FALSE(record->files.contains(name)) << name;
  }
  EXPECT_EQ(record->files.size(), 2u);
}

// Digests are taken from the bytes as they are written; a file written
// again through a folder link under another name is recorded by what it
// holds at the end, under both names, as reading it back would give.
TEST_F(Unpack, TheRecordHoldsWhatEachFileHoldsAtTheEnd) {
  ZipBuilder()
      .app("Q.app")
      .file("x/f", "first")
      .symlink("L", "x")
      .file("L/f", "second")
      .file("twice", "one")
      .file("twicE", "two")
      .write(package);
  test::rename_raw(package, "twicE", "twice");
  auto record = run();
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(test::read_file(root / "game/x/f"), "second");
  EXPECT_EQ(record->files.at("x/f"), sha("second"));
  EXPECT_EQ(record->files.at("L/f"), sha("second"));
  EXPECT_EQ(record->files.at("twice"), sha("two"));
  EXPECT_EQ(record->files.at("Q.app/Contents/Info.plist"), sha(test::info_plist("Game")));
}

TEST_F(Unpack, MessagesAndTheResultGoToTheLog) {
  test::ScopedLog log(dir.path());
  ASSERT_TRUE(install(ZipBuilder().app("Q.app")));
  const std::string text = log.text();
  EXPECT_NE(text.find("] Unpacking...\n"), std::string::npos) << text;
  EXPECT_NE(text.find("] Checking files...\n"), std::string::npos) << text;
  EXPECT_NE(text.find("] installed 1.0 (2 files)\n"), std::string::npos) << text;
}

TEST_F(Unpack, PermissionsComeFromTheArchiveWithoutWriteForOthers) {
  const std::vector<std::pair<std::uint32_t, mode_t>> table{
      {0777, 0755}, {0755, 0755}, {0640, 0640},  {0600, 0600}, {0444, 0644},
      {0666, 0644}, {0000, 0600}, {04755, 0755}, {01777, 0755}};
  ZipBuilder zip;
  zip.app("Q.app");
  for (const auto& [mode, expected] : table) zip.file(fmt::format("m{:o}", mode), "x", mode);
  zip.file("no-mode", "x", std::nullopt);
  const mode_t old_mask = ::umask(022);
  auto record = install(zip);
  ::umask(old_mask);
  ASSERT_TRUE(record) << record.error();
  for (const auto& [mode, expected] : table)
    EXPECT_EQ(mode_of(root / "game" / fmt::format("m{:o}", mode)), expected) << std::oct << mode;
  EXPECT_EQ(mode_of(root / "game" / "no-mode"), 0644u);  // as created: 0666 less the umask
}

// ---- hostile and broken packages ----------------------------------------

struct BadPackage {
  const char* name;
  // Builds the package; may damage the written file.
  std::function<void(const fs::path& package, const fs::path& dir)> make;
  std::string message;  // exact, or a prefix when it ends with "..."
};

class UnpackRefuses : public Unpack, public ::testing::WithParamInterface<BadPackage> {};

TEST_P(UnpackRefuses, EndsWithItsMessageAndChangesNothingOutsideStaging) {
  install_previous();
  const auto before = outside_staging();
  GetParam().make(package, dir.path());
  const auto package_bytes = test::read_file(package);

  auto record = run();
  ASSERT_FALSE(record);
  std::string message = GetParam().message;
  if (message.ends_with("...")) {
    message.resize(message.size() - 3);
    EXPECT_TRUE(record.error().starts_with(message)) << record.error();
  } else {
    EXPECT_EQ(record.error(), message);
  }
  auto after = outside_staging();
  after["package.zip"] = before.at("package.zip");  // the package itself was replaced
  EXPECT_EQ(after, before);
  EXPECT_EQ(test::read_file(package), package_bytes);
  EXPECT_EQ(load_install_record(root / "game")->version, "0.9");
}

ZipBuilder game() {
  return ZipBuilder().app("Q.app");
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnpackRefuses,
    ::testing::Values(
        BadPackage{"ClimbingName", [](auto& p, auto&) { game().file("../evil.txt", "x").write(p); },
                   "Package has an unsafe path: ../evil.txt"},
        BadPackage{"ClimbingInside",
                   [](auto& p, auto&) { game().file("a/../../evil.txt", "x").write(p); },
                   "Package has an unsafe path: a/../../evil.txt"},
        BadPackage{"ClimbingBackslashes",
                   [](auto& p, auto&) { game().file("..\\evil.txt", "x").write(p); },
                   "Package has an unsafe path: ..\\evil.txt"},
        BadPackage{
            "AbsoluteName",
            [](auto& p, auto& d) { game().file((d / "abs-evil.txt").string(), "x").write(p); },
            "Package has an unsafe path: /..."},
        BadPackage{"DrivePrefix", [](auto& p, auto&) { game().file("C:\\evil.txt", "x").write(p); },
                   "Package has an unsafe path: C:\\evil.txt"},
        BadPackage{"NulInName",
                   [](auto& p, auto&) {
                     game().file("evilXsh.txt", "x").write(p);
                     test::rename_raw(p, "evilXsh.txt", std::string("evil\0sh.txt", 11));
                   },
                   "Package has an unsafe path: evil sh.txt"},
        BadPackage{"LinkClimbsOut",
                   [](auto& p, auto&) { game().symlink("Q.app/out", "../../../x").write(p); },
                   "Package has an unsafe link: Q.app/out"},
        BadPackage{"LinkAbsolute",
                   [](auto& p, auto&) { game().symlink("Q.app/etc", "/etc").write(p); },
                   "Package has an unsafe link: Q.app/etc"},
        BadPackage{"WriteThroughChainedLinks",
                   [](auto& p, auto&) {
                     // d/l leads to the staging folder itself; d/l/up, checked by
                     // text from d/l, seems to stay inside but lies at the top.
                     game()
                         .symlink("d/l", "..")
                         .symlink("d/l/up", "..")
                         .file("d/l/up/evil.txt", "x")
                         .write(p);
                   },
                   "Package has an unsafe path: d/l/up/evil.txt"},
        BadPackage{
            "LinkOutThroughAnotherLink",
            [](auto& p, auto&) { game().symlink("here", ".").symlink("out", "here/..").write(p); },
            "Package has an unsafe link: out"},
        BadPackage{"LinkMadeToLeadOutLater",
                   [](auto& p, auto&) { game().symlink("out", "x/..").symlink("x", ".").write(p); },
                   "Package has an unsafe link: out"},
        BadPackage{"FileOverALink",
                   [](auto& p, auto&) {
                     game().symlink("f", "Q.app/Contents/Info.plist").file("g", "x").write(p);
                     test::rename_raw(p, "g", "f");
                   },
                   "Can't write ..."},
        BadPackage{"FileInPlaceOfAFolder",
                   [](auto& p, auto&) { game().file("a", "file").file("a/b", "x").write(p); },
                   "Not a directory"},
        BadPackage{"FolderOverAFile",
                   [](auto& p, auto&) { game().file("a", "file").folder("a/").write(p); },
                   "Not a directory"},
        BadPackage{"CorruptCrc",
                   [](auto& p, auto&) {
                     game()
                         .file("data.bin", "some stored bytes", 0644, ZipBuilder::Method::Store)
                         .write(p);
                     test::corrupt_crc(p, "data.bin");
                   },
                   "Unpacking data.bin failed: CRC error"},
        BadPackage{"CorruptDeflate",
                   [](auto& p, auto&) {
                     game().file("data.bin", std::string(5000, 'z') + "tail").write(p);
                     test::corrupt_data(p, "data.bin");
                   },
                   "Unpacking data.bin failed: ..."},
        BadPackage{"UnknownCompression",
                   [](auto& p, auto&) {
                     game().file("data.bin", "x").write(p);
                     test::set_method(p, "data.bin", 77);
                   },
                   "Corrupt package: Compression method not supported"},
        BadPackage{"Truncated",
                   [](auto& p, auto&) {
                     game().file("data.bin", "some bytes").write(p);
                     test::truncate_to(p, fs::file_size(p) - 30);
                   },
                   "The package isn't a valid zip: Not a zip archive"},
        BadPackage{"NotAZip", [](auto& p, auto&) { test::write_file(p, "plain text, no archive"); },
                   "The package isn't a valid zip: Not a zip archive"},
        BadPackage{
            "NoGame",
            [](auto& p, auto&) { ZipBuilder().folder("Q/").file("Q/readme.txt", "x").write(p); },
            "The downloaded package doesn't contain the game. The release is broken."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what a package may hold ---------------------------------------------

// The package of these cases: the bundle's two files, a folder and a file
// whose path is 40 bytes long, installed under limits lowered around it.
const std::string LONG_PATH = "Q.app/Contents/Resources/" + std::string(15, 'r');

void four_entries(const fs::path& package) {
  game().folder("Q.app/Contents/Resources/").file(LONG_PATH, "x").write(package);
}

struct LimitCase {
  const char* name;
  PackageLimits limits;
  std::function<void(const fs::path& package)> make;
  std::string error;  // "" for an install
};

const LimitCase LIMIT_CASES[] = {
    {"AsManyEntriesAsAllowed", {4, 1024}, four_entries, ""},
    {"MoreEntriesThanAllowed", {3, 1024}, four_entries,
     "Package has 4 entries, more than the 3 any release of the game may have; it was not "
     "unpacked."},
    // Counted from the end record, before the zip reader reads (here: would
    // fail to read) the list itself.
    {"EndRecordDeclaresMoreThanAllowed", {4, 1024},
     [](const fs::path& p) {
       four_entries(p);
       test::declare_entries(p, 5);
     },
     "Package has 5 entries, more than the 4 any release of the game may have; it was not "
     "unpacked."},
    // A count written modulo 65,536 is no count at all: the zip reader reads
    // past it, so the headers themselves are counted.
    {"WrappedCountPastTheCeiling", {1000, 1024},
     [](const fs::path& p) { test::write_wrapped(p, 65'537); },
     "Package has 65537 entries, more than the 1000 any release of the game may have; it was not "
     "unpacked."},
    // The zip reader loads every entry before a broken header, then fails.
    {"WrappedCountWithABrokenHeaderPastTheCeiling", {1000, 1024},
     [](const fs::path& p) {
       test::write_wrapped(p, 65'537);
       test::break_central_header(p, 40'000);
     },
     "Package has 40000 entries, more than the 1000 any release of the game may have; it was not "
     "unpacked."},
    // The zip reader still finds an end record 65,558 bytes from the end of
    // the file (a longest comment and one byte more).
    {"WrappedCountWithItsEndRecordFarBack", {1000, 1024},
     [](const fs::path& p) {
       test::write_wrapped(p, 65'537);
       std::ofstream(p, std::ios::binary | std::ios::app) << std::string(0xFFFF + 1, 'x');
     },
     "Package has 65537 entries, more than the 1000 any release of the game may have; it was not "
     "unpacked."},
    {"PathAsLongAsAllowed", {4, 40}, four_entries, ""},
    {"PathLongerThanAllowed", {4, 39}, four_entries,
     "Package has a path longer than 39 bytes: " + LONG_PATH},
};

class UnpackLimits : public Unpack, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(UnpackLimits, PackagesPastTheLimitsAreRefusedAndOthersReadBack) {
  const LimitCase& c = GetParam();
  install_previous();
  c.make(package);
  events.clear();
  auto record =
      unpack_and_install(root, package, "1.0", "macos-universal", DIGEST, context, c.limits);
  if (c.error.empty()) {
    ASSERT_TRUE(record) << record.error();
    EXPECT_TRUE(record->files.contains(LONG_PATH));
    EXPECT_EQ(load_install_record(root / "game", c.limits), record) << "reads back as written";
    return;
  }
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error(), c.error);
  EXPECT_EQ(load_install_record(root / "game")->version, "0.9");
  EXPECT_FALSE(fs::exists(root / "game.staging"));
  if (c.error.find("entries") != std::string::npos) {
    EXPECT_EQ(events, (std::vector<Progress>{Progress{Progress::Message{"Unpacking..."}}}))
        << "refused before any entry is unpacked";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UnpackLimits, ::testing::ValuesIn(LIMIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// With the limits every install uses: a package whose end record declares
// more entries than any release may have is refused before its list is
// loaded.
TEST_F(Unpack, TheCeilingOfEveryInstallIsReadFromTheEndRecord) {
  four_entries(package);
  test::declare_entries(package, 100'001);
  auto record = run();
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error(),
            "Package has 100001 entries, more than the 100000 any release of the game may have; it "
            "was not unpacked.");
}

TEST_F(Unpack, MissingPackageGivesTheSystemText) {
  auto record = run();
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error(), "No such file or directory");
}

TEST_F(Unpack, CancelStopsBetweenEntriesAndBetweenFiles) {
  install_previous();
  game().file("a", "1").file("b", "2").write(package);

  context.cancel->store(true);
  EXPECT_EQ(run(), std::unexpected(std::string("Cancelled.")));

  // Cancelled by the time the files are hashed.
  context.cancel->store(false);
  context.progress = [this](const Progress& p) {
    if (p == Progress{Progress::Message{"Checking files..."}}) context.cancel->store(true);
  };
  EXPECT_EQ(run(), std::unexpected(std::string("Cancelled.")));
  EXPECT_EQ(load_install_record(root / "game")->version, "0.9");
}

}  // namespace
}  // namespace quell
