/*
 * Passes buffers round by index between one filling thread and one hashing thread. `hand_over`
 * queues the filled index and takes a free one; `work` hashes in queue order and frees each again.
 * The mutex guards the queues and flags, not the bytes.
 */
#include "launcher/install/hash_thread.hpp"

#include <algorithm>

#include "launcher/platform/threads.hpp"

namespace quell {

HashThread::HashThread(Sha256& digest, std::size_t buffer_size, std::size_t buffers)
    : digest_(digest), buffers_(std::max<std::size_t>(buffers, 2)) {
  for (auto& buffer : buffers_) buffer.resize(buffer_size);
  for (std::size_t i = 1; i < buffers_.size(); ++i) free_.push_back(i);
  current_ = 0;
  // Started last, once the buffers and queues it reads are ready.
  thread_ = std::thread([this] { work(); });
}

HashThread::~HashThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::vector<char>& HashThread::buffer() {
  return buffers_[current_];
}

void HashThread::hand_over(std::size_t length) {
  std::unique_lock lock(mutex_);
  queued_.emplace_back(current_, length);
  changed_.notify_all();
  changed_.wait(lock, [&] { return !free_.empty(); });
  current_ = free_.front();
  free_.pop_front();
}

void HashThread::wait() {
  std::unique_lock lock(mutex_);
  // An empty queue isn't enough: the last buffer has left it while still being hashed.
  changed_.wait(lock, [&] { return queued_.empty() && !hashing_; });
}

void HashThread::work() {
  platform::name_this_thread("hash");
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
    if (queued_.empty()) return;  // stopping, and all is hashed
    const auto [index, length] = queued_.front();
    queued_.pop_front();
    hashing_ = true;
    // The index is in neither queue now, so its bytes are this thread's alone.
    lock.unlock();
    digest_.add(buffers_[index].data(), length);
    lock.lock();
    hashing_ = false;
    free_.push_back(index);
    changed_.notify_all();
  }
}

}  // namespace quell
