#include "launcher/gui/work/images.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "launcher/gui/work/mipmaps.hpp"
#include "tests/support/counting_repainter.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/pictures.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell::gui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HttpServer;
using test::Reply;

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

Reply picture_reply(std::string body, int status = 200) {
  Reply reply;
  reply.status = status;
  reply.content_type = "image/png";
  reply.body = std::move(body);
  return reply;
}

TEST(BuiltinPictureName, AcceptsThePrefixAndOneSuffixOnly) {
  struct Case {
    std::string key;
    std::optional<std::string_view> name;
  };
  const std::vector<Case> cases = {
      {"hero", "hero"},
      {"bundled:hero", "hero"},
      {"hero.jpg", "hero"},
      {"hero.png", "hero"},
      {"bundled:news_pets.jpg", "news_pets"},
      {"Hero", std::nullopt},
      {"hero.jpeg", std::nullopt},
      {"hero.jpg.jpg", std::nullopt},
      {"bundled:bundled:hero", std::nullopt},
      {"hero.jpg?x", std::nullopt},
      {"pictures/hero.jpg", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(builtin_picture_name(c.key), c.name) << c.key;
}

TEST(BuiltinPictures, EveryOneDecodesAtItsListedSize) {
  const std::vector<std::tuple<std::string_view, int, int>> sizes = {
      {"hero", 1600, 702},        {"account", 1200, 507},    {"worlds", 1200, 508},
      {"news_opening", 960, 540}, {"news_bounty", 960, 540}, {"news_pets", 960, 540},
      {"news_skills", 960, 540},  {"news_bikes", 960, 540},  {"news_members", 960, 540},
  };
  ASSERT_EQ(builtin_picture_names().size(), sizes.size());
  for (const auto& [name, width, height] : sizes) {
    const auto picture = decode_picture(builtin_picture_bytes(name));
    ASSERT_TRUE(picture) << name << ": " << picture.error();
    EXPECT_EQ(picture->width, width) << name;
    EXPECT_EQ(picture->height, height) << name;
    EXPECT_EQ(picture->rgba.size(), std::size_t(width) * height * 4) << name;
  }
}

TEST(FittedSize, ScalesOnlyPicturesOverTheLimitKeepingTheAspect) {
  struct Case {
    int width, height;
    PictureSize fitted;
  };
  const std::vector<Case> cases = {
      {4000, 1000, {1920, 480}}, {1920, 1920, {1920, 1920}}, {1000, 5000, {384, 1920}},
      {10000, 1, {1920, 1}},     {800, 600, {800, 600}},     {3000, 2001, {1920, 1281}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fitted_size(c.width, c.height), c.fitted) << c.width << "x" << c.height;
}

TEST(DecodePicture, ScalesALargePngWithItsColours) {
  const auto picture = decode_picture(bytes_of(test::png_picture(2400, 600, 0x20a0e0ffu)));
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(picture->width, 1920);
  EXPECT_EQ(picture->height, 480);
  // A flat colour stays that colour through the filter.
  const std::size_t middle = (std::size_t(240) * 1920 + 960) * 4;
  EXPECT_EQ(picture->rgba[middle + 0], 0x20);
  EXPECT_EQ(picture->rgba[middle + 1], 0xa0);
  EXPECT_EQ(picture->rgba[middle + 2], 0xe0);
  EXPECT_EQ(picture->rgba[middle + 3], 0xff);
}

TEST(DecodePicture, ReadsJpegAsOpaqueRgba) {
  const auto picture = decode_picture(bytes_of(test::jpeg_picture(30, 20)));
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(picture->width, 30);
  EXPECT_EQ(picture->height, 20);
  EXPECT_EQ(picture->rgba[3], 0xff);
}

TEST(DecodePicture, RefusesWhatIsNotAUsablePicture) {
  const std::string png = test::png_picture(64, 64);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"text", "<html>not found</html>"},
      {"GIF", "GIF89a\x01\x00\x01\x00\x00\x00\x00;"},
      {"truncated PNG", png.substr(0, png.size() / 2)},
      {"bomb header", test::png_header_only(8000, 8000)},
      {"zero width", test::png_header_only(0, 10)},
  };
  for (const auto& [what, bytes] : cases) EXPECT_FALSE(decode_picture(bytes_of(bytes))) << what;
  EXPECT_EQ(decode_picture(bytes_of(test::png_header_only(8000, 8000))).error(),
            "picture too large: 8000x8000");
}

struct BudgetCase {
  const char* name;
  std::function<std::string()> bytes;  // made by the test that uses them
  bool too_large;                      // refused before decoding; else decoded or broken
};

// What decoding may take is read from the header (16-bit samples,
// interlacing and progressive JPEG included) and, for a PNG, from its image
// data as it inflates, before the decoder allocates anything. The 7000 x
// 7000 16-bit PNG compresses to some 300 KB and would take 690 MB; the
// picture of one pixel carries 300 MiB of data. Headers alone decode no
// further than the check, which is what the cases near the limit of a
// 256 MiB budget show.
TEST(DecodePicture, RefusesFromTheHeaderWhatWouldTakeTooMuchToDecode) {
  DecodeBudget budget(256ull << 20, 2, std::chrono::seconds(30));
  using test::PngHeader;
  const auto header = [](PngHeader h) { return [h] { return test::png_header_only(h); }; };
  const auto zeros = [](PngHeader h, std::uint64_t inflated) {
    return [h, inflated] { return test::png_of_zeros(h, inflated); };
  };
  const PngHeader huge16{7000, 7000, 16, 2, false};
  const PngHeader small16{300, 200, 16, 6, false};
  const PngHeader pixel{1, 1, 8, 6, false};
  const std::vector<BudgetCase> cases = {
      {"16-bit RGB 7000x7000", zeros(huge16, test::png_data_size(huge16)), true},
      {"16-bit RGBA 5000x5000 header", header({5000, 5000, 16, 6, false}), true},
      {"8-bit RGBA 5000x5000 header", header({5000, 5000, 8, 6, false}), false},
      {"interlaced 8-bit RGBA 5300x5300 header", header({5300, 5300, 8, 6, true}), true},
      {"8-bit RGBA 5300x5300 header", header({5300, 5300, 8, 6, false}), false},
      {"progressive JPEG 6000x6000 header", [] { return test::jpeg_header_only(6000, 6000, true); },
       true},
      {"baseline JPEG 6000x6000 header", [] { return test::jpeg_header_only(6000, 6000, false); },
       false},
      {"1x1 with 300 MiB of data", zeros(pixel, 300ull << 20), true},
      {"1x1 with 1 MiB of data", zeros(pixel, 1ull << 20), false},
      {"16-bit RGBA 300x200", zeros(small16, test::png_data_size(small16)), false},
  };
  for (const BudgetCase& c : cases) {
    const std::string bytes = c.bytes();
    const auto picture = decode_picture(bytes_of(bytes), budget);
    const std::string error = picture ? "" : picture.error();
    EXPECT_EQ(error.starts_with("picture too large: "), c.too_large) << c.name << ": " << error;
  }
  // The small 16-bit picture and the pixel with extra data still decode.
  const auto small =
      decode_picture(bytes_of(test::png_of_zeros(small16, test::png_data_size(small16))), budget);
  ASSERT_TRUE(small) << small.error();
  EXPECT_EQ(small->width, 300);
  EXPECT_EQ(small->height, 200);
  EXPECT_EQ(small->rgba[3], 0);  // transparent black, narrowed to 8 bits
  EXPECT_TRUE(decode_picture(bytes_of(test::png_of_zeros(pixel, 1ull << 20)), budget));
}

// The launcher's own budget takes ordinary big pictures: an 8K UHD RGBA
// PNG, progressive JPEGs of 8K and of 24 megapixels with every component at
// full resolution. Pictures that take far more still don't. The headers
// alone decode no further than the check.
TEST(DecodePicture, TheBudgetTakesOrdinaryBigPictures) {
  struct Case {
    const char* name;
    std::string bytes;
    bool too_large;
  };
  const std::vector<Case> cases = {
      {"8K RGBA PNG", test::png_header_only({7680, 4320, 8, 6, false}), false},
      {"8K progressive JPEG", test::jpeg_header_only(7680, 4320, true), false},
      {"24 MP progressive JPEG", test::jpeg_header_only(6000, 4000, true), false},
      {"8K 16-bit RGBA PNG", test::png_header_only({7680, 4320, 16, 6, false}), true},
      {"8K progressive CMYK JPEG", test::jpeg_header_only(7680, 4320, true, 4), true},
  };
  for (const Case& c : cases) {
    const auto picture = decode_picture(bytes_of(c.bytes));
    const std::string error = picture ? "" : picture.error();
    EXPECT_EQ(error.starts_with("picture too large: "), c.too_large) << c.name << ": " << error;
  }
  const test::PngHeader uhd{7680, 4320, 8, 6, false};
  const auto picture = decode_picture(bytes_of(test::png_of_zeros(uhd, test::png_data_size(uhd))));
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(picture->width, 1920);
  EXPECT_EQ(picture->height, 1080);
}

// Polls `done` for up to ten seconds.
bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A reservation of the budget on a thread of its own, held until released.
class Reservation {
 public:
  Reservation(DecodeBudget& budget, std::uint64_t bytes)
      : thread_([this, &budget, bytes] {
          auto lease = budget.reserve(bytes);
          granted_ = lease.has_value();
          while (!release_) std::this_thread::sleep_for(1ms);
        }) {}
  ~Reservation() {
    release_ = true;
    thread_.join();
  }
  bool granted() const { return granted_; }
  void release() { release_ = true; }

 private:
  std::atomic<bool> granted_{false}, release_{false};
  std::thread thread_;
};

constexpr std::uint64_t kMiB = 1 << 20;

// Reservations are served in the order they were asked for: a large one
// waits for the decodes ahead of it, then runs alone; a small one asked
// after it waits behind it though it would fit. One over the whole budget
// is refused at once.
TEST(DecodeBudget, ServesInOrderSoThatALargeOneRunsAlone) {
  DecodeBudget budget(10 * kMiB, 2, 30s);
  EXPECT_EQ(budget.reserve(11 * kMiB).error(),
            "it would take 11 MiB to decode, more than the 10 MiB for it");

  Reservation small(budget, 4 * kMiB);
  ASSERT_TRUE(eventually([&] { return small.granted(); }));
  Reservation large(budget, 8 * kMiB);
  ASSERT_TRUE(eventually([&] { return budget.waiting() == 1; }));
  Reservation after(budget, 3 * kMiB);
  ASSERT_TRUE(eventually([&] { return budget.waiting() == 2; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(large.granted());
  EXPECT_FALSE(after.granted()) << "it fits beside the first, but the large one is ahead of it";

  small.release();
  ASSERT_TRUE(eventually([&] { return large.granted(); }));
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(after.granted());
  large.release();
  ASSERT_TRUE(eventually([&] { return after.granted(); }));
  EXPECT_EQ(budget.most_bytes(), 8 * kMiB);
  EXPECT_EQ(budget.most_at_once(), 1);
}

// A reservation that finds no room in time gives up with its reason and
// leaves the line: the one behind it is not held up by it.
TEST(DecodeBudget, AWaitThatRunsOutLeavesTheLine) {
  DecodeBudget budget(10 * kMiB, 2, 100ms);
  Reservation held(budget, 8 * kMiB);
  ASSERT_TRUE(eventually([&] { return held.granted(); }));
  const auto refused = budget.reserve(5 * kMiB);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "no room to decode it within 0.1 s");
  EXPECT_EQ(budget.waiting(), 0u);
  EXPECT_TRUE(budget.reserve(2 * kMiB));
}

// Pictures that fit a budget only one at a time all decode, one after the
// other; a picture that would take more than the whole budget is refused
// with its reason.
TEST(DecodePicture, PicturesShareOneBudgetOfDecodesInFlight) {
  DecodeBudget budget(10 * kMiB, 2, 30s);
  const std::string big = test::png_picture(1500, 1000);
  const auto refused = decode_picture(bytes_of(big), budget);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("picture too large: 1500x1000 would take "))
      << refused.error();
  EXPECT_NE(refused.error().find("more than the 10 MiB for decoding pictures"), std::string::npos)
      << refused.error();

  // Some 6 MiB each at its peak.
  const std::string picture = test::png_picture(600, 400);
  std::vector<std::thread> threads;
  std::atomic<int> decoded{0};
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&] { decoded += decode_picture(bytes_of(picture), budget).has_value(); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(decoded.load(), 6);
  EXPECT_EQ(budget.most_at_once(), 1);
  EXPECT_LE(budget.most_bytes(), 10 * kMiB);
  EXPECT_GT(budget.most_bytes(), 5 * kMiB);
}

// A decoded picture, mipmaps made, keeps its own bytes of the budget until
// it is freed, as it does while it waits in the inbox for its upload; the
// rest of its decode's reservation goes back at once. It no longer counts
// as a decode: with room for one decode at a time, a second picture
// decodes while the first is held.
TEST(DecodePicture, ADecodedPictureHoldsItsBytesOfTheBudgetUntilFreed) {
  DecodeBudget budget(10 * kMiB, 1, 100ms);
  const std::string png = test::png_picture(600, 400);
  const std::uint64_t held = texture_bytes(600, 400);
  auto first = decode_picture(bytes_of(png), budget);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->mipmaps.size(), 9u) << "300 x 200 down to 1 x 1";
  EXPECT_EQ(budget.reserved(), held);
  auto second = decode_picture(bytes_of(png), budget);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(budget.reserved(), 2 * held);
  EXPECT_FALSE(budget.reserve(10 * kMiB - held)) << "no room beside the two pictures";
  first = std::unexpected("uploaded");
  second = std::unexpected("dropped");
  EXPECT_EQ(budget.reserved(), 0u);
  EXPECT_TRUE(budget.reserve(10 * kMiB));
}

// A picture's mipmaps halve it level by level down to 1 x 1 (an odd side
// rounds down), each the average of the one before, weighted by alpha: a
// transparent red pixel beside an opaque blue one leaves no red in their
// mipmap.
TEST(Mipmaps, HalveDownToOnePixelWeightedByAlpha) {
  const auto levels = make_mipmaps(std::vector<std::uint8_t>(5 * 3 * 4, 100), 5, 3);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].size(), 2u * 1 * 4);
  EXPECT_EQ(levels[1], std::vector<std::uint8_t>(4, 100));

  const std::vector<std::uint8_t> pair = {255, 0, 0, 0, 0, 0, 255, 255};
  const auto blended = make_mipmaps(pair, 2, 1);
  ASSERT_EQ(blended.size(), 1u);
  EXPECT_EQ(blended[0][0], 0) << "no red";
  EXPECT_NEAR(blended[0][2], 255, 1);
  EXPECT_NEAR(blended[0][3], 128, 1);

  EXPECT_TRUE(make_mipmaps(std::vector<std::uint8_t>(4), 1, 1).empty());
  EXPECT_TRUE(make_mipmaps(std::vector<std::uint8_t>(12), 2, 2).empty()) << "pixels missing";
}

