#include "support/allocator.h"

#include <cstdlib>  // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace support {

void keep_freed_memory_for_reuse() {
#if defined(__GLIBC__)
  // Serve every block from the heap (no per-block mappings) and never trim it.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace support
