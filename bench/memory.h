#pragma once

// What memory the benchmark's process holds, for the benchmarks that bound it.

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace tarvek_bench {

// The resident memory of the process in MB.
inline double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The heap the process holds in MB, counted over every arena: unlike the
// resident memory, it falls when the heap is given back.
inline double heap_mb() { return static_cast<double>(::mallinfo2().uordblks) / (1024.0 * 1024.0); }

// The most resident memory the process has held so far, in MB: run one
// benchmark a process to read it as that benchmark's peak.
inline double peak_resident_mb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace tarvek_bench
