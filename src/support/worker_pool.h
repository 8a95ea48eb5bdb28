#pragma once

// A fixed set of worker threads that share out the indices of jobs, each
// job's caller taking its share too. The work of a job must not depend on
// which thread runs an index: results go to slots by index, so a job gives the
// same answer with any number of workers.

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
  // Starts `workers` threads besides the callers' (fewer when the system
  // refuses more); with 0 every job runs on its calling thread alone.
  explicit WorkerPool(unsigned workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned workers() const { return static_cast<unsigned>(threads_.size()); }

  // Calls task(i) once for every i in [0, count) and returns when every call
  // has returned. Calls for different indices run at the same time on
  // different threads, in no fixed order, but for index 0, which the calling
  // thread always runs itself: the work whose data that thread has just made,
  // and has in its caches, goes there. `task` must not throw. A task may
  // start a job of its own (work that is itself split, beside other work):
  // idle workers help the latest jobs first, and the caller of a job runs
  // only that job's indices, so nested jobs cannot wait on each other in a
  // circle. Several threads may start jobs at once.
  void for_each(std::size_t count, const std::function<void(std::size_t)>& task);

 private:
  struct Job {
    const std::function<void(std::size_t)>* task = nullptr;
    std::size_t count = 0;
    std::size_t next = 0;  // the next index to hand out
    unsigned helpers = 0;  // workers inside the job
  };

  void work();
  // The latest job with indices left; nullptr when there is none.
  Job* open_job() const;
  // Runs indices of `job` until none is left; `lock` holds mutex_ before and after.
  static void run_indices(Job& job, std::unique_lock<std::mutex>& lock);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a job was posted, or the pool ends
  std::condition_variable done_;  // a worker left a job
  std::vector<Job*> jobs_;        // the jobs under way, in the order they began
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
