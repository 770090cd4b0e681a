// Pair costs of a group of pixels laid out for lookups by colour: the form every FLI + sprites
// choice of two colours reads, in the solver (sums of the dither's pair costs) and in the layer
// split (sums of palette distances).
//
// A pixel's pair costs are 136 floats in ColorPairTable order, entry {a, b} what it costs when it
// may show a or b, {a, a} what it costs in a alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvorin::core {

// [i][j] is the ColorPairTable index of the pair {i, j}, 0-135; [c][c] is colour c alone.
using PairIndexTable = std::array<std::array<std::uint64_t, 16>, 16>;
PairIndexTable build_pair_index_table();
// Built once on first use, read-only afterwards.
const PairIndexTable& pair_index_table();

// Summed pair costs of a group of pixels: [a][b] at 16 a + b is the group's cost of the pair
// {a, b}, so the matrix is symmetric.
using PairCostMatrix = std::array<float, 256>;
// A hires cell's cost for each 1-colour f and 0-colour z, at 16 f + z.
using CellCostMatrix = std::array<float, 256>;

// A group's 136 sums spread over the matrix.
PairCostMatrix expand_pair_sums(std::span<const float> sums);

// The first entry of lowest cost, scanning 16 f + z upwards.
std::size_t cheapest_entry(const CellCostMatrix& costs);

}  // namespace kelvorin::core