// However many fetches finish at once, no more than two pictures are
// decoded at a time.
TEST(DecodePicture, AtMostTwoDecodeAtOnce) {
  const std::string picture = test::png_picture(1500, 1500);
  std::vector<std::thread> threads;
  std::atomic<int> decoded{0};
  for (int i = 0; i < 12; ++i)
    threads.emplace_back([&] { decoded += decode_picture(bytes_of(picture)).has_value(); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(decoded.load(), 12);
  EXPECT_GE(most_decodes_at_once(), 1);
  EXPECT_LE(most_decodes_at_once(), MAX_DECODES_AT_ONCE);
}

// A picture server, a cache folder and the URL of one picture.
class PictureFetch : public ::testing::Test {
 protected:
  void SetUp() override { server.reply("/pic.png", picture_reply(picture)); }

  fs::path cache_file() const { return picture_cache_file(cache, url); }

  // Writes a picture of another size into the cache, `age` old.
  void write_cached(std::chrono::hours age) {
    fs::create_directories(cache);
    test::write_file(cache_file(), test::png_picture(7, 7));
    fs::last_write_time(cache_file(), fs::file_time_type::clock::now() - age);
  }

  std::expected<ColorImage, std::string> load() { return load_picture("", cache, url); }

  test::TempDir temp;
  fs::path cache = temp / "cache" / "images";
  HttpServer server;
  std::string url = server.url("/pic.png");
  std::string picture = test::png_picture(12, 10);
};

TEST_F(PictureFetch, DownloadsOnceThenServesFromTheDisk) {
  auto first = load();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->width, 12);
  EXPECT_EQ(server.count("/pic.png"), 1u);
  EXPECT_EQ(cache_file().filename().string().size(), 32u);
  EXPECT_EQ(test::read_file(cache_file()), picture);
  // Only the finished file is left: no ".part" file.
  EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1);

  auto second = load();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->width, 12);
  EXPECT_EQ(server.count("/pic.png"), 1u);
}

