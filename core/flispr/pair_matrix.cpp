/*
 * Spreads 136 pair sums over a 16 x 16 matrix through an index table that sends both orders of a
 * pair to one sum, so readers need not sort the two colours.
 */
#include "core/flispr/pair_matrix.hpp"

#include "core/color/quantize.hpp"
#include "core/error.hpp"

namespace kelvorin::core {

PairIndexTable build_pair_index_table() {
    PairIndexTable table{};
    for (std::uint8_t i = 0; i < 16; ++i)
        for (std::uint8_t j = 0; j < 16; ++j) table[i][j] = ColorPairTable::index(i, j);
    return table;
}

const PairIndexTable& pair_index_table() {
    static const PairIndexTable table = build_pair_index_table();
    return table;
}

PairCostMatrix expand_pair_sums(std::span<const float> sums) {
    ensure(sums.size() == ColorPairTable::count, "expand_pair_sums: 136 sums");
    const PairIndexTable& index = pair_index_table();
    PairCostMatrix out{};
    // The sum of pair {3, 7} lands at 55 and at 115.
    for (std::size_t a = 0; a < 16; ++a)
        for (std::size_t b = 0; b < 16; ++b) out[16 * a + b] = sums[index[a][b]];
    return out;
}

std::size_t cheapest_entry(const CellCostMatrix& costs) {
    std::size_t best = 0;
    // The strict comparison keeps the earlier entry on equal costs.
    for (std::size_t i = 1; i < costs.size(); ++i)
        if (costs[i] < costs[best]) best = i;
    return best;
}

}  // namespace kelvorin::core
