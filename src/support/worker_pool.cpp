#include "support/worker_pool.h"

#include <sched.h>

namespace support {

unsigned available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? hardware : 1;
}

WorkerPool::WorkerPool(unsigned workers) {
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::for_each(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  if (threads_.empty() || count == 1) {
    for (std::size_t i = 0; i < count; ++i) task(i);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    task_ = &task;
    count_ = count;
    next_ = 0;
    ++generation_;
  }
  wake_.notify_all();
  run_indices();
  std::unique_lock lock(mutex_);
  // Every index is handed out; wait for the workers still running one.
  done_.wait(lock, [&] { return busy_ == 0; });
  task_ = nullptr;
}

// Takes indices of the current job until none is left.
void WorkerPool::run_indices() {
  std::unique_lock lock(mutex_);
  while (next_ < count_) {
    const std::size_t i = next_++;
    const auto* task = task_;
    lock.unlock();
    (*task)(i);
    lock.lock();
  }
}

void WorkerPool::work() {
  std::size_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && next_ < count_); });
    if (stopping_) return;
    seen = generation_;
    ++busy_;
    lock.unlock();
    run_indices();
    lock.lock();
    if (--busy_ == 0) done_.notify_all();
  }
}

void for_each(WorkerPool* pool, std::size_t count, const std::function<void(std::size_t)>& task) {
  if (pool != nullptr) return pool->for_each(count, task);
  for (std::size_t i = 0; i < count; ++i) task(i);
}

}  // namespace support