TEST_F(PictureFetch, SevenDayRuleWithStaleFallback) {
  struct Case {
    std::string what;
    std::chrono::hours age;
    bool server_up;
    int width;  // 7: the cached picture, 12: the download, 0: failure
    std::size_t requests;
  };
  const std::vector<Case> cases = {
      {"six days old", 24h * 6, true, 7, 0},
      {"eight days old", 24h * 8, true, 12, 1},
      {"eight days old, server down", 24h * 8, false, 7, 1},
      {"in the future", -24h, true, 12, 1},
  };
  for (const Case& c : cases) {
    HttpServer fresh_server;
    url = fresh_server.url("/pic.png");
    if (c.server_up) fresh_server.reply("/pic.png", picture_reply(picture));
    write_cached(c.age);
    auto loaded = load();
    ASSERT_TRUE(loaded) << c.what << ": " << loaded.error();
    EXPECT_EQ(loaded->width, c.width) << c.what;
    EXPECT_EQ(fresh_server.count("/pic.png"), c.requests) << c.what;
  }
}

TEST_F(PictureFetch, OnlyAWholeStatus200BodyCounts) {
  struct Case {
    std::string what;
    Reply reply;
  };
  Reply cut = picture_reply(picture);
  cut.cut_after = picture.size() / 2;
  const std::vector<Case> cases = {
      {"404 with a picture", picture_reply(picture, 404)},
      {"over 12 MiB", picture_reply(std::string(PICTURE_BODY_LIMIT + 1, 'x'))},
      {"cut short", cut},
  };
  for (const Case& c : cases) {
    server.reply("/pic.png", c.reply);
    EXPECT_FALSE(load()) << c.what;
  }
  EXPECT_FALSE(fs::exists(cache_file()));
  // A cached copy, even a stale one, still serves when the download fails.
  server.reply("/pic.png", picture_reply(picture, 404));
  write_cached(24h * 30);
  auto stale = load();
  ASSERT_TRUE(stale) << stale.error();
  EXPECT_EQ(stale->width, 7);
}

