/*
 * Checks the record kept in an install folder, from text to file and back, along with digest and
 * path helpers. A record becomes JSON text in a fixed layout, that same text lands in
 * .quell-install.json, and reading it has to give an equal record. The reader also gets text the
 * writer wouldn't make, such as other key orders, an array form, repeated keys and broken JSON.
 * Writer and reader are then held to the same limits. The path tables at the end set two
 * treatments side by side: one drops surplus ".." steps, the other refuses them.
 */
#include "launcher/install/install_record.hpp"

#include <gtest/gtest.h>

#include "launcher/install/digest.hpp"
#include "launcher/install/package_paths.hpp"
#include "tarn_shared/text.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell {
namespace {

using test::TempDir;

// Both are 64 characters long, the length of a SHA-256 digest in hex. They differ so that a digest
// filed under the wrong path shows up in a comparison.
const std::string A = std::string(64, 'a');
const std::string B = std::string(64, 'b');

// The comparison is byte for byte, so a change of indentation, key order or spacing fails here,
// and so does a line break after the last brace.
TEST(InstallRecordText, EmptyFileMapSitsOnTheFilesLine) {
  const InstallRecord record{"1.2", "macos-universal", A, {}};
  EXPECT_EQ(install_record_text(record),
            "{\n"
            "  \"version\": \"1.2\",\n"
            "  \"platform\": \"macos-universal\",\n"
            "  \"archive_sha256\": \"" +
                A +
                "\",\n"
                "  \"files\": {}\n"
                "}");
}

TEST(InstallRecordText, FilesAreSortedOnePerLineAndEscaped) {
  // Q.app is given first and the "A é" path second, but the text lists them the other way round,
  // as A sorts before Q. The quotes in the version and the backslash in the path each gain a
  // backslash, é stays as it is, and the last entry has no comma.
  const InstallRecord record{
      "2.0 \"beta\"", "macos-universal", A, {{"Q.app/Contents/MacOS/Q", B}, {"A é\\b.txt", A}}};
  const std::string text = install_record_text(record);
  EXPECT_EQ(text,
            "{\n"
            "  \"version\": \"2.0 \\\"beta\\\"\",\n"
            "  \"platform\": \"macos-universal\",\n"
            "  \"archive_sha256\": \"" +
                A +
                "\",\n"
                "  \"files\": {\n"
                "    \"A é\\\\b.txt\": \"" +
                A +
                "\",\n"
                "    \"Q.app/Contents/MacOS/Q\": \"" +
                B +
                "\"\n"
                "  }\n"
                "}");
  // Reading has to undo the escapes, or the version and the path with the backslash would no
  // longer equal the record's.
  EXPECT_EQ(read_install_record(text), record);
}

struct RecordCase {
  const char* name;
  std::string text;
  std::optional<InstallRecord> expected;  // none: unreadable
};

class InstallRecordRead : public ::testing::TestWithParam<RecordCase> {};

TEST_P(InstallRecordRead, ReadsTheObjectAndArrayForms) {
  const auto& c = GetParam();
  auto record = read_install_record(c.text);
  // Asks whether a record is expected at all, not whether it holds anything: EmptyArray expects a
  // record with every field at its default, which is different from none.
  if (c.expected) {
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(*record, *c.expected);
  } else {
    EXPECT_FALSE(record) << c.text;
  }
}

// The array form goes by position: version, platform, archive digest, files. Missing elements at
// the end keep their defaults, and a fifth is refused. A known key given twice is refused even
// when both values agree, as in VersionTwice, while a path repeated inside "files" takes its last
// digest. An unknown key may hold anything, yet its value still counts towards the nesting:
// NestedTooDeep opens 128 arrays inside the outer object, 129 levels in all, and is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, InstallRecordRead,
    ::testing::Values(
        RecordCase{"OtherKeyOrderAndUnknownKey",
                   R"({"files": {"a": "x"}, "extra": [1, {}], "platform": "p", "version": "1"})",
                   InstallRecord{"1", "p", "", {{"a", "x"}}}},
        RecordCase{"OnlyVersion", R"( {"version": "1.2"} )", InstallRecord{"1.2", "", "", {}}},
        RecordCase{"FullArray", R"(["1", "p", "abc", {"f": "d"}])",
                   InstallRecord{"1", "p", "abc", {{"f", "d"}}}},
        RecordCase{"ShortArray", R"(["1"])", InstallRecord{"1", "", "", {}}},
        RecordCase{"EmptyArray", "[]", InstallRecord{}},
        RecordCase{"FiveElements", R"(["1", "p", "abc", {}, "x"])", std::nullopt},
        RecordCase{"FilesTwice", R"({"files": {}, "version": "1", "files": {}})", std::nullopt},
        RecordCase{"VersionTwice", R"({"version": "1", "version": "1"})", std::nullopt},
        RecordCase{"TextAfterBrace", R"({"version": "1"} x)", std::nullopt},
        RecordCase{"WrongType", R"({"version": 1})", std::nullopt},
        RecordCase{"DigestNotText", R"({"files": {"a": 1}})", std::nullopt},
        RecordCase{"NotJson", "{", std::nullopt}, RecordCase{"Empty", "", std::nullopt},
        // Unknown keys are passed over whatever they hold.
        RecordCase{"UnknownKeyHoldsAnything",
                   R"({"x": {"files": 1, "files": [[], {"a": null}]}, "version": "1", "y": [{}]})",
                   InstallRecord{"1", "", "", {}}},
        RecordCase{"PathTwiceLastWins", R"({"files": {"a": "x", "a": "y"}})",
                   InstallRecord{"", "", "", {{"a", "y"}}}},
        RecordCase{"FilesNotAMap", R"({"files": [["a", "x"]]})", std::nullopt},
        RecordCase{"DigestNotAString", R"({"files": {"a": {"sha": "x"}}})", std::nullopt},
        RecordCase{"VersionNotAString", R"({"version": ["1"]})", std::nullopt},
        RecordCase{"ArrayFilesNotAMap", R"(["1", "p", "abc", "files"])", std::nullopt},
        RecordCase{"TopLevelText", R"("1")", std::nullopt},
        RecordCase{"ByteOrderMark", "\xEF\xBB\xBF{}", std::nullopt},
        RecordCase{"NestedTooDeep",
                   R"({"x": )" + std::string(128, '[') + std::string(128, ']') + "}",
                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstallRecordFile, WrittenFileReadsBackAndBadFilesGiveNone) {
  TempDir dir;
  const InstallRecord record{"1", "p", A, {{"x", B}}};
  ASSERT_TRUE(write_install_record(dir.path(), record));
  EXPECT_EQ(test::read_file(dir / ".quell-install.json"), install_record_text(record));
  EXPECT_EQ(load_install_record(dir.path()), record);

  // Well-formed JSON, refused for its repeated key. Loading gives the same empty result for this
  // as for a missing folder, so a caller can't tell the two apart.
  test::write_file(dir / ".quell-install.json", R"({"version": "1", "version": "2"})");
  EXPECT_EQ(load_install_record(dir.path()), std::nullopt);
  EXPECT_EQ(load_install_record(dir / "missing"), std::nullopt);
  // Writing doesn't create the folder; one that isn't there makes it fail.
  EXPECT_FALSE(write_install_record(dir / "missing", record));
}

// The largest record the writer may write for a package within `limits`:
// every path at the longest, made of bytes that take six each once
// escaped. It reads back; one more file, or a record past the size limit,
// is refused by the writer with a full sentence and leaves no file.
TEST(InstallRecordLimits, WhatTheWriterWritesTheReaderReads) {
  TempDir dir;
  const PackageLimits limits{3, 20};
  InstallRecord record{"1", "p", A, {}};
  // Nineteen control bytes and one letter make a path of exactly 20 bytes, and the letter keeps
  // the three keys apart. Escaped, each path takes 19 * 6 + 1 = 115 bytes.
  for (char last : {'a', 'b', 'c'}) record.files[std::string(19, '\x01') + last] = B;
  ASSERT_TRUE(write_install_record(dir.path(), record, limits));
  EXPECT_LE(std::filesystem::file_size(dir / ".quell-install.json"), install_record_limit(limits));
  EXPECT_EQ(load_install_record(dir.path(), limits), record);

  // A file the writer would never write: more files than the limits allow.
  record.files["d"] = B;
  // The text function takes no limits, so it can produce the four-file record that the writer
  // refuses further down.
  test::write_file(dir / ".quell-install.json", install_record_text(record));
  EXPECT_EQ(load_install_record(dir.path(), limits), std::nullopt);
  EXPECT_EQ(load_install_record(dir.path()), record) << "within the limits of every install";

  // Needed for the check after the refused write: a file left from the step above would look like
  // one the writer had left behind.
  std::filesystem::remove(dir / ".quell-install.json");
  EXPECT_EQ(write_install_record(dir.path(), record, limits),
            std::unexpected(std::string("The install record would list 4 files, more than the 3 "
                                        "the launcher reads back; it was not written.")));
  EXPECT_FALSE(std::filesystem::exists(dir / ".quell-install.json"));

  // Back to three files, so the count is in order and the refusal has to come from the size:
  // 2,097,152 version bytes at six each make 12,582,912, well past 8.4 MB.
  record.files.erase("d");
  record.version = std::string(2 << 20, '\x01');  // 12 MiB once escaped
  const auto written = write_install_record(dir.path(), record, limits);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(),
            "The install record would be larger than the 8.4 MB the launcher reads back; it was "
            "not written.");
  EXPECT_FALSE(std::filesystem::exists(dir / ".quell-install.json"));
}

TEST(Sha256File, KnownDigestsAndProgressEndsWithTheTotal) {
  TempDir dir;
  test::write_file(dir / "empty", "");
  test::write_file(dir / "abc", "abc");
  // 3,145,733 bytes, an odd number, so reading in blocks of any even size ends on a partial block,
  // which the last report must include.
  const std::string big(3 * 1024 * 1024 + 5, 'q');
  test::write_file(dir / "big", big);

  EXPECT_EQ(sha256_file(dir / "empty"),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_file(dir / "abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  std::vector<std::uint64_t> reports;
  // The callback gets running totals, not the size of each block: the last value has to equal the
  // file's size, and no value may be lower than the one before.
  ASSERT_TRUE(sha256_file(dir / "big", [&](std::uint64_t n) { reports.push_back(n); }));
  // Has to come before back(), which is undefined on an empty vector.
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), big.size());
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));

  auto missing = sha256_file(dir / "nothing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
  EXPECT_FALSE(sha256_file(dir.path()));  // a folder cannot be read
}

