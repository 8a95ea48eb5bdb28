#pragma once

// A fixed set of worker threads that share out the indices of one job at a
// time, the calling thread taking its share too. The work of a job must not
// depend on which thread runs an index: results go to slots by index, so a
// job gives the same answer with any number of workers.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace support {

// The processors this process may run on (its CPU affinity, so a process
// bound to two cores sees two), at least 1.
unsigned available_processors();

class WorkerPool {
 public:
  // Starts `workers` threads besides the caller's; with 0 every job runs on
  // the calling thread alone.
  explicit WorkerPool(unsigned workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned workers() const { return static_cast<unsigned>(threads_.size()); }

  // Calls task(i) once for every i in [0, count) and returns when every call
  // has returned. Calls for different indices run at the same time on
  // different threads, in no fixed order; `task` must not throw. Jobs run one
  // at a time: call from one thread, never from inside a task.
  void for_each(std::size_t count, const std::function<void(std::size_t)>& task);

 private:
  void work();
  void run_indices();

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a job was posted, or the pool ends
  std::condition_variable done_;  // a worker left the job
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;        // the next index to hand out
  std::size_t generation_ = 0;  // counts jobs, so a worker joins each once
  unsigned busy_ = 0;           // workers inside the current job
  bool stopping_ = false;
};

// Calls task(i) for every i in [0, count): on `pool` when there is one,
// else on the calling thread in order.
void for_each(WorkerPool* pool, std::size_t count, const std::function<void(std::size_t)>& task);

// Calls item(i) for every i in [0, count), handing out runs of `per_task`
// consecutive indices: for items too small to be handed out one by one.
template <typename Item>
void for_each_in_runs(WorkerPool* pool, std::size_t count, std::size_t per_task, Item item) {
  const std::size_t runs = (count + per_task - 1) / per_task;
  for_each(pool, runs, [&](std::size_t run) {
    const std::size_t end = std::min(count, (run + 1) * per_task);
    for (std::size_t i = run * per_task; i < end; ++i) item(i);
  });
}

}  // namespace support
