/*
 * Maps slot numbers onto two single fields and two lists, where a list too short for the slot
 * reads as no colour.
 */
#include "core/settings/fli_mixed_scpu.hpp"

#include "core/error.hpp"

namespace kelvorin::core {

void Fli::set_slot_colour(std::size_t slot, OptionalColor colour) {
    ensure(slot < slots, "FLI colour slot out of range");
    if (slot == d025_slot) {
        d025 = colour;
    } else if (slot == d026_slot) {
        d026 = colour;
    } else {
        // Fitting may have emptied the list, so writing slot 5 needs its entries back first.
        owns.resize(band_slots);
        owns[slot] = colour;
    }
    // A leftover pick would resurface through slot_colour once the slot is unfixed.
    if (slot < picked.size()) picked[slot] = std::nullopt;
}

OptionalColor Fli::fixed_colour(std::size_t slot) const {
    ensure(slot < slots, "FLI colour slot out of range");
    return slot == d025_slot ? d025 : slot == d026_slot ? d026 : slot < owns.size() ? owns[slot] : std::nullopt;
}

OptionalColor Fli::slot_colour(std::size_t slot) const {
    if (const OptionalColor fixed = fixed_colour(slot)) return fixed;
    return slot < picked.size() ? picked[slot] : std::nullopt;
}

}  // namespace kelvorin::core