TEST_F(PictureFetch, ResolvesRelativeReferencesAndReadsLocalFiles) {
  server.reply("/news/a.png", picture_reply(test::png_picture(5, 4)));
  auto relative = load_picture(server.url("/manifest.json"), cache, "news/a.png");
  ASSERT_TRUE(relative) << relative.error();
  EXPECT_EQ(relative->width, 5);

  test::write_file(temp / "local.png", test::png_picture(3, 2));
  for (const std::string& key :
       {(temp / "local.png").string(), "file://" + (temp / "local.png").string()}) {
    auto local = load_picture("", cache, key);
    ASSERT_TRUE(local) << key << ": " << local.error();
    EXPECT_EQ(local->width, 3);
  }
  auto beside = load_picture((temp / "manifest.json").string(), cache, "local.png");
  ASSERT_TRUE(beside) << beside.error();
  EXPECT_FALSE(load_picture("", cache, (temp / "missing.png").string()));
  // Neither a device nor a pipe is read as a picture.
  fs::path fifo = temp / "fifo.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& key : {std::string("/dev/zero"), fifo.string()})
    EXPECT_FALSE(load_picture("", cache, key)) << key;
  // A file is read no further than a download would be.
  std::string padded = test::png_picture(3, 2);
  padded.resize(PICTURE_BODY_LIMIT + 1);
  test::write_file(temp / "padded.png", padded);
  auto too_long = load_picture("", cache, (temp / "padded.png").string());
  ASSERT_FALSE(too_long);
  EXPECT_NE(too_long.error().find("larger than 12 MiB"), std::string::npos) << too_long.error();
  // Only the web picture went into the disk cache.
  EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1);
}

