// A value behind its own mutex: every access holds the lock.
//
// The lock is held by a scope object, so a thread that fails (throws) while
// holding it releases it on the way out; the value then keeps whatever was
// written before the failure and stays usable for every other thread.
#pragma once

#include <mutex>
#include <utility>

namespace quell::gui {

template <class T>
class Guarded {
 public:
  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // The value, locked for as long as the access object lives.
  class Access {
   public:
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    friend class Guarded;
    Access(std::mutex& mutex, T& value) : lock_(mutex), value_(&value) {}
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  Access lock() { return Access(mutex_, value_); }

  // Runs `f` with the value under the lock and returns what it returns.
  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard guard(mutex_);
    return std::forward<F>(f)(value_);
  }

  // A copy of the value, taken under the lock.
  T copy() {
    std::lock_guard guard(mutex_);
    return value_;
  }

 private:
  std::mutex mutex_;
  T value_;
};

}  // namespace quell::gui
