/*
 * Reads the flat pair cost table for the solver's bodies: one pixel's slice, one pixel's cost
 * beside its line's colours, and a count of nearest colours over the whole picture.
 */
#include "core/flispr/solver.hpp"

#include "core/dither/total_order.hpp"
#include "core/error.hpp"
#include "core/fli/cell_costs.hpp"
#include "core/flispr/pair_matrix.hpp"

#include <bit>

namespace kelvorin::core {

// Pixel 2's costs start at entry 272. The check covers the whole table, not just this slice.
std::span<const float> FlisprSolver::costs_of(std::size_t pixel) const {
    ensure(pixel < pixel_count() && pair_costs.size() >= pixel_count() * FLI_PAIRS,
           "FlisprSolver: a pixel beyond the pair costs");
    return pair_costs.subspan(pixel * FLI_PAIRS, FLI_PAIRS);
}

void pixel_cost_in_line(const FlisprSolver& solver, std::span<const std::uint8_t> line_colors, std::size_t pixel,
                        std::uint8_t color_ram, std::span<float> totals) {
    const std::size_t line = pixel / solver.width;
    ensure(line < FLISPR_LINES && line < line_colors.size(), "pixel_cost_in_line: a pixel past line 199");
    add_pair_costs_with_fixed(solver.costs_of(pixel), line_colors[line], color_ram, totals);
}

std::array<std::uint64_t, 16> count_nearest_allowed(const FlisprSolver& solver) {
    std::array<std::uint64_t, 16> counts{};
    const std::size_t pixels = solver.pixel_count();
    // A lone colour wins everywhere, so the pair costs aren't read.
    if (std::popcount(solver.allowed) == 1) {
        counts[static_cast<std::size_t>(std::countr_zero(solver.allowed))] = pixels;
        return counts;
    }
    const std::vector<std::size_t> colors = mask_colors(0, 16, solver.allowed);
    ensure(!colors.empty(), "count_nearest_allowed: no colour allowed");
    const PairIndexTable& index = pair_index_table();
    // A colour paired with itself gives its cost alone. The comparison is strict, so on a tie the
    // colour met first stays.
    for (std::size_t p = 0; p < pixels; ++p) {
        const std::span<const float> costs = solver.costs_of(p);
        std::size_t best = colors.front();
        for (const std::size_t c : colors)
            if (total_less(costs[index[c][c]], costs[index[best][best]])) best = c;
        ++counts[best];
    }
    return counts;
}

}  // namespace kelvorin::core
