/*
 * Runs queued jobs on a few background threads that share one State with the queue object. Each
 * worker's closure holds its own reference to that State, so it outlives the queue while a worker
 * is still busy. One mutex guards the waiting list and the counters, and a job runs with it
 * released. A fetch goes in through add, may be refreshed or removed by drop_unwanted, and leaves
 * when work takes it. A moved-from queue has no State and can only be destroyed or assigned to.
 */
#include "launcher/gui/work/picture_queue.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

#include "launcher/background_threads.hpp"
#include "launcher/platform/threads.hpp"

namespace quell::gui {

struct PictureQueue::State {
  explicit State(std::size_t workers) : limit(std::max<std::size_t>(workers, 1)) {}

  struct Waiting {
    std::string key;
    std::uint64_t frame = 0;  // when its picture was last drawn
    std::uint64_t order = 0;  // when it was asked for
    Job job;
  };

  const std::size_t limit;
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::vector<Waiting> waiting;
  std::uint64_t next_order = 0;
  std::size_t running = 0;  // workers started and not yet ended
  std::size_t idle = 0;     // workers waiting for a fetch
  std::size_t most = 0;
  bool stopping = false;
  // Atomic because running jobs read it without the mutex, unlike `stopping`, which workers test
  // under it.
  std::atomic<bool> stop{false};
};

PictureQueue::PictureQueue(std::size_t workers) : state_(std::make_shared<State>(workers)) {}

PictureQueue::~PictureQueue() {
  stop();
}

PictureQueue::PictureQueue(PictureQueue&& other) noexcept : state_(std::move(other.state_)) {}

PictureQueue& PictureQueue::operator=(PictureQueue&& other) noexcept {
  if (this != &other) {
    // The old workers end on their own, holding the old State until then.
    stop();
    state_ = std::move(other.state_);
  }
  return *this;
}

void PictureQueue::add(std::string key, std::uint64_t frame, Job job) {
  State& s = *state_;
  {
    const std::lock_guard lock(s.mutex);
    s.waiting.push_back({std::move(key), frame, s.next_order++, std::move(job)});
    // A notified worker counts as idle until it wakes, so the number waiting matters: with one
    // idle worker, a second fetch queued before it wakes makes 2 > 1 and starts another.
    if (s.waiting.size() > s.idle && s.running < s.limit) {
      ++s.running;  // counted at once, so that the next fetch sees it
      try {
        start_background_thread("pictures", [state = state_] { work(state); });
        s.most = std::max(s.most, s.running);
      } catch (const std::system_error&) {
        // With other workers running, the fetch stays queued and one of them takes it later.
        --s.running;
        if (s.running == 0) {
          s.waiting.pop_back();  // nobody would ever run it
          throw;
        }
      }
    }
  }
  s.wake.notify_one();
}

std::vector<std::string> PictureQueue::drop_unwanted(
    const std::function<std::optional<std::uint64_t>(const std::string& key)>& drawn) {
  std::vector<std::string> dropped;
  const std::lock_guard lock(state_->mutex);
  // `drawn` is called with the mutex held, so it must not call back into this queue.
  std::erase_if(state_->waiting, [&](State::Waiting& fetch) {
    const auto frame = drawn(fetch.key);
    if (!frame) {
      dropped.push_back(std::move(fetch.key));
      return true;
    }
    fetch.frame = *frame;
    return false;
  });
  return dropped;
}

void PictureQueue::work(const std::shared_ptr<State>& state) {
  State& s = *state;
  // Pictures wait for the window, never the window for pictures.
  platform::lower_this_thread_priority();
  std::unique_lock lock(s.mutex);
  for (;;) {
    ++s.idle;
    s.wake.wait(lock, [&] { return s.stopping || !s.waiting.empty(); });
    --s.idle;
    if (s.stopping) break;
    // The picture drawn most lately; of those, the one asked for last.
    const auto next = std::ranges::max_element(s.waiting, {}, [](const State::Waiting& fetch) {
      // Pairs compare the frame first: of (7, 3), (9, 1) and (9, 2) the last is taken.
      return std::pair(fetch.frame, fetch.order);
    });
    // Moved out before unlocking, since add and drop_unwanted may then shift the list's elements.
    Job job = std::move(next->job);
    s.waiting.erase(next);
    lock.unlock();
    job(s.stop);
    job = nullptr;  // what it holds goes before the next fetch
    lock.lock();
  }
  --s.running;
}

void PictureQueue::stop() {
  if (!state_) return;
  State& s = *state_;
  // Declared outside the locked block, so the abandoned jobs are destroyed after the mutex is
  // released.
  std::vector<State::Waiting> given_up;
  {
    const std::lock_guard lock(s.mutex);
    s.stopping = true;
    s.stop = true;
    given_up.swap(s.waiting);
  }
  s.wake.notify_all();
}

std::size_t PictureQueue::waiting() const {
  const std::lock_guard lock(state_->mutex);
  return state_->waiting.size();
}

std::size_t PictureQueue::workers() const {
  const std::lock_guard lock(state_->mutex);
  return state_->running;
}

std::size_t PictureQueue::most_workers() const {
  const std::lock_guard lock(state_->mutex);
  return state_->most;
}

}  // namespace quell::gui
