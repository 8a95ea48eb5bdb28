/*
 * Lets two threads settle under one mutex which of them answers "shutdown". watch sets
 * answered_early_ only while settled_ is false, and settle sets settled_ only while
 * answered_early_ is false, so the first to get there wins for good. begin and settle notify
 * changed_ so that a waiting watch works out its deadline again.
 */
#include "tarvek_server/session/lane.h"

#include <algorithm>
#include <vector>

namespace tarvek_server::lane {

void Lane::expect(const RequestId& id) {
  std::lock_guard lock(mutex_);
  unanswered_.push_back(id);
}

bool Lane::watch(const RequestId& id, std::chrono::steady_clock::duration grace) {
  std::unique_lock lock(mutex_);
  while (!settled_) {
    if (busy_since_ && std::chrono::steady_clock::now() - *busy_since_ >= grace) {
      std::vector<message::Message> last;
      for (const RequestId& open : unanswered_)
        last.push_back(Response::error(open, kServerCancelled, kShuttingDown));
      // expect is not called for the "shutdown" itself, so its reply is added here, after the
      // cancelled ones.
      last.push_back(Response::ok(id, nullptr));
      unanswered_.clear();
      answered_early_ = true;
      connection_.send_last(std::move(last));
      return true;
    }
    if (busy_since_) {
      // The grace counts from the start of the message: one begun 400 ms ago with a grace of 500
      // ms leaves 100 ms.
      changed_.wait_until(lock, *busy_since_ + grace);
    } else {
      changed_.wait(lock);
    }
  }
  return false;
}

bool Lane::begin() {
  {
    std::lock_guard lock(mutex_);
    if (answered_early_) return false;
    busy_since_ = std::chrono::steady_clock::now();
  }
  changed_.notify_all();
  return true;
}

support::Result<support::Unit, std::string> Lane::reply(Response response) {
  std::lock_guard lock(mutex_);
  busy_since_.reset();
  if (answered_early_) return support::Unit{};
  auto it = std::find(unanswered_.begin(), unanswered_.end(), response.id);
  if (it != unanswered_.end()) unanswered_.erase(it);
  return connection_.send(std::move(response));
}

void Lane::end() {
  std::lock_guard lock(mutex_);
  busy_since_.reset();
}

bool Lane::settle() {
  {
    std::lock_guard lock(mutex_);
    if (answered_early_) return false;
    settled_ = true;
    busy_since_.reset();
  }
  changed_.notify_all();
  return true;
}

void Lane::park() {
  std::unique_lock lock(mutex_);
  while (true) changed_.wait(lock);
}

}  // namespace tarvek_server::lane
