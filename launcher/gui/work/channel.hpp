// A multi-producer, single-consumer channel: any number of threads send,
// one thread receives. Each message is moved in whole. Once the receiver is
// gone, sending fails and the message is dropped.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace quell::gui {

namespace detail {
template <class T>
struct ChannelState {
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<T> queue;
  bool receiver_alive = true;
};
}  // namespace detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  // False when the receiver is gone (the message is dropped).
  bool send(T message) const {
    {
      std::lock_guard guard(state_->lock);
      if (!state_->receiver_alive) return false;
      state_->queue.push_back(std::move(message));
    }
    state_->arrived.notify_one();
    return true;
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver() : state_(std::make_shared<detail::ChannelState<T>>()) {}
  ~Receiver() {
    if (!state_) return;
    std::lock_guard guard(state_->lock);
    state_->receiver_alive = false;
    state_->queue.clear();
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&&) noexcept = default;

  // A sending end for one producer; copy it for more.
  Sender<T> sender() const { return Sender<T>(state_); }

  // Every message waiting now, in arrival order, without blocking.
  std::vector<T> drain() {
    std::lock_guard guard(state_->lock);
    std::vector<T> out(std::make_move_iterator(state_->queue.begin()),
                       std::make_move_iterator(state_->queue.end()));
    state_->queue.clear();
    return out;
  }

  // The next message, waiting for it.
  T receive() {
    std::unique_lock guard(state_->lock);
    state_->arrived.wait(guard, [&] { return !state_->queue.empty(); });
    T message = std::move(state_->queue.front());
    state_->queue.pop_front();
    return message;
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

}  // namespace quell::gui