TEST(SameDigest, IgnoresAsciiCaseAndNeedsEqualLength) {
  EXPECT_TRUE(same_digest("ABCdef01", "abcDEF01"));
  EXPECT_FALSE(same_digest("abc", "abcd"));
  EXPECT_FALSE(same_digest("abc", "abd"));
  // Only A to Z are changed. É lies outside ASCII and keeps its bytes.
  EXPECT_EQ(tarn_shared::ascii_lower("AbC-É"), "abc-É");
}

struct NormalizeCase {
  const char* in;
  const char* out;
};

class NormalizePath : public ::testing::TestWithParam<NormalizeCase> {};

// None of these paths has to exist, as links and folders on disk play no part. Paths compare
// element by element, and a trailing slash counts as an extra empty element, so "r/s/" must really
// lose its slash to equal "r/s".
TEST_P(NormalizePath, ResolvesByTextAlone) {
  EXPECT_EQ(normalize_path(GetParam().in), std::filesystem::path(GetParam().out)) << GetParam().in;
}

// In "a/./b/../c" the dot is dropped and ".." cancels b, which leaves "a/c". A ".." with nothing
// left to cancel is dropped too, so "../a" becomes "a" and "/r/s/../../.." stops at "/".
INSTANTIATE_TEST_SUITE_P(Table, NormalizePath,
                         ::testing::Values(NormalizeCase{"a/./b/../c", "a/c"},
                                           NormalizeCase{"../a", "a"}, NormalizeCase{"/../a", "/a"},
                                           NormalizeCase{"/r/s/../../..", "/"},
                                           NormalizeCase{"r/s/", "r/s"}, NormalizeCase{"", ""}));

