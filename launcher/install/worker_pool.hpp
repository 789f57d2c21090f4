// A few threads that run the install engine's independent pieces of work
// (unpacking one file, hashing one file) while the caller's thread keeps
// the order: jobs are numbered as they are submitted, and the caller asks
// how many of the first ones have finished, so that what it reports goes
// out in that order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quell {

// How many threads hash at once: one per core, at least one and at most
// `MAX_INSTALL_WORKERS` (each holds a 1 MiB buffer).
inline constexpr std::size_t MAX_INSTALL_WORKERS = 8;
std::size_t install_workers();

// How many threads unpack a package of `entries` entries at once: as for
// hashing, and no more than fit in `UNPACK_MEMORY`, as each holds its own
// view of the package (libzip's list of entries, about 700 bytes an entry)
// and its buffers (about 1 MiB).
inline constexpr std::uint64_t UNPACK_MEMORY = 32ull << 20;
std::size_t unpack_workers(std::uint64_t entries);

class WorkerPool {
 public:
  // Runs on one of the pool's threads with that thread's number (0 up to
  // the thread count), so a job can use per-thread state.
  using Job = std::function<void(std::size_t worker)>;

  // `name` names the threads (for a debugger or `top`).
  WorkerPool(std::string name, std::size_t threads);
  // Waits for the jobs already started; queued ones are dropped.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  std::size_t threads() const { return threads_.size(); }

  // Queues the next job (numbered from 0 in the order of submission).
  void submit(Job job);
  // Jobs submitted and not yet finished.
  std::size_t unfinished() const;
  // Jobs finished so far, in any order.
  std::size_t finished() const;
  // How many jobs from number 0 on have all finished.
  std::size_t finished_in_order() const;
  // Waits until more than `seen` jobs have finished, at most `limit`.
  void wait_for_more(std::size_t seen, std::chrono::milliseconds limit) const;

 private:
  void work(std::size_t worker);

  std::string name_;
  mutable std::mutex mutex_;
  mutable std::condition_variable job_ready_;
  mutable std::condition_variable job_done_;
  std::deque<std::pair<std::size_t, Job>> queue_;
  std::vector<bool> finished_;
  std::size_t submitted_ = 0;
  std::size_t finished_count_ = 0;
  std::size_t in_order_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quell
