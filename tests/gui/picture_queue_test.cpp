// Picture fetches on a few workers: the picture drawn most lately goes
// first, those that left the view before their turn are given up, the
// threads stay within the workers however many pictures pass the view, and
// closing stops a download that hangs.
#include "launcher/gui/work/picture_queue.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "launcher/background_threads.hpp"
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
using Clock = std::chrono::steady_clock;
using Keys = std::vector<std::string>;

// Holds whoever waits on it until it opens (or for 20 s at most, so that
// a failing test still ends).
class Gate {
 public:
  void open() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 20s, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// The keys of the jobs in the order they ran.
class RunOrder {
 public:
  PictureQueue::Job job(std::string key, Gate* gate = nullptr) {
    return [this, key, gate](const std::atomic<bool>&) {
      {
        const std::lock_guard lock(mutex_);
        keys_.push_back(key);
      }
      changed_.notify_all();
      if (gate) gate->wait();
    };
  }
  // Waits until `n` jobs have started; the keys so far.
  Keys wait_for(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return keys_.size() >= n; });
    return keys_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Keys keys_;
};

std::size_t threads_now() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(PictureQueue, TakesThePictureDrawnLastFirstAndNeverRunsOnesGivenUp) {
  Gate gate;
  RunOrder order;
  {
    PictureQueue queue(1);  // its worker ends with it
    queue.add("a", 1, order.job("a", &gate));
    ASSERT_EQ(order.wait_for(1), Keys{"a"});  // the one worker is busy with it
    queue.add("b", 1, order.job("b"));
    queue.add("c", 2, order.job("c"));
    queue.add("d", 2, order.job("d"));
    queue.add("e", 1, order.job("e"));
    EXPECT_EQ(queue.waiting(), 4u);
    // The next frame: b has left the view, e is drawn again.
    const std::map<std::string, std::uint64_t> drawn{{"c", 2}, {"d", 2}, {"e", 3}};
    const Keys dropped = queue.drop_unwanted([&](const std::string& key) {
      const auto it = drawn.find(key);
      return it == drawn.end() ? std::nullopt : std::optional(it->second);
    });
    EXPECT_EQ(dropped, Keys{"b"});
    gate.open();
    // e was drawn last; of c and d, drawn in the same frame, d was asked
    // for last.
    EXPECT_EQ(order.wait_for(4), (Keys{"a", "e", "d", "c"}));
    EXPECT_EQ(queue.waiting(), 0u);
    EXPECT_EQ(queue.most_workers(), 1u);
  }
}

// The workers give way to the window: on Linux they run at the lowest
// priority, which the UI thread keeps its own.
TEST(PictureQueue, FetchesRunAtTheLowestPriority) {
#if defined(__linux__)
  std::promise<int> seen;
  {
    PictureQueue queue(1);
    queue.add("a", 1, [&](const std::atomic<bool>&) {
      seen.set_value(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
    });
    auto future = seen.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(future.get(), 19);
  }
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), 0);
#else
  GTEST_SKIP() << "priorities are Linux niceness here";
#endif
}

// A picture cache with two workers in a window, its pictures on a server
// that answers only once the test lets it. Each frame drains the inbox and
// draws the keys in view, as the pages do.
class PictureQueueCache : public ::testing::Test {
 protected:
  static constexpr int kPictures = 30;
  static constexpr int kInView = 3;

  PictureQueueCache() {
    for (int i = 0; i < kPictures; ++i)
      server_.route("GET", path(i), [this, i](const quell::test::RecordedRequest&) {
        gate_.wait();
        quell::test::Reply reply;
        reply.content_type = "image/png";
        reply.body =
            quell::test::png_picture(8, 8, 0x10203000u + std::uint32_t(i) * 0x100u + 0xffu);
        return reply;
      });
    cache_.fetches = PictureQueue(2);
  }
  ~PictureQueueCache() override {
    gate_.open();
    scene_.frame([&](ui::Ui& ui) { release_images(cache_, ui.textures()); });
  }

  static std::string path(int i) { return fmt::format("/q{}.png", i); }
  static std::string key(int i) { return fmt::format("q{}.png", i); }
  static Keys view(int first) {
    Keys keys;
    for (int i = first; i < first + kInView; ++i) keys.push_back(key(i));
    return keys;
  }

