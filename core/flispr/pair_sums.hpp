// The solver's pair costs summed over the sprite pixels they decide: each pixel of sprite 0 (12 a
// row pair over the FLI bug, 1,200 in all).
#pragma once

#include "core/color/quantize.hpp"
#include "core/flispr/solver.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace kelvorin::core {

// Sprite 0 pixel `pixel`: the 136 pair costs summed over the picture pixels it covers,
// `pixel_width` of them across (2 hires, 1 multicolour) on both lines of its row pair, the first
// line first, each left to right.
std::array<float, ColorPairTable::count> sprite0_pair_sum(const FlisprSolver& solver, std::size_t pixel,
                                                          std::size_t pixel_width);
// Every sprite 0 pixel's, 136 each, in parallel.
std::vector<float> sprite0_pair_sums(const FlisprSolver& solver, std::size_t pixel_width);

}  // namespace kelvorin::core
