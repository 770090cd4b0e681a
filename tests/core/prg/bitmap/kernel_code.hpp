// Reading the chip kernels of a built viewer: a stretch of its listing by labels, and the static
// cycle gaps between its stores to one register.
#pragma once

#include "core/prg/asm.hpp"
#include "tests/core/prg/bitmap/straight_cycles.hpp"
#include "tests/core/prg/listing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core::testing {

// The listing from the label `from` up to (not including) the label `to`.
inline std::vector<std::string> listing_between(const Asm& a, std::string_view from, std::string_view to) {
    const std::vector<std::string> all = listing(a);
    const auto first = std::ranges::find(all, std::string(from) + ":");
    const auto last = std::ranges::find(first, all.end(), std::string(to) + ":");
    EXPECT_NE(first, all.end()) << from;
    EXPECT_NE(last, all.end()) << to;
    return {first, last};
}

// The addresses of the instructions listed as `text` ("sta $D020") from the label `from` to `to`.
inline std::vector<std::uint16_t> instruction_addresses(const Asm& a, std::string_view from, std::string_view to,
                                                        std::string_view text) {
    std::vector<std::uint16_t> out;
    bool inside = false;
    for (const AsmItem& item : a.items()) {
        if (const auto* label = std::get_if<AsmItem::Label>(&item.value)) {
            if (label->name == from) inside = true;
            if (label->name == to) inside = false;
        }
        const auto* instr = std::get_if<AsmItem::Instr>(&item.value);
        if (inside && instr != nullptr && listed(a, *instr) == text)
            out.push_back(static_cast<std::uint16_t>(a.origin() + instr->offset));
    }
    return out;
}

}  // namespace kelvorin::core::testing
