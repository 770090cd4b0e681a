// Asking the system to back a large buffer with large pages, before its bytes are first written.
// A picture of tens of megapixels otherwise costs a page fault every 4 KiB, which takes longer
// than decoding much of it.
#pragma once

#include <cstddef>

namespace kelvorin::platform {

// A hint only: where the system has no such pages, or refuses, nothing changes.
void prefer_large_pages(void* data, std::size_t bytes) noexcept;

}  // namespace kelvorin::platform
