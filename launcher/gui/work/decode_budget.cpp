/*
 * Limits the bytes held by decoded pictures and the number of decodes running at once, with one
 * mutex over the counts and the ticket queue. A reservation waits its turn and yields a lease;
 * keeping part of it ends the decode, and destroying the lease returns what is left.
 */
#include "launcher/gui/work/decode_budget.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "launcher/gui/work/picture_budget.hpp"

namespace quell::gui {
namespace {

std::uint64_t whole_mib(std::uint64_t bytes) {
  // Rounds up: 1 byte gives 1 MiB and 1048577 bytes give 2, while 0 stays 0.
  return (bytes + (1 << 20) - 1) >> 20;
}

}  // namespace

// At least one decode is allowed, since with a limit of 0 every reservation would time out.
DecodeBudget::DecodeBudget(std::uint64_t bytes, std::ptrdiff_t at_once,
                           std::chrono::milliseconds patience)
    : capacity_(bytes), at_once_(std::max<std::ptrdiff_t>(at_once, 1)), patience_(patience) {}

DecodeBudget::Lease::Lease(Lease&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)),
      bytes_(other.bytes_),
      decoding_(other.decoding_) {}

DecodeBudget::Lease::~Lease() {
  if (budget_) budget_->give_back(bytes_, decoding_);
}

void DecodeBudget::Lease::keep(std::uint64_t bytes) {
  if (!budget_) return;
  // A lease can only shrink. Keeping 40 of 100 bytes returns 60 now and 40 in the destructor;
  // clearing decoding_ stops running_ from being lowered twice.
  const std::uint64_t kept = std::min(bytes, bytes_);
  budget_->give_back(bytes_ - kept, decoding_);
  bytes_ = kept;
  decoding_ = false;
}

std::expected<DecodeBudget::Lease, std::string> DecodeBudget::reserve(std::uint64_t bytes) {
  // Refused at once, as no amount of waiting could make it fit.
  if (bytes > capacity_)
    return std::unexpected(
        fmt::format("it would take {} MiB to decode, more than the {} MiB for it", whole_mib(bytes),
                    whole_mib(capacity_)));
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  queue_.push_back(ticket);
  const auto my_turn = [&] {
    // Only the front ticket may proceed, so small requests can't keep overtaking a large one.
    return queue_.front() == ticket && running_ < at_once_ && reserved_ + bytes <= capacity_;
  };
  if (!changed_.wait_for(lock, patience_, my_turn)) {
    // A ticket left behind would block everyone after it.
    queue_.erase(std::ranges::find(queue_, ticket));
    changed_.notify_all();  // the next in line may be the front now
    return std::unexpected(fmt::format("no room to decode it within {:g} s",
                                       std::chrono::duration<double>(patience_).count()));
  }
  queue_.pop_front();
  reserved_ += bytes;
  ++running_;
  most_bytes_ = std::max(most_bytes_, reserved_);
  most_running_ = std::max(most_running_, running_);
  changed_.notify_all();  // the next in line may fit beside this one
  return Lease(this, bytes);
}

void DecodeBudget::give_back(std::uint64_t bytes, bool decoding) {
  {
    const std::lock_guard lock(mutex_);
    reserved_ -= bytes;
    if (decoding) --running_;
  }
  changed_.notify_all();
}

std::uint64_t DecodeBudget::reserved() const {
  const std::lock_guard lock(mutex_);
  return reserved_;
}

std::size_t DecodeBudget::waiting() const {
  const std::lock_guard lock(mutex_);
  return queue_.size();
}

std::ptrdiff_t DecodeBudget::most_at_once() const {
  const std::lock_guard lock(mutex_);
  return most_running_;
}

std::uint64_t DecodeBudget::most_bytes() const {
  const std::lock_guard lock(mutex_);
  return most_bytes_;
}

DecodeBudget& picture_decode_budget() {
  // Never deleted, so leases released during program exit still find their budget.
  static DecodeBudget* const budget =
      new DecodeBudget(DECODE_BUDGET_BYTES, MAX_DECODES_AT_ONCE, DECODE_WAIT_LIMIT);
  return *budget;
}

}  // namespace quell::gui