// The name is a std::string rather than a C string so that a case can hold a NUL byte; the case
// that does passes its length, 3, or the text would end after "a".
struct EntryNameCase {
  std::string name;
  std::optional<std::string> relative;  // none: refused
};

class ConfinedPath : public ::testing::TestWithParam<EntryNameCase> {};

TEST_P(ConfinedPath, RefusesNamesThatLeaveTheTop) {
  EXPECT_EQ(confined_path(GetParam().name), GetParam().relative) << GetParam().name;
}

// Backslashes separate like slashes and come out as slashes. A ".." is fine while it stays below
// the top: "a/b/../../c" goes down two, up two and gives "c", but "a/../../x" climbs one too far
// and is refused, not trimmed as normalize_path would do. A drive prefix counts only as a letter
// at the very start, so "c:x" is refused while "1:x" and "dir/C:x" pass.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfinedPath,
    ::testing::Values(
        // refused
        EntryNameCase{"../x", std::nullopt}, EntryNameCase{"a/../../x", std::nullopt},
        EntryNameCase{"..\\x", std::nullopt}, EntryNameCase{"a\\..\\..\\x", std::nullopt},
        EntryNameCase{"/etc/passwd", std::nullopt}, EntryNameCase{"\\x", std::nullopt},
        EntryNameCase{"//server/share/x", std::nullopt}, EntryNameCase{"C:\\x", std::nullopt},
        EntryNameCase{"c:x", std::nullopt}, EntryNameCase{"..", std::nullopt},
        EntryNameCase{std::string("a\0b", 3), std::nullopt},
        // accepted
        EntryNameCase{"a/b.txt", "a/b.txt"}, EntryNameCase{"a/../b.txt", "b.txt"},
        EntryNameCase{"a\\b.txt", "a/b.txt"}, EntryNameCase{"./a//b/", "a/b"},
        EntryNameCase{"a/b/../../c", "c"}, EntryNameCase{"a..b/..c", "a..b/..c"},
        EntryNameCase{"1:x", "1:x"}, EntryNameCase{"dir/C:x", "dir/C:x"}));

}  // namespace
}  // namespace quell
