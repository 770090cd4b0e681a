#include "platform/large_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace kelvorin::platform {

void prepare_pages(void* data, std::size_t bytes) noexcept {
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data), stop = start + bytes;
    // Transparent huge pages come in 2 MiB; the advice covers the whole ones inside the buffer.
    constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
    const std::uintptr_t begin = (start + huge - 1) & ~(huge - 1), end = stop & ~(huge - 1);
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    // One call maps the buffer's pages, instead of a fault at each first write; small buffers mostly
    // reuse the heap's mapped memory.
    constexpr std::uintptr_t page = 4096, least = 64 << 10;
    const std::uintptr_t first = (start + page - 1) & ~(page - 1), last = stop & ~(page - 1);
    if (last >= first + least) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

}  // namespace kelvorin::platform
