/*
 * Ranks packing options by the bits pack16_cost estimates for them, then tunes the colour codes of
 * a chosen one. The ranking is greedy: it settles the aux pair with neighbours 4 and 0, tries the
 * neighbour pairs under it, and retries the other aux pairs for the winning pair alone. The code
 * search starts from a finished candidate and keeps its neighbours and aux pair. Both settle ties
 * by position in their tables.
 */
#include "core/pack16/search.hpp"

#include "core/pack16/coder.hpp"
#include "core/pack16/contexts.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace kelvorin::core {
namespace {

struct Estimated {
    PackCandidate candidate;
    double bits = 0;
};

Estimated estimated(const IndexImage& pixels, std::uint8_t first, std::uint8_t second, std::uint8_t aux) {
    const PackCandidate c{IDENTITY_CODES, first, second, aux};
    return {c, pack16_cost(pixels, c)};
}

void sort_by_estimate(std::vector<Estimated>& list) {
    std::stable_sort(list.begin(), list.end(), [](const Estimated& a, const Estimated& b) { return a.bits < b.bits; });
}

// The neighbour pairs (first, second) worth trying, in the order ties keep.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 12> NEIGHBOR_PAIRS_TRIED{{
    {4, 0},    // left, up
    {14, 2},   // 4 left, 4 up
    {4, 9},    // left, 2 left
    {4, 14},   // left, 4 left
    {4, 2},    // left, 4 up
    {0, 1},    // up, 2 up
    {0, 14},   // up, 4 left
    {0, 2},    // up, 4 up
    {0, 4},    // up, left
    {4, 5},    // left, up-left
    {19, 3},   // 8 left, 8 up
    {9, 1},    // 2 left, 2 up
}};

constexpr std::size_t MAX_IMPROVEMENTS = 16;

// The 120 swaps (a, b), a < b, in the order (0,1), (0,2), …, (14,15).
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 120> CODE_SWAPS = [] {
    std::array<std::pair<std::uint8_t, std::uint8_t>, 120> out{};
    std::size_t n = 0;
    // Fills the array exactly, as 15 + 14 + … + 1 = 120: (0,15) lands at 14, (1,2) at 15, and a =
    // 15 adds nothing.
    for (std::uint8_t a = 0; a < 16; ++a)
        for (std::uint8_t b = a + 1; b < 16; ++b) out[n++] = {a, b};
    return out;
}();

}  // namespace

std::vector<PackCandidate> pack16_candidates(const IndexImage& pixels) {
    std::uint8_t aux = 0;
    double aux_bits = 0;
    for (std::uint8_t e = 0; e < PACK_AUX_PAIRS.size(); ++e) {
        const double bits = estimated(pixels, 4, 0, e).bits;
        if (e == 0 || bits < aux_bits) aux = e, aux_bits = bits;
    }

    std::vector<Estimated> list;
    for (const auto& [first, second] : NEIGHBOR_PAIRS_TRIED) list.push_back(estimated(pixels, first, second, aux));
    sort_by_estimate(list);
    // A copy, because the push_backs below may reallocate the list and leave a reference into it
    // dangling.
    const PackCandidate best = list.front().candidate;
    for (std::uint8_t e = 0; e < PACK_AUX_PAIRS.size(); ++e)
        if (e != aux) list.push_back(estimated(pixels, best.first, best.second, e));
    sort_by_estimate(list);

    std::vector<PackCandidate> out;
    for (const Estimated& e : list) out.push_back(e.candidate);
    return out;
}

PackCandidate refine_pack_codes(const IndexImage& pixels, const PackCandidate& candidate) {
    // Swaps change the codes alone, so contexts gathered once serve every estimate below.
    const PixelContexts gathered = gather_contexts(pixels, candidate);
    PackCandidate current = candidate;
    double current_bits = estimate_bits(gathered, current.codes);
    for (std::size_t pass = 0; pass < MAX_IMPROVEMENTS; ++pass) {
        std::array<double, CODE_SWAPS.size()> bits{};
        parallel_for(CODE_SWAPS.size(), [&](std::size_t s) {
            // Each task changes its own copy and writes its own slot; current stays fixed until
            // the loop returns.
            std::array<std::uint8_t, 16> codes = current.codes;
            std::swap(codes[CODE_SWAPS[s].first], codes[CODE_SWAPS[s].second]);
            bits[s] = estimate_bits(gathered, codes);
        });
        // The first minimum in swap order, whichever worker found it.
        const std::size_t best = static_cast<std::size_t>(std::min_element(bits.begin(), bits.end()) - bits.begin());
        // A tie also ends the search: with a strict drop at each step no earlier assignment can
        // come back, while equal swaps could undo each other.
        if (!(bits[best] < current_bits)) break;
        std::swap(current.codes[CODE_SWAPS[best].first], current.codes[CODE_SWAPS[best].second]);
        current_bits = bits[best];
    }
    return current;
}

}  // namespace kelvorin::core
