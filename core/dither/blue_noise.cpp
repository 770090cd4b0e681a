// The blue-noise ranking by void and cluster: only the engine's own arithmetic, so the build can run
// it (tools/blue_noise_ranks.cpp) and the tables need no work at run time.
#include "core/dither/threshold.hpp"

#include "core/dither/total_order.hpp"
#include "core/error.hpp"

#include <array>
#include <cmath>

namespace kelvorin::core {

namespace {

constexpr std::size_t BLUE_CELLS = BLUE_NOISE_SIZE * BLUE_NOISE_SIZE;
constexpr std::size_t BLUE_SEED_CELLS = 409;
// The relaxation converges in far fewer swaps; the cap only guards against a cycle.
constexpr std::size_t BLUE_MAX_SWAPS = 100'000;

// The set cell of greatest energy; the last wins ties.
std::size_t tightest_cluster(std::span<const bool> set, std::span<const float> energy) {
    // BLUE_CELLS is one past the last cell and stands for none found yet.
    std::size_t best = BLUE_CELLS;
    for (std::size_t c = 0; c < BLUE_CELLS; ++c)
        if (set[c] && (best == BLUE_CELLS || !total_less(energy[c], energy[best]))) best = c;
    ensure(best < BLUE_CELLS, "build_blue_noise: no set cell left");
    return best;
}

// The clear cell of least energy; the first wins ties.
std::size_t largest_void(std::span<const bool> set, std::span<const float> energy) {
    std::size_t best = BLUE_CELLS;
    for (std::size_t c = 0; c < BLUE_CELLS; ++c)
        if (!set[c] && (best == BLUE_CELLS || total_less(energy[c], energy[best]))) best = c;
    ensure(best < BLUE_CELLS, "build_blue_noise: no clear cell left");
    return best;
}
}  // namespace

// Adds the taps around a cell, or takes them away with a factor of -1, wrapping at the torus's
// edges. The remainder is taken twice because C++ gives a negative one for a negative number: x =
// 2 with dx = -6 gives -4, then 60.
void add_energy(std::span<float> energy, std::span<const EnergyTap> taps, std::size_t cell, float factor) {
    ensure(energy.size() == BLUE_CELLS && cell < BLUE_CELLS, "add_energy: not a cell of the 64 x 64 torus");
    const auto n = static_cast<int>(BLUE_NOISE_SIZE);
    const int x = static_cast<int>(cell % BLUE_NOISE_SIZE), y = static_cast<int>(cell / BLUE_NOISE_SIZE);
    for (const EnergyTap& tap : taps) {
        const int tx = ((x + tap.dx) % n + n) % n, ty = ((y + tap.dy) % n + n) % n;
        energy[static_cast<std::size_t>(ty * n + tx)] += factor * tap.weight;
    }
}

// Seeds a pattern, evens it out by swaps, then ranks its cells by removal and the clear ones by
// insertion, so each rank from 0 to 4095 is given once. The scale must be above 0, as the reach is
// divided by it: 1 reaches 6 columns, 0.5 reaches 12.
std::vector<std::uint64_t> blue_noise_ranks(float horizontal_scale) {
    const int reach = static_cast<int>(std::ceil(6.0f / horizontal_scale));
    std::vector<EnergyTap> taps;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const float sx = horizontal_scale * static_cast<float>(dx), sy = static_cast<float>(dy);
            // 4.5 is 2 × 1.5², a Gaussian with a sigma of 1.5 rows; six rows away its weight is
            // exp(-8), about 0.0003, so little is lost by stopping there.
            taps.push_back({dx, dy, std::exp(-(sx * sx + sy * sy) / 4.5f)});
        }

    std::array<bool, BLUE_CELLS> pattern{};
    // A fixed start makes the ranking repeatable from run to run.
    std::uint64_t state = 1541;
    for (std::size_t count = 0; count < BLUE_SEED_CELLS;) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Takes higher bits of the state, since the low bits of a generator modulo a power of two
        // repeat after short periods.
        const std::size_t cell = (state >> 33) & 4095;
        // A cell drawn twice isn't counted again, so the pattern ends with exactly 409 set cells.
        if (!pattern[cell]) {
            pattern[cell] = true;
            ++count;
        }
    }

    std::vector<float> energy(BLUE_CELLS, 0.0f);
    for (std::size_t c = 0; c < BLUE_CELLS; ++c)
        if (pattern[c]) add_energy(energy, taps, c, 1.0f);

    for (std::size_t swap = 0; swap < BLUE_MAX_SWAPS; ++swap) {
        const std::size_t cluster = tightest_cluster(pattern, energy);
        pattern[cluster] = false;
        // The cell's energy goes before the void is sought, so the cell just cleared can itself be
        // the largest void; that ends the relaxation.
        add_energy(energy, taps, cluster, -1.0f);
        const std::size_t hole = largest_void(pattern, energy);
        pattern[hole] = true;
        add_energy(energy, taps, hole, 1.0f);
        if (hole == cluster) break;
    }

    std::vector<std::uint64_t> ranks(BLUE_CELLS, 0);
    {
        // Worked on copies, because the insertion below has to start from the whole relaxed
        // pattern and its energy.
        std::array<bool, BLUE_CELLS> copy = pattern;
        std::vector<float> copy_energy = energy;
        // Counts down from 408 to 0: the tightest cell leaves first and takes the highest of these
        // ranks.
        for (std::size_t r = BLUE_SEED_CELLS; r-- > 0;) {
            const std::size_t cluster = tightest_cluster(copy, copy_energy);
            ranks[cluster] = r;
            copy[cluster] = false;
            add_energy(copy_energy, taps, cluster, -1.0f);
        }
    }
    for (std::size_t r = BLUE_SEED_CELLS; r < BLUE_CELLS; ++r) {
        const std::size_t hole = largest_void(pattern, energy);
        ranks[hole] = r;
        pattern[hole] = true;
        add_energy(energy, taps, hole, 1.0f);
    }
    return ranks;
}

}  // namespace kelvorin::core
