// Shown pictures within their budget: those not drawn for a while are
// released, least recently drawn first, and come back from the disk when
// they are drawn again; what is in view is never released.
#include "launcher/gui/work/shown_pictures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "launcher/gui/work/images.hpp"
#include "tests/gui/picture_frames.hpp"
#include "tests/gui/scene.hpp"
#include "tests/support/counting_repainter.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/pictures.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell::gui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Keys = std::vector<std::string>;

// Frames of a window that draws `keys` in each; what over_budget() gives
// up at the start of each frame.
class Frames {
 public:
  explicit Frames(ShownPictures& shown) : shown_(shown) {}
  Keys next(const Keys& drawn) {
    shown_.next_frame();
    Keys given_up = shown_.over_budget();
    for (const auto& key : drawn) shown_.drawn(key);
    return given_up;
  }

 private:
  ShownPictures& shown_;
};

TEST(ShownPictures, GivesUpTheLeastRecentlyDrawnThatTheLastFrameDidNotDraw) {
  ShownPictures shown(30);
  Frames frames(shown);
  for (const char* key : {"a", "b", "c"}) shown.hold(key, 10);
  EXPECT_EQ(frames.next({"a", "b", "c"}), Keys{});
  shown.hold("d", 10);
  EXPECT_EQ(shown.bytes(), 40u);
  // Over the budget, but everything was drawn in the last frame.
  EXPECT_EQ(frames.next({"b", "d"}), Keys{});
  // "a" and "c" were last drawn a frame earlier than the others: "a" the
  // earlier of the two, and giving it up is enough.
  EXPECT_EQ(frames.next({"b", "d"}), Keys{"a"});
  EXPECT_EQ(shown.bytes(), 30u);
  shown.hold("e", 10);
  EXPECT_EQ(frames.next({"b", "d", "e"}), Keys{"c"});

  // No thrash: when what is in view alone is over the budget, it all stays.
  shown.hold("f", 10);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(frames.next({"b", "d", "e", "f"}), Keys{});
  EXPECT_EQ(shown.bytes(), 40u);
  EXPECT_EQ(frames.next({"b", "d", "f"}), Keys{});
  EXPECT_EQ(frames.next({"b", "d", "f"}), Keys{"e"});

  // A picture drawn while not held (loading, or given up) changes nothing;
  // one forgotten no longer counts.
  shown.drawn("a");
  shown.forget("b");
  EXPECT_EQ(shown.count(), 2u);
  EXPECT_EQ(shown.bytes(), 20u);
}

// A picture cache in a window, its pictures on a server of the test's own,
// with room for three of them. Each frame drains the inbox and draws the
// keys in view, as the pages do.
class ShownPictureCache : public ::testing::Test {
 protected:
  static constexpr int kPictures = 12;
  static constexpr int kSide = 16;

  void SetUp() override {
    ASSERT_TRUE(scene_);
    for (int i = 0; i < kPictures; ++i) {
      quell::test::Reply reply;
      reply.content_type = "image/png";
      reply.body =
          quell::test::png_picture(kSide, kSide, 0x10203000u + std::uint32_t(i) * 0x100u + 0xffu);
      server_.reply(path(i), reply);
    }
    cache_.shown = ShownPictures(3 * texture_bytes(kSide, kSide));
    before_ = scene_.ui().textures().live();
  }
  void TearDown() override {
    scene_.frame([&](ui::Ui& ui) { release_images(cache_, ui.textures()); });
  }

  static std::string path(int i) { return fmt::format("/p{}.png", i); }
  static std::string key(int i) { return fmt::format("p{}.png", i); }
  static Keys view(int first, int count) {
    Keys keys;
    for (int i = first; i < first + count; ++i) keys.push_back(key(i));
    return keys;
  }

  std::map<std::string, ImageSlot::State> frame(const Keys& keys) {
    return test::picture_frame(scene_, cache_, keys);
  }
  void show(const Keys& keys) {
    if (!test::show_pictures(scene_, cache_, keys))
      ADD_FAILURE() << "not shown in time: " << keys.front();
  }
  std::size_t textures_held() { return scene_.ui().textures().live() - before_; }
  std::size_t downloads() const {
    std::size_t n = 0;
    for (int i = 0; i < kPictures; ++i) n += server_.count(path(i));
    return n;
  }

