// A whole PRG as one number, for the tests that pin a viewer's bytes for fixed pictures: a change to
// how a viewer's code is written must not move one of them, and one that means to says so by
// changing the number.
#pragma once

#include <cstdint>
#include <span>

namespace kelvorin::core::testing {

// FNV-1a, 64 bits.
inline std::uint64_t prg_hash(std::span<const std::uint8_t> prg) {
    std::uint64_t value = 0xcbf29ce484222325ull;
    for (const std::uint8_t b : prg) value = (value ^ b) * 0x100000001b3ull;
    return value;
}

}  // namespace kelvorin::core::testing
