// Pictures that arrive together are turned into textures a slice of rows
// at a time: a frame copies no more than its share (bytes, and time), a
// picture larger than what is left of it goes on in the next frames, the
// rest wait in the inbox (still holding their room in the decode budget)
// and a repaint is asked for, so that they come in on the next frames
// without any input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "launcher/gui/work/decode_budget.hpp"
#include "launcher/gui/work/image_cache.hpp"
#include "launcher/gui/work/images.hpp"
#include "tests/gui/scene.hpp"
#include "tests/support/counting_repainter.hpp"
#include "tests/support/pictures.hpp"

namespace quell::gui {
namespace {

using State = ImageSlot::State;

// Pictures of 1024 x 1024 take 5.6 MB with their mipmaps: two of them pass
// a frame's share.
constexpr int kSide = 1024;

std::string key(int i) {
  return fmt::format("p{}", i);
}

class PictureUploads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scene_);
    cache_.repainter = repainter_;
    cache_.upload_time = std::chrono::hours(1);  // the share in bytes alone, whatever the machine
    before_ = scene_.ui().textures().live();
  }
  void TearDown() override {
    scene_.frame([&](ui::Ui& ui) { release_images(cache_, ui.textures()); });
    EXPECT_EQ(budget_.reserved(), 0u);
  }

  // A picture `side` pixels square, decoded as a fetch does it, waiting in
  // the inbox under `k`.
  void arrives(const std::string& k, int side = kSide) {
    const std::string png = quell::test::png_picture(side, side, 0x30507090u);
    auto picture = decode_picture(
        std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()), budget_);
    ASSERT_TRUE(picture) << picture.error();
    cache_.slots[k].drawn = cache_.shown.frame();
    cache_.inbox->push({k, std::move(*picture)});
  }
  // The page draws the picture of `k` in this frame.
  void draw(const std::string& k) {
    cache_.slots[k].drawn = cache_.shown.frame();
    if (cache_.slots[k].state == State::Ready) cache_.shown.drawn(k);
  }
  void fails(const std::string& k) {
    cache_.slots[k].drawn = cache_.shown.frame();
    cache_.inbox->push({k, std::nullopt});
  }

  // The keys of `keys` whose slots are in `state`.
  std::vector<std::string> in_state(const std::vector<std::string>& keys, State state) const {
    std::vector<std::string> found;
    for (const auto& k : keys)
      if (cache_.slots.at(k).state == state) found.push_back(k);
    return found;
  }
  // One frame that drains the inbox; the keys of `keys` in `state` after it.
  std::vector<std::string> frame(const std::vector<std::string>& keys, State state) {
    scene_.frame([&](ui::Ui& ui) { drain_image_inbox(cache_, ui.textures()); });
    return in_state(keys, state);
  }

  test::Scene scene_;
  std::shared_ptr<quell::test::CountingRepainter> repainter_ =
      std::make_shared<quell::test::CountingRepainter>();
  DecodeBudget budget_{256ull << 20, 2, std::chrono::seconds(10)};
  ImageCache cache_;
  std::size_t before_ = 0;
};

TEST_F(PictureUploads, AFrameCopiesItsShareAndTheRestFollowOnTheNextFrames) {
  const std::uint64_t each = texture_bytes(kSide, kSide);
  ASSERT_LT(each, UPLOAD_BYTES_PER_FRAME);
  ASSERT_GE(2 * each, UPLOAD_BYTES_PER_FRAME);
  const std::vector<std::string> keys = {key(0), key(1), key(2), key(3), key(4), key(5)};
  arrives(key(0));
  arrives(key(1));
  fails(key(2));  // copies nothing: takes none of a frame's share
  arrives(key(3));
  arrives(key(4));
  arrives(key(5));
  EXPECT_EQ(budget_.reserved(), 5 * each);

  // Frame by frame: the pictures in, those still loading (one of them
  // part-copied), the repaints asked for so far and the pictures still
  // holding their room. A frame's 8 MiB take one picture whole and the
  // first slices of the next, which ends in the frame after.
  using Keys = std::vector<std::string>;
  struct Step {
    Keys ready, loading;
    std::size_t repaints;
    std::uint64_t waiting;
  };
  const std::vector<Step> steps = {
      {{key(0)}, {key(1), key(2), key(3), key(4), key(5)}, 1, 4},
      {{key(0), key(1), key(3)}, {key(4), key(5)}, 2, 2},
      {{key(0), key(1), key(3), key(4)}, {key(5)}, 3, 1},
      {{key(0), key(1), key(3), key(4), key(5)}, {}, 3, 0},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(fmt::format("frame {}", i + 1));
    const Keys ready = frame(keys, State::Ready);
    EXPECT_EQ(ready, steps[i].ready);
    EXPECT_EQ(in_state(keys, State::Loading), steps[i].loading);
    EXPECT_EQ(repainter_->count(), steps[i].repaints);
    EXPECT_EQ(budget_.reserved(), steps[i].waiting * each);
  }
  EXPECT_EQ(cache_.slots.at(key(2)).state, State::Failed);
  EXPECT_EQ(scene_.ui().textures().live(), before_ + 5);
}