TEST_F(PictureFetch, AReleaseFromTheWebCannotNameALocalPicture) {
  test::write_file(temp / "local.png", test::png_picture(3, 2));
  const std::string manifest = server.url("/manifest.json");
  for (const std::string& key :
       {(temp / "local.png").string(), "file://" + (temp / "local.png").string(),
        std::string("/dev/zero")}) {
    auto refused = load_picture(manifest, cache, key);
    ASSERT_FALSE(refused) << key;
    EXPECT_TRUE(refused.error().starts_with("a release from the web names a local picture"))
        << refused.error();
  }
}

// A release that came through a pipe has no folder: its relative pictures
// are unavailable, even with a picture of that name beside a named FIFO,
// and nothing under "/dev" is read; full paths and web addresses still load.
TEST_F(PictureFetch, ARelativePictureFromAPipedReleaseIsUnavailable) {
  const fs::path fifo = temp / "manifest.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  test::write_file(temp / "local.png", test::png_picture(3, 2));
  for (const std::string& base : {fifo.string(), "file://" + fifo.string(),
                                  std::string("/dev/stdin"), std::string("/dev/fd/0")}) {
    for (const std::string& key : {std::string("local.png"), std::string("zero")}) {
      auto refused = load_picture(base, cache, key);
      ASSERT_FALSE(refused) << base << " + " << key;
      EXPECT_EQ(refused.error(),
                "a release that came through a pipe names a relative picture: " + key);
    }
    auto full_path = load_picture(base, cache, (temp / "local.png").string());
    ASSERT_TRUE(full_path) << base << ": " << full_path.error();
    EXPECT_EQ(full_path->width, 3);
    auto web = load_picture(base, cache, url);
    ASSERT_TRUE(web) << base << ": " << web.error();
    EXPECT_EQ(web->width, 12);
  }
}

