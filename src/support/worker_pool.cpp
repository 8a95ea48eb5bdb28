#include "support/worker_pool.h"

#include <sched.h>

#include <system_error>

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
  // A thread the system refuses leaves the pool smaller, which changes no
  // answer; letting the refusal out of here would destroy the threads already
  // started while they are joinable, which ends the process.
  try {
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
  }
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
  Job job;
  job.task = &task;
  job.count = count;
  job.next = 1;  // index 0 is the caller's
  std::unique_lock lock(mutex_);
  jobs_.push_back(&job);
  lock.unlock();
  wake_.notify_all();
  task(0);
  lock.lock();
  run_indices(job, lock);
  // Every index is handed out; wait for the workers still running one.
  done_.wait(lock, [&] { return job.helpers == 0; });
  jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
}

WorkerPool::Job* WorkerPool::open_job() const {
  for (auto it = jobs_.rbegin(); it != jobs_.rend(); ++it) {
    if ((*it)->next < (*it)->count) return *it;
  }
  return nullptr;
}

void WorkerPool::run_indices(Job& job, std::unique_lock<std::mutex>& lock) {
  while (job.next < job.count) {
    const std::size_t i = job.next++;
    lock.unlock();
    (*job.task)(i);
    lock.lock();
  }
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Job* job = nullptr;
    wake_.wait(lock, [&] { return stopping_ || (job = open_job()) != nullptr; });
    if (stopping_) return;
    ++job->helpers;
    run_indices(*job, lock);
    if (--job->helpers == 0) done_.notify_all();
  }
}

void for_each(WorkerPool* pool, std::size_t count, const std::function<void(std::size_t)>& task) {
  if (pool != nullptr) return pool->for_each(count, task);
  for (std::size_t i = 0; i < count; ++i) task(i);
}

}  // namespace support