  std::map<std::string, ImageSlot::State> frame(const Keys& keys) {
    return test::picture_frame(scene_, cache_, keys);
  }
  // Frames of `keys` until all of them are shown.
  bool show(const Keys& keys) { return test::show_pictures(scene_, cache_, keys); }
  std::size_t requests() const {
    std::size_t n = 0;
    for (int i = 0; i < kPictures; ++i) n += server_.count(path(i));
    return n;
  }

  Gate gate_;  // before the server, whose handlers wait on it
  test::Scene scene_;
  quell::test::TempDir temp_;
  quell::test::ScopedLog log_{temp_.path()};
  quell::test::HttpServer server_;
  ImageCache cache_ = make_image_cache(server_.url("/manifest.json"), temp_ / "images",
                                       std::make_shared<quell::test::CountingRepainter>());
};

TEST_F(PictureQueueCache, PicturesPassingTheViewTakeNoMoreThreadsThanTheWorkers) {
  ASSERT_TRUE(scene_);
  frame({});
  const std::size_t background = background_threads_running(), threads = threads_now();
  std::size_t most_background = 0, most_threads = 0, most_waiting = 0;
  // Dragged through all thirty, one more a frame, while the server holds
  // every answer back.
  for (int first = 0; first + kInView <= kPictures; ++first) {
    frame(view(first));
    most_background = std::max(most_background, background_threads_running() - background);
    most_threads = std::max(most_threads, threads_now() - threads);
    most_waiting = std::max(most_waiting, cache_.fetches.waiting());
  }
  EXPECT_LE(most_background, 2u);
  EXPECT_LE(most_threads, 2u);
  // What waits is what the last two frames drew.
  EXPECT_LE(most_waiting, std::size_t{kInView + 1});
  EXPECT_LE(requests(), 2u) << "only the two taken first went out";

  // The server answers: the view's pictures come, the two taken first end,
  // and nothing else is fetched or decoded. (The view is drawn once more
  // first: until then the fetch of the picture that left it last still
  // waits, and a worker set free could take it. One worker may bring the
  // whole view while the other still waits for its answer, so the two
  // taken first are given frames of their own to end in.)
  const Keys last = view(kPictures - kInView);
  frame(last);
  gate_.open();
  ASSERT_TRUE(show(last));
  (void)test::frames_until(scene_, cache_, last,
                           [&](const test::PictureStates&) { return !any_image_loading(cache_); });
  EXPECT_FALSE(any_image_loading(cache_)) << "the fetches given up left no slot loading";
  EXPECT_LE(requests(), std::size_t{2 + kInView});
  EXPECT_EQ(cache_.fetches.most_workers(), 2u);

  // Those given up come when they are drawn again.
  ASSERT_TRUE(show(view(0)));
  EXPECT_EQ(log_.text().find("image unavailable"), std::string::npos) << log_.text();
}

TEST_F(PictureQueueCache, ClosingStopsADownloadThatHangsAndGivesUpTheRest) {
  const std::size_t background = background_threads_running();
  auto cache = std::make_unique<ImageCache>(
      make_image_cache(server_.url("/manifest.json"), temp_ / "images",
                       std::make_shared<quell::test::CountingRepainter>()));
  cache->fetches = PictureQueue(1);
  for (int i = 0; i < 3; ++i) image_get_or_fetch(*cache, key(i));
  const auto asked = Clock::now() + 10s;
  while (requests() == 0 && Clock::now() < asked) std::this_thread::sleep_for(2ms);
  ASSERT_EQ(requests(), 1u);

  // The window closes while the server holds the answer back.
  const auto closed = Clock::now();
  cache.reset();
  while (background_threads_running() > background && Clock::now() - closed < 10s)
    std::this_thread::sleep_for(2ms);
  EXPECT_LT(Clock::now() - closed, 1s) << "the worker waited for the server";
  EXPECT_EQ(requests(), 1u) << "the waiting fetches were given up";
  EXPECT_EQ(log_.text().find("image unavailable"), std::string::npos) << log_.text();
}

}  // namespace
}  // namespace quell::gui
