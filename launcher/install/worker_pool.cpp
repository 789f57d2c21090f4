/*
 * Runs submitted jobs on a fixed set of threads that share one queue, with counters under one
 * mutex. A job takes its number and its slot in the finished list on submission, is run outside
 * the lock, then marks that slot, and the in-order count moves on over each unbroken run of marked
 * slots. Waiting callers are woken after each job.
 */
#include "launcher/install/worker_pool.hpp"

#include <algorithm>

#include "launcher/platform/threads.hpp"

namespace quell {

std::size_t install_workers() {
  const std::size_t cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown; the lower bound turns that into
  // one thread.
  return std::clamp<std::size_t>(cores, 1, MAX_INSTALL_WORKERS);
}

std::size_t unpack_workers(std::uint64_t entries) {
  const std::uint64_t each = entries * 700 + (1u << 20);
  // For 10,000 entries each thread needs 8,048,576 bytes, so 32 MiB allows 4, or fewer on a
  // smaller machine.
  return std::clamp<std::size_t>(static_cast<std::size_t>(UNPACK_MEMORY / each), 1,
                                 install_workers());
}

WorkerPool::WorkerPool(std::string name, std::size_t threads) : name_(std::move(name)) {
  threads = std::max<std::size_t>(threads, 1);
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this, i] { work(i); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Emptying the queue makes woken workers return instead of starting another job.
    queue_.clear();
  }
  job_ready_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(submitted_++, std::move(job));
    finished_.push_back(false);
  }
  job_ready_.notify_one();
}

std::size_t WorkerPool::unfinished() const {
  std::lock_guard lock(mutex_);
  return submitted_ - finished_count_;
}

std::size_t WorkerPool::finished() const {
  std::lock_guard lock(mutex_);
  return finished_count_;
}

std::size_t WorkerPool::finished_in_order() const {
  std::lock_guard lock(mutex_);
  return in_order_;
}

void WorkerPool::wait_for_more(std::size_t seen, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // Testing the count under the lock catches a job that finished after the caller read `seen`.
  job_done_.wait_for(lock, limit, [&] { return finished_count_ > seen; });
}

void WorkerPool::work(std::size_t worker) {
  platform::name_this_thread(name_);
  for (;;) {
    std::pair<std::size_t, Job> next;
    {
      std::unique_lock lock(mutex_);
      job_ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    {
      Job job = std::move(next.second);
      job(worker);  // and what it holds goes before it counts as finished
    }
    {
      std::lock_guard lock(mutex_);
      finished_[next.first] = true;
      ++finished_count_;
      while (in_order_ < finished_.size() && finished_[in_order_]) ++in_order_;
    }
    job_done_.notify_all();
  }
}

}  // namespace quell
