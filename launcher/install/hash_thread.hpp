// Hashing on a thread of its own, beside the thread that receives or
// writes the bytes: that thread fills a buffer, writes it out and hands it
// over, and goes on with the next buffer while this one is hashed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "launcher/install/digest.hpp"

namespace quell {

class HashThread {
 public:
  // Feeds `digest` (which must outlive this) in the order buffers are
  // handed over; `buffers` buffers of `buffer_size` bytes go round.
  HashThread(Sha256& digest, std::size_t buffer_size, std::size_t buffers = 4);
  // Hashes what was handed over, then ends the thread.
  ~HashThread();
  HashThread(const HashThread&) = delete;
  HashThread& operator=(const HashThread&) = delete;

  // The buffer to fill next (waits while every buffer is being hashed).
  // The same one until it is handed over.
  std::vector<char>& buffer();
  // Hands over the first `length` bytes of `buffer()`.
  void hand_over(std::size_t length);
  // Returns once everything handed over is in the digest.
  void wait();

 private:
  void work();

  Sha256& digest_;
  std::vector<std::vector<char>> buffers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::size_t> free_;
  std::deque<std::pair<std::size_t, std::size_t>> queued_;  // buffer, length
  std::size_t current_;
  bool hashing_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quell
