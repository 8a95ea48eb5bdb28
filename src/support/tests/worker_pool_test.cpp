#include "support/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <numeric>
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

TEST(WorkerPool, AvailableProcessorsIsAtLeastOne) { EXPECT_GE(available_processors(), 1u); }

}  // namespace worker_pool_test
}  // namespace support