// A cache with a counting repainter. The window's drain needs a renderer;
// here each result becomes a slot directly, with a texture of its size.
class ImageCacheFlow : public ::testing::Test {
 protected:
  // Waits for `results` fetch results in all, then stores the new ones.
  void settle(std::size_t results) {
    ASSERT_TRUE(repainter->wait_for(results));
    for (FetchedImage& fetched : cache.inbox->take()) {
      ImageSlot& slot = cache.slots[fetched.key];
      if (!fetched.picture) {
        slot = {ImageSlot::State::Failed, {}};
        continue;
      }
      const auto handle = static_cast<std::uint32_t>(++uploads);
      slot = {ImageSlot::State::Ready, ui::Texture{handle, fetched.picture->width,
                                                   fetched.picture->height, "img:" + fetched.key}};
    }
  }

  static bool loading(const ImageSlot& slot) { return slot.state == ImageSlot::State::Loading; }
  static bool failed(const ImageSlot& slot) { return slot.state == ImageSlot::State::Failed; }
  static int width(const ImageSlot& slot) {
    return slot.state == ImageSlot::State::Ready ? slot.texture.width : -1;
  }

  test::TempDir temp;
  test::ScopedLog log{temp.path()};
  HttpServer server;
  std::shared_ptr<test::CountingRepainter> repainter = std::make_shared<test::CountingRepainter>();
  ImageCache cache = make_image_cache(server.url("/manifest.json"), temp / "images", repainter);
  std::size_t uploads = 0;
};