// Once a frame's time for copying is spent, it copies no further: one
// slice a frame still goes, so a 1024 x 1024 picture (4 MiB, then its
// mipmaps of 1 MiB, 256 KiB and less) comes in after 8 + 2 + 1 + 8 slices,
// and shows the loading placeholder until then.
TEST_F(PictureUploads, WhenAFramesTimeIsSpentOneSliceStillGoes) {
  cache_.upload_time = std::chrono::nanoseconds(0);
  arrives(key(0));
  for (int i = 1; i < 19; ++i) {
    ASSERT_EQ(frame({key(0)}, State::Loading), std::vector<std::string>{key(0)}) << "frame " << i;
    EXPECT_EQ(repainter_->count(), static_cast<std::size_t>(i));
  }
  EXPECT_EQ(frame({key(0)}, State::Ready), std::vector<std::string>{key(0)});
  EXPECT_EQ(budget_.reserved(), 0u) << "its pixels are freed once it is in";

  // The texture holds the picture's pixels, not the blank storage, at its
  // size and smaller.
  const ui::Texture& texture = cache_.slots.at(key(0)).texture;
  const auto shot = scene_.paint([&](ui::Ui& ui) {
    ui.painter(ui::Layer::Page).image(texture, {{0, 0}, {200, 200}});
    ui.painter(ui::Layer::Page).image(texture, {{220, 0}, {228, 8}});
  });
  EXPECT_GT(test::pixel(shot, 100, 100).a, 0);
  EXPECT_GT(test::pixel(shot, 224, 4).a, 0);
}

// A picture that leaves the view while it is being copied, with no room in
// the shown pictures' budget, is given up as one arriving unseen is: its
// storage is released, its pixels freed, and drawn again it is read again.
// While it stays in view it goes on, whatever the budget.
TEST_F(PictureUploads, APictureThatLeavesTheViewWhileCopiedIsGivenUpWhenThereIsNoRoom) {
  cache_.shown = ShownPictures(texture_bytes(kSide, kSide));
  arrives(key(0));
  frame({}, State::Ready);
  ASSERT_EQ(cache_.slots.at(key(0)).state, State::Ready);

  cache_.upload_time = std::chrono::nanoseconds(0);
  arrives(key(1));
  for (int i = 0; i < 3; ++i) {
    draw(key(0));
    draw(key(1));
    EXPECT_EQ(frame({key(1)}, State::Loading), std::vector<std::string>{key(1)});
  }
  EXPECT_EQ(scene_.ui().textures().live(), before_ + 2) << "its storage while it is copied";
  for (int i = 0; i < 3; ++i) {
    draw(key(0));
    frame({}, State::Ready);
  }
  EXPECT_FALSE(cache_.slots.contains(key(1)));
  EXPECT_TRUE(cache_.released.contains(key(1)));
  EXPECT_FALSE(cache_.uploading);
  EXPECT_EQ(scene_.ui().textures().live(), before_ + 1);
  EXPECT_EQ(budget_.reserved(), 0u);
  EXPECT_EQ(cache_.slots.at(key(0)).state, State::Ready) << "the one in view stays";
}

// Closing the window while a picture is being copied frees its storage.
TEST_F(PictureUploads, ReleasingTheCacheReleasesThePictureBeingCopied) {
  cache_.upload_time = std::chrono::nanoseconds(0);
  arrives(key(0));
  frame({}, State::Ready);
  ASSERT_TRUE(cache_.uploading);
  EXPECT_EQ(scene_.ui().textures().live(), before_ + 1);
  scene_.frame([&](ui::Ui& ui) { release_images(cache_, ui.textures()); });
  EXPECT_FALSE(cache_.uploading);
  EXPECT_EQ(scene_.ui().textures().live(), before_);
  EXPECT_EQ(budget_.reserved(), 0u);
}

// With the shown pictures' budget full, a picture that comes in gives up
// the least recently drawn one and takes over its texture's storage when
// the sizes match: no storage is allocated for it. One of another size
// gets storage of its own.
TEST_F(PictureUploads, APictureGivenUpForRoomLendsItsStorageToTheNextOfItsSize) {
  cache_.shown = ShownPictures(2 * texture_bytes(kSide, kSide));
  arrives(key(0));
  arrives(key(1));
  frame({}, State::Ready);
  ui::Textures& textures = scene_.ui().textures();
  ASSERT_EQ(textures.live(), before_ + 2);
  const std::size_t allocated = textures.allocated();
  frame({}, State::Ready);  // neither is drawn any more
  frame({}, State::Ready);

  arrives(key(2));
  EXPECT_EQ(frame({key(2)}, State::Ready), std::vector<std::string>{key(2)});
  EXPECT_FALSE(cache_.slots.contains(key(0))) << "given up, least recently drawn";
  EXPECT_EQ(textures.allocated(), allocated) << "it took over the storage of the one given up";
  EXPECT_EQ(textures.live(), before_ + 2);

  arrives(key(3), kSide / 2);
  frame({}, State::Ready);
  EXPECT_EQ(cache_.slots.at(key(3)).state, State::Ready);
  EXPECT_EQ(textures.allocated(), allocated + 1);
  EXPECT_EQ(textures.live(), before_ + 2);
}

}  // namespace
}  // namespace quell::gui
