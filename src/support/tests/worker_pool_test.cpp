#include "support/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <numeric>
#include <thread>
#include <vector>

namespace support {
namespace worker_pool_test {

// Each job fills every slot exactly once, whatever the number of workers and
// however many jobs ran on the pool before; jobs smaller than the pool and
// empty jobs are fine.
TEST(WorkerPool, EveryIndexRunsOncePerJob) {
  for (unsigned workers : {0u, 1u, 2u, 8u}) {
    WorkerPool pool(workers);
    EXPECT_EQ(pool.workers(), workers);
    for (std::size_t count : {0u, 1u, 3u, 1000u, 7u, 20000u}) {
      std::vector<std::atomic<int>> runs(count);
      pool.for_each(count, [&](std::size_t i) { runs[i].fetch_add(1, std::memory_order_relaxed); });
      for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(runs[i].load(), 1) << "workers=" << workers << " count=" << count << " i=" << i;
    }
  }
}

// Results written by index during a job are all visible to the caller after it.
TEST(WorkerPool, ResultsAreVisibleAfterTheJob) {
  WorkerPool pool(4);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::size_t> squares(513);
    pool.for_each(squares.size(), [&](std::size_t i) { squares[i] = i * i; });
    std::size_t sum = std::accumulate(squares.begin(), squares.end(), std::size_t{0});
    ASSERT_EQ(sum, 512u * 513u * 1025u / 6u) << "round " << round;
  }
}

// Runs of indices cover every index once, with a pool or without one, and
// whether or not the count is a multiple of the run length.
TEST(WorkerPool, RunsCoverEveryIndexOnce) {
  WorkerPool pool(3);
  for (WorkerPool* p : {static_cast<WorkerPool*>(nullptr), &pool}) {
    for (std::size_t count : {0u, 1u, 31u, 32u, 33u, 1000u}) {
      std::vector<std::atomic<int>> runs(count);
      for_each_in_runs(p, count, 32, [&](std::size_t i) { runs[i].fetch_add(1, std::memory_order_relaxed); });
      for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(runs[i].load(), 1) << "pool=" << (p != nullptr) << " count=" << count << " i=" << i;
    }
  }
}

// Tasks that start jobs of their own, two levels deep, on pools smaller and
// larger than the work: every inner index runs once, and each job returns
// only after its own indices are done.
TEST(WorkerPool, TasksMayStartJobsOfTheirOwn) {
  for (unsigned workers : {1u, 3u, 8u}) {
    WorkerPool pool(workers);
    constexpr std::size_t kOuter = 5, kMiddle = 4, kInner = 300;
    std::vector<std::atomic<int>> runs(kOuter * kMiddle * kInner);
    std::vector<std::atomic<int>> finished(kOuter * kMiddle);
    pool.for_each(kOuter, [&](std::size_t a) {
      pool.for_each(kMiddle, [&](std::size_t b) {
        const std::size_t base = (a * kMiddle + b) * kInner;
        pool.for_each(kInner, [&](std::size_t c) { runs[base + c].fetch_add(1, std::memory_order_relaxed); });
        for (std::size_t c = 0; c < kInner; ++c) ASSERT_EQ(runs[base + c].load(), 1);
        finished[a * kMiddle + b].store(1);
      });
      for (std::size_t b = 0; b < kMiddle; ++b) ASSERT_EQ(finished[a * kMiddle + b].load(), 1);
    });
    for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "workers=" << workers;
  }
}

// Jobs started from several threads at once share the pool.
TEST(WorkerPool, JobsFromSeveralThreadsAtOnce) {
  WorkerPool pool(3);
  constexpr std::size_t kThreads = 4, kCount = 2000;
  std::vector<std::atomic<int>> runs(kThreads * kCount);
  std::vector<std::thread> callers;
  for (std::size_t t = 0; t < kThreads; ++t) {
    callers.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        pool.for_each(kCount,
                      [&](std::size_t i) { runs[t * kCount + i].fetch_add(1, std::memory_order_relaxed); });
      }
    });
  }
  for (std::thread& c : callers) c.join();
  for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 20) << "i=" << i;
}

TEST(WorkerPool, AvailableProcessorsIsAtLeastOne) { EXPECT_GE(available_processors(), 1u); }

}  // namespace worker_pool_test
}  // namespace support