  test::Scene scene_;
  quell::test::TempDir temp_;
  quell::test::ScopedLog log_{temp_.path()};
  quell::test::HttpServer server_;
  std::shared_ptr<quell::test::CountingRepainter> repainter_ =
      std::make_shared<quell::test::CountingRepainter>();
  ImageCache cache_ = make_image_cache(server_.url("/manifest.json"), temp_ / "images", repainter_);
  std::size_t before_ = 0;
};

TEST_F(ShownPictureCache, WheelingThroughKeepsTheBudgetAndBringsPicturesBackFromTheDisk) {
  // Two pictures in view at a time, wheeled through all twelve.
  for (int first = 0; first + 2 <= kPictures; ++first) {
    show(view(first, 2));
    EXPECT_LE(textures_held(), 3u) << "in view: " << key(first);
    EXPECT_EQ(cache_.shown.count(), textures_held());
  }
  EXPECT_EQ(downloads(), std::size_t{kPictures});
  EXPECT_FALSE(cache_.slots.contains(key(0))) << "released with its slot";

  // Aged on the disk beyond the week a download is used for: a picture
  // brought back is read from there all the same, not downloaded again.
  for (const auto& file : fs::directory_iterator(temp_ / "images"))
    fs::last_write_time(file.path(), fs::file_time_type::clock::now() - 24h * 30);
  const auto back = frame(view(0, 2));
  EXPECT_EQ(back.at(key(0)), ImageSlot::State::Loading) << "the placeholder while it is read again";
  EXPECT_EQ(back.at(key(1)), ImageSlot::State::Loading);
  show(view(0, 2));
  EXPECT_EQ(downloads(), std::size_t{kPictures});
  EXPECT_LE(textures_held(), 3u);
  EXPECT_EQ(log_.text().find("image unavailable"), std::string::npos) << log_.text();
}

TEST_F(ShownPictureCache, WhatIsInViewStaysEvenBeyondTheBudget) {
  show(view(0, 5));
  ASSERT_EQ(textures_held(), 5u);
  for (int i = 0; i < 5; ++i) {
    const auto states = frame(view(0, 5));
    EXPECT_TRUE(std::ranges::all_of(
        states, [](const auto& s) { return s.second == ImageSlot::State::Ready; }));
  }
  EXPECT_EQ(textures_held(), 5u);
  EXPECT_EQ(downloads(), 5u);
  // Once out of view, they go down to the budget, least recently drawn
  // first.
  frame(view(3, 2));
  frame(view(3, 2));
  EXPECT_EQ(textures_held(), 3u);
  EXPECT_FALSE(cache_.slots.contains(key(0)));
  EXPECT_FALSE(cache_.slots.contains(key(1)));
  EXPECT_TRUE(cache_.slots.contains(key(2)));
}

// A picture that arrives after it left the view, when the budget has no
// room for it, is not made a texture only to be released: it is released
// at once, and read from the disk when it is drawn again.
TEST_F(ShownPictureCache, APictureThatArrivesOutOfViewWithNoRoomIsReleased) {
  quell::test::Reply slow;
  slow.content_type = "image/png";
  slow.body = quell::test::png_picture(kSide, kSide);
  slow.head_delay = 500ms;
  server_.reply(path(5), slow);
  show(view(0, 3));
  ASSERT_EQ(textures_held(), 3u);
  const std::size_t repaints = repainter_->count();
  // Drawn in one frame, out of view from the next on, before it arrives.
  EXPECT_EQ(frame({key(0), key(1), key(2), key(5)}).at(key(5)), ImageSlot::State::Loading);
  frame(view(0, 3));
  ASSERT_EQ(cache_.slots.at(key(5)).state, ImageSlot::State::Loading) << "arrived too early";
  ASSERT_TRUE(repainter_->wait_for(repaints + 1)) << "the fetch of " << key(5);
  frame(view(0, 3));
  EXPECT_EQ(textures_held(), 3u);
  EXPECT_FALSE(cache_.slots.contains(key(5)));

  EXPECT_EQ(frame({key(5)}).at(key(5)), ImageSlot::State::Loading);
  show({key(5)});
  EXPECT_EQ(server_.count(path(5)), 1u);
}

}  // namespace
}  // namespace quell::gui
