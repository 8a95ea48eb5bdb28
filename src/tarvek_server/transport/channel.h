#pragma once

// An unbounded multi-producer, multi-consumer channel between threads.
// Closing it stops further sends; receivers still get every item queued
// before the close, then learn that the channel is closed.
// Messages cross between the server's threads through channels only.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace tarvek_server::channel {

// Outcome of a receive with a time-out.
struct TimedOut {};
struct Closed {};
template <typename T>
using Timed = std::variant<T, TimedOut, Closed>;

template <typename T>
class Channel {
 public:
  // Queues `item`; false (and the item dropped) when the channel is closed.
  bool send(T item) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      items_.push_back(std::move(item));
    }
    ready_.notify_one();
    return true;
  }

  // Waits for the next item; none once the channel is closed and empty.
  std::optional<T> receive() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !items_.empty() || closed_; });
    return pop_locked();
  }

  // The next item if one is waiting; never blocks.
  std::optional<T> try_receive() {
    std::lock_guard lock(mutex_);
    return pop_locked();
  }

  // Waits at most `timeout`, measured on the monotonic clock.
  Timed<T> receive_for(std::chrono::steady_clock::duration timeout) {
    std::unique_lock lock(mutex_);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool woke = ready_.wait_until(lock, deadline, [&] { return !items_.empty() || closed_; });
    if (!woke) return TimedOut{};
    if (auto item = pop_locked()) return std::move(*item);
    return Closed{};
  }

  // Queues `last` in order, with no other send between them, and closes:
  // they are the last items receivers get. Dropped when already closed.
  void close_after(std::vector<T> last) {
    {
      std::lock_guard lock(mutex_);
      if (!closed_) {
        for (T& item : last) items_.push_back(std::move(item));
      }
      closed_ = true;
    }
    ready_.notify_all();
  }

  // Ends sending; wakes every waiting receiver. Idempotent.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  std::optional<T> pop_locked() {
    if (items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> items_;
  bool closed_ = false;
};

}  // namespace tarvek_server::channel