TEST_F(ImageCacheFlow, OneSlotAndOneFetchPerTrimmedKey) {
  server.reply("/a.png", picture_reply(test::png_picture(4, 4)));
  EXPECT_TRUE(loading(image_get_or_fetch(cache, " a.png\t")));
  EXPECT_TRUE(loading(image_get_or_fetch(cache, "a.png")));
  EXPECT_TRUE(any_image_loading(cache));
  settle(1);

  const ImageSlot slot = image_get_or_fetch(cache, "a.png  ");
  ASSERT_EQ(slot.state, ImageSlot::State::Ready);
  EXPECT_EQ(slot.texture.width, 4);
  EXPECT_EQ(slot.texture.name, "img:a.png");
  EXPECT_EQ(uploads, 1u);
  EXPECT_EQ(server.count("/a.png"), 1u);
  EXPECT_FALSE(any_image_loading(cache));
  EXPECT_EQ(cache.slots.size(), 1u);
}

TEST_F(ImageCacheFlow, BlankReferencesFailWithoutAFetchOrALogLine) {
  EXPECT_TRUE(failed(image_get_or_fetch(cache, "")));
  EXPECT_TRUE(failed(image_get_or_fetch(cache, " \n ")));
  EXPECT_TRUE(cache.slots.empty());
  EXPECT_EQ(log.text(), "");
}

TEST_F(ImageCacheFlow, AFailedFetchFailsItsSlotOnlyAndIsLogged) {
  server.reply("/good.png", picture_reply(test::png_picture(2, 2)));
  server.reply("/huge.png", picture_reply(test::png_header_only(9000, 9000)));
  image_get_or_fetch(cache, "good.png");
  image_get_or_fetch(cache, "missing.png");
  image_get_or_fetch(cache, "huge.png");
  settle(3);

  EXPECT_EQ(width(image_get_or_fetch(cache, "good.png")), 2);
  EXPECT_TRUE(failed(image_get_or_fetch(cache, "missing.png")));
  EXPECT_TRUE(failed(image_get_or_fetch(cache, "huge.png")));
  // Each with its reason.
  const std::string text = log.text();
  EXPECT_NE(text.find("] image unavailable: missing.png (404 Not Found)\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("] image unavailable: huge.png (picture too large: 9000x9000)\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("good.png"), std::string::npos) << text;
  // Final: a failed key is not fetched again in this run.
  EXPECT_TRUE(failed(image_get_or_fetch(cache, "missing.png")));
  EXPECT_EQ(server.count("/missing.png"), 1u);
}

TEST_F(ImageCacheFlow, FallbackOnlyForMissingBlankOrFailedReferences) {
  server.reply("/slow.png", [] {
    Reply reply = picture_reply(test::png_picture(2, 2));
    reply.head_delay = 300ms;
    return reply;
  }());
  // Loading stays loading: the fallback is not asked for.
  EXPECT_TRUE(loading(image_or_fallback(cache, "slow.png", "hero")));
  EXPECT_FALSE(cache.slots.contains("hero"));
  // Missing and blank references take the built-in picture.
  EXPECT_TRUE(loading(image_or_fallback(cache, std::nullopt, "hero")));
  EXPECT_TRUE(loading(image_or_fallback(cache, "  ", "hero")));
  EXPECT_TRUE(loading(image_or_fallback(cache, "missing.png", "news_pets")));
  settle(3);

  EXPECT_EQ(width(image_or_fallback(cache, std::nullopt, "hero")), 1600);
  EXPECT_EQ(width(image_or_fallback(cache, "slow.png", "hero")), 2);
  // The reference has failed now: its fallback is fetched in its place.
  EXPECT_TRUE(loading(image_or_fallback(cache, "missing.png", "news_pets")));
  settle(4);
  EXPECT_EQ(width(image_or_fallback(cache, "missing.png", "news_pets")), 960);
}

}  // namespace
}  // namespace quell::gui
