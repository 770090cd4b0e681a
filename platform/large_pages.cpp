#include "platform/large_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace kelvorin::platform {

void prefer_large_pages(void* data, std::size_t bytes) noexcept {
    // Transparent huge pages come in 2 MiB; the advice covers the whole ones inside the buffer.
    constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace kelvorin::platform
