// The entry point of every benchmark program: the process keeps its freed
// memory for reuse, as the server does, so the figures are those of a warm
// server rather than of fresh pages.

#include <benchmark/benchmark.h>

#include "support/allocator.h"

int main(int argc, char** argv) {
  support::keep_freed_memory_for_reuse();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
