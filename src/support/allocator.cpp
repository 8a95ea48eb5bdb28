#include "support/allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace support {

void keep_freed_memory_for_reuse() {
#if defined(__GLIBC__)
  constexpr int kOneGiB = 1 << 30;
  mallopt(M_MMAP_THRESHOLD, kOneGiB);
  mallopt(M_TRIM_THRESHOLD, kOneGiB);
#endif
}

}  // namespace support
