// Keeping freed memory in the process for its next allocations.
#pragma once

namespace kelvorin::platform {

// From now on, freed blocks of up to 32 MiB stay with the allocator for the next allocations
// instead of going back to the system. A short-lived process that makes and frees pictures of some
// hundred KiB then neither has fresh pages mapped for each (a fault every 4 KiB) nor has them
// unmapped again (which interrupts every thread of the process). Larger blocks are still mapped
// and unmapped on their own.
void keep_freed_memory() noexcept;

}  // namespace kelvorin::platform
