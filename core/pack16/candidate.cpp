/*
 * Checks that a coding record's indices are in range and inverts its colour-to-code table for the
 * decoder.
 */
#include "core/pack16/candidate.hpp"

#include "core/error.hpp"

namespace kelvorin::core {

void check_candidate(const PackCandidate& candidate) {
    for (std::uint8_t code : candidate.codes) ensure(code < 16, "pack16: a colour code above 15");
    ensure(candidate.first < PACK_NEIGHBORS.size() && candidate.second < PACK_NEIGHBORS.size(),
           "pack16: a neighbour index above 23");
    ensure(candidate.aux < PACK_AUX_PAIRS.size(), "pack16: an aux pair above 5");
}

std::array<std::uint8_t, 16> pack16_decode_table(const PackCandidate& candidate) {
    check_candidate(candidate);
    std::array<std::uint8_t, 16> table{};
    // If colours share a code, the highest one wins: codes[3] = codes[9] = 5 gives table[5] = 9.
    for (std::uint8_t c = 0; c < 16; ++c) table[candidate.codes[c]] = c;
    return table;
}

}  // namespace kelvorin::core
