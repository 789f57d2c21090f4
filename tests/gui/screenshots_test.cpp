// Screenshots: when the window counts as settled, un-premultiplying the
// captured frame, and writing it as PNG only.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <filesystem>

#include "launcher/gui/screenshots.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell::gui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Checks the parts of a screenshot separately and without a window: the rule for when to capture,
// the return from premultiplied to straight colours, and the PNG writer. The capture rule is a
// table with cases on both sides of its limits. The writer's tests work in temporary folders and
// decode what was written, so they compare pixels and not the bytes of the file. A refused picture
// must also leave its folder empty.
struct DueCase {
  const char* name;
  bool check_done;
  bool loading;
  std::uint32_t frames;
  ShotClock::duration since;
  bool due;
};

class CaptureRule : public ::testing::TestWithParam<DueCase> {};

TEST_P(CaptureRule, Holds) {
  const DueCase& c = GetParam();
  EXPECT_EQ(capture_due(c.check_done, c.loading, c.frames, c.since), c.due);
}

// The limits are exclusive: 13 frames and 1501 ms are enough, while 12 frames or exactly 1500 ms
// are not. Beyond twelve seconds the other conditions no longer count, so 12001 ms captures even
// with the check unfinished, pictures loading and no frame drawn.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureRule,
    ::testing::Values(DueCase{"settled", true, false, 13, 1501ms, true},
                      DueCase{"twelve_frames", true, false, 12, 5s, false},
                      DueCase{"exactly_one_and_a_half_seconds", true, false, 40, 1500ms, false},
                      DueCase{"check_running", false, false, 40, 5s, false},
                      DueCase{"pictures_loading", true, true, 40, 5s, false},
                      DueCase{"exactly_twelve_seconds", false, true, 0, 12s, false},
                      DueCase{"gave_up_waiting", false, true, 0, 12001ms, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Each colour becomes colour * 255 / alpha, rounded, and alpha itself stays. At alpha 128 a 32
// gives 63.75 and so 64; at alpha 100 a 200 would give 510 and is held at 255. Alpha 0 has to be
// left out of the division.
TEST(UnpremultiplyTest, RestoresStraightColours) {
  std::vector<std::uint8_t> px = {
      10,  20,  30, 0,    // transparent: unchanged
      10,  20,  30, 255,  // opaque: unchanged
      64,  32,  0,  128,  // half: doubled, rounded (64*255/128 = 127.5 -> 128)
      200, 100, 50, 100,  // beyond the alpha (not a valid premultiplied pixel): capped at 255
      1,   1,   1,  3,    // 85
  };
  unpremultiply(px);
  const std::vector<std::uint8_t> want = {10, 20,  30,  0,   10,  20,  30, 255, 128, 64,
                                          0,  128, 255, 255, 128, 100, 85, 85,  85,  3};
  EXPECT_EQ(px, want);
}

// Reads a PNG back with the picture codec.
std::vector<std::uint8_t> read_png(const fs::path& path, int& w, int& h) {
  int n = 0;
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  // An unreadable file gives an empty vector, so the caller's comparison fails with a plain
  // message.
  if (!data) return {};
  std::vector<std::uint8_t> out(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return out;
}

TEST(WritePngTest, WritesPngWhateverTheExtensionsCase) {
  quell::test::TempDir dir;
  // Six pixels of four bytes for a 3 by 2 picture. Some are partly or fully transparent but still
  // have colour, such as 0, 0, 255, 0, so a writer that blanked or scaled them by alpha would be
  // caught.
  const std::vector<std::uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                        9,   9, 9, 9,   1, 2,   3, 4,   5, 6, 7,   8};
  for (const char* name : {"a.png", "b.PNG", "c.Png"}) {
    const fs::path path = dir / name;
    auto written = write_png_file(path.string(), px, 3, 2);
    ASSERT_TRUE(written) << written.error();
    int w = 0, h = 0;
    EXPECT_EQ(read_png(path, w, h), px) << name;
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
  }
  // Nothing but the three pictures: no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(WritePngTest, ReplacesAnExistingFileWhole) {
  quell::test::TempDir dir;
  const fs::path path = dir / "shot.png";
  // The old content is no PNG and far longer than the new picture, so decoding works only if the
  // file's beginning was really replaced.
  quell::test::write_file(path, std::string(100'000, 'x'));
  const std::vector<std::uint8_t> px(4 * 4 * 4, 200);
  ASSERT_TRUE(write_png_file(path.string(), px, 4, 4));
  int w = 0, h = 0;
  EXPECT_EQ(read_png(path, w, h), px);
}

// message_part may stand anywhere in the error, which leaves the rest of the wording free to
// change.
struct RefusedCase {
  const char* name;
  std::string file;
  std::string message_part;
};

class WritePngRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(WritePngRefused, FailsWithAMessageAndWritesNothing) {
  const RefusedCase& c = GetParam();
  quell::test::TempDir dir;
  const fs::path path = dir / c.file;
  // 16 bytes are exactly 2 * 2 * 4, so the pixels are valid and the path alone can be the cause of
  // the refusal.
  const std::vector<std::uint8_t> px(16, 255);
  auto written = write_png_file(path.string(), px, 2, 2);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find(c.message_part), std::string::npos) << written.error();
  // For the missing folder this also shows that the writer doesn't create parent folders.
  EXPECT_TRUE(fs::is_empty(dir.path())) << "left a file behind";
}

INSTANTIATE_TEST_SUITE_P(Table, WritePngRefused,
                         ::testing::Values(RefusedCase{"jpeg", "out.jpg", "JPEG"},
                                           RefusedCase{"jpeg_long", "out.JPEG", "JPEG"},
                                           RefusedCase{"bitmap", "out.bmp", "unsupported"},
                                           RefusedCase{"no_extension", "out", "no file extension"},
                                           RefusedCase{"missing_folder", "nowhere/out.png",
                                                       "No such file or directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

// 12 bytes make three pixels where 2 by 2 needs four. The second call agrees with itself, no bytes
// for 0 by 0, and is still refused, so an empty picture needs a check of its own.
TEST(WritePngTest, RefusesAFrameWhoseSizeDoesNotMatchItsPixels) {
  quell::test::TempDir dir;
  const std::vector<std::uint8_t> px(12, 255);
  EXPECT_FALSE(write_png_file((dir / "x.png").string(), px, 2, 2));
  EXPECT_FALSE(write_png_file((dir / "x.png").string(), {}, 0, 0));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace quell::gui::test
