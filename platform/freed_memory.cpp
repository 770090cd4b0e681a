#include "platform/freed_memory.hpp"

#include <malloc.h>

namespace kelvorin::platform {

void keep_freed_memory() noexcept {
    constexpr int largest_kept = 32 << 20;  // the most glibc's allocator keeps in its heaps
    (void)::mallopt(M_MMAP_THRESHOLD, largest_kept);
    (void)::mallopt(M_TRIM_THRESHOLD, 4 * largest_kept);
}

}  // namespace kelvorin::platform
