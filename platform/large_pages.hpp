// Readying a large buffer for its first writes: large pages where the system has them, and every
// page mapped at once. A picture of tens of megapixels otherwise costs a page fault every 4 KiB,
// which takes longer than decoding much of it; on a virtual machine even a buffer of a few hundred
// KiB takes longer to fault in a page at a time (some microseconds a page) than to fill.
#pragma once

#include <cstddef>

namespace kelvorin::platform {

// Hints only, for a buffer not written yet: where the system has no such pages, or refuses,
// nothing changes. Pages already mapped stay as they are.
void prepare_pages(void* data, std::size_t bytes) noexcept;

// Reserves room for `count` elements in an empty vector or string and readies its pages; filling it
// then writes into mapped memory.
template <class Buffer>
void reserve_prepared(Buffer& buffer, std::size_t count) {
    buffer.reserve(count);
    prepare_pages(buffer.data(), buffer.capacity() * sizeof(typename Buffer::value_type));
}

}  // namespace kelvorin::platform
