/*
 * Adds up the solver's colour pair costs over the picture pixels under a sprite 0 pixel. The
 * single-pixel function checks its input and does the summing; the bulk function runs it for the
 * 1,200 sprite pixels in parallel and lays the results end to end.
 */
#include "core/flispr/pair_sums.hpp"

#include "core/error.hpp"
#include "core/parallel.hpp"

#include <algorithm>

namespace kelvorin::core {

std::array<float, ColorPairTable::count> sprite0_pair_sum(const FlisprSolver& solver, std::size_t pixel,
                                                          std::size_t pixel_width) {
    const std::size_t r = pixel / SPRITE_PIXELS_ACROSS, p = pixel % SPRITE_PIXELS_ACROSS;
    ensure(pixel < SPRITE0_PIXELS && pixel_width > 0 && SPRITE_PIXELS_ACROSS * pixel_width <= solver.width,
           "sprite0_pair_sum: a sprite 0 pixel outside the picture");
    std::array<float, ColorPairTable::count> out{};
    for (std::size_t y = 2 * r; y < 2 * r + 2; ++y)
        for (std::size_t x = pixel_width * p; x < pixel_width * (p + 1); ++x) {
            const std::span<const float> costs = solver.costs_of(y * solver.width + x);
            for (std::size_t q = 0; q < out.size(); ++q) out[q] += costs[q];
        }
    return out;
}

std::vector<float> sprite0_pair_sums(const FlisprSolver& solver, std::size_t pixel_width) {
    std::vector<float> out(SPRITE0_PIXELS * ColorPairTable::count);
    parallel_for(SPRITE0_PIXELS, [&](std::size_t i) {
        const std::array<float, ColorPairTable::count> sums = sprite0_pair_sum(solver, i, pixel_width);
        // Task i writes just its own 136 floats from i * 136 on, so the tasks need no lock.
        std::ranges::copy(sums, out.begin() + static_cast<std::ptrdiff_t>(i * sums.size()));
    }, 16);
    return out;
}

}  // namespace kelvorin::core
