// The blue-noise tables from the rankings worked out when the engine was built.
#include "core/dither/threshold.hpp"

#include <array>
#include <cstdint>

#include "core/dither/blue_noise_ranks.inc"

namespace kelvorin::core {
namespace {

// Widens the stored 16-bit ranks to the 64-bit ones that matrix_from_ranks is given here.
ThresholdMatrix table_of(std::span<const std::uint16_t> ranks) {
    const std::vector<std::uint64_t> wide(ranks.begin(), ranks.end());
    return matrix_from_ranks(BLUE_NOISE_SIZE, BLUE_NOISE_SIZE, wide, ranks.size());
}

}  // namespace

// Built on the first call, which C++ makes safe between threads, and kept until the program ends,
// so ScanPlan can hold the table's address.
const ThresholdMatrix& blue_noise_square_table() {
    static const ThresholdMatrix table = table_of(BLUE_NOISE_SQUARE_RANKS);
    return table;
}

const ThresholdMatrix& blue_noise_wide_table() {
    static const ThresholdMatrix table = table_of(BLUE_NOISE_WIDE_RANKS);
    return table;
}

const ThresholdMatrix& blue_noise_table(bool wide) { return wide ? blue_noise_wide_table() : blue_noise_square_table(); }

}  // namespace kelvorin::core
