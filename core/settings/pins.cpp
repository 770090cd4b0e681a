#include "core/settings/pins.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "core/error.hpp"

namespace kelvorin::core {

void assign_pin_ids(std::vector<Pin>& pins) {
    constexpr std::uint64_t largest_id = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t largest = 0;
    for (const Pin& pin : pins) largest = std::max(largest, pin.id);

    std::unordered_set<std::uint32_t> met;
    // Numbers above the largest id are never held, so counting up from it needs no check, until the
    // count passes the 32-bit range (a file holding id 4294967295): then the lowest ids that no pin
    // holds are given instead.
    std::uint64_t next = std::uint64_t{largest} + 1;
    std::unordered_set<std::uint32_t> held;  // every id of the list, filled when first needed
    std::uint64_t lowest_free = 1;

    for (Pin& pin : pins) {
        if (pin.id != 0 && met.insert(pin.id).second) continue;
        std::uint64_t id = next;
        if (next <= largest_id) {
            ++next;
        } else {
            if (held.empty())
                for (const Pin& other : pins) held.insert(other.id);
            while (held.contains(static_cast<std::uint32_t>(lowest_free)) ||
                   met.contains(static_cast<std::uint32_t>(lowest_free)))
                ++lowest_free;
            ensure(lowest_free <= largest_id, "no free pin id");
            id = lowest_free;
        }
        pin.id = static_cast<std::uint32_t>(id);
        met.insert(pin.id);
    }
}

}  // namespace kelvorin::core
