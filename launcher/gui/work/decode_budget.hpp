// The memory that pictures being decoded share. Each decode reserves the
// peak its header says it may take and gives it back when it is done, all
// but what its result takes: that stays reserved until the decoded picture
// is freed (once it is a texture, or dropped).
// Reservations are served in the order they were asked for: a large
// picture waits only for the decodes ahead of it and then decodes alone,
// and the small ones asked for after it wait behind it instead of keeping
// it out for ever.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <mutex>
#include <string>

namespace quell::gui {

class DecodeBudget {
 public:
  // Room for `bytes` at a time, shared by at most `at_once` decodes; a
  // reservation waits no longer than `patience` for its turn and room.
  DecodeBudget(std::uint64_t bytes, std::ptrdiff_t at_once, std::chrono::milliseconds patience);
  DecodeBudget(const DecodeBudget&) = delete;
  DecodeBudget& operator=(const DecodeBudget&) = delete;

  // A reservation, given back when it ends.
  class Lease {
   public:
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    ~Lease();

    // The decode is over and only its result, `bytes`, stays: the rest is
    // given back at once, and the lease no longer counts among the decodes
    // at once. The result's bytes stay reserved until the lease ends, so a
    // decoded picture waiting for its upload still takes its room.
    void keep(std::uint64_t bytes);

   private:
    friend class DecodeBudget;
    Lease(DecodeBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
    DecodeBudget* budget_;
    std::uint64_t bytes_;
    bool decoding_ = true;
  };

  // Waits for `bytes` of room beside the decodes in flight. Refused at
  // once when `bytes` exceed the whole budget; after `patience` when the
  // room never came.
  std::expected<Lease, std::string> reserve(std::uint64_t bytes);

  std::uint64_t capacity() const { return capacity_; }
  // The bytes reserved now: by decodes in flight and by decoded pictures.
  std::uint64_t reserved() const;
  // How many reservations are waiting for their turn.
  std::size_t waiting() const;
  // The most decodes, and the most bytes, ever reserved at once.
  std::ptrdiff_t most_at_once() const;
  std::uint64_t most_bytes() const;

 private:
  void give_back(std::uint64_t bytes, bool decoding);

  const std::uint64_t capacity_;
  const std::ptrdiff_t at_once_;
  const std::chrono::milliseconds patience_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::uint64_t> queue_;  // tickets of the waiting reservations, oldest first
  std::uint64_t next_ticket_ = 0;
  std::uint64_t reserved_ = 0;
  std::ptrdiff_t running_ = 0;
  std::uint64_t most_bytes_ = 0;
  std::ptrdiff_t most_running_ = 0;
};

// The budget of the process's picture fetches (DECODE_BUDGET_BYTES). It is
// never destroyed: fetch threads may still wait on it while the process
// exits.
DecodeBudget& picture_decode_budget();

}  // namespace quell::gui
