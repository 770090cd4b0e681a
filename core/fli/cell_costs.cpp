/*
 * Prices the screen pairs of FLI cells and picks the cheapest. Costs come as 136 floats a pixel,
 * one for each unordered pair of the 16 colours, a colour with itself included. Pixels are added
 * into totals of the same 136 entries, and the lowest total decides the pair. The search by
 * colour-RAM value keeps its position in the caller's object, so each call goes on where the last
 * one stopped.
 */
#include "core/fli/cell_costs.hpp"

#include "core/error.hpp"
#include "core/parallel.hpp"

#include <algorithm>

namespace kelvorin::core {
namespace {

constexpr std::size_t WIDE_ROW = 160, LAST_ROW = 24;

// The first pair of lowest total.
std::uint8_t cheapest_pair(std::span<const float> totals) {
    std::size_t best = 0;
    // A strict comparison, so the lowest pair index wins on equal totals.
    for (std::size_t k = 1; k < totals.size(); ++k)
        if (totals[k] < totals[best]) best = k;
    return static_cast<std::uint8_t>(best);
}

}  // namespace

// Changes the costs in place, so it must run before they are summed. A pair stays only if both its
// colours are allowed.
void price_disallowed_pairs(std::span<float> costs, ColorMask allowed) {
    ensure(costs.size() % FLI_PAIRS == 0, "price_disallowed_pairs: 136 costs a pixel");
    std::vector<std::size_t> disallowed;
    for (std::size_t k = 0; k < FLI_PAIRS; ++k)
        if ((pair_bits(k) & allowed) != pair_bits(k)) disallowed.push_back(k);
    if (disallowed.empty()) return;
    // Each range writes its own pixels' costs only, so the ranges can run side by side without
    // locking.
    parallel_for_ranges(costs.size() / FLI_PAIRS, 256, [&](std::size_t begin, std::size_t end) {
        for (std::size_t p = begin; p < end; ++p)
            for (const std::size_t k : disallowed) costs[p * FLI_PAIRS + k] = DISALLOWED_PAIR_COST;
    });
}

// Adds to totals[k], for each pair k, the pixel's lowest cost over all pairs of the four colours
// it could use: a, b and the two of k. The caller clears the totals first.
void add_pair_costs_with_fixed(std::span<const float> pixel, std::uint8_t a, std::uint8_t b, std::span<float> totals) {
    ensure(pixel.size() >= FLI_PAIRS && totals.size() == FLI_PAIRS && a < 16 && b < 16,
           "add_pair_costs_with_fixed: 136 costs and totals and two colours 0-15");
    // Each colour with the cheaper fixed one, and the fixed pair itself.
    std::array<float, 16> with_fixed{};
    for (std::uint8_t k = 0; k < 16; ++k)
        with_fixed[k] = std::min(pixel[ColorPairTable::index(a, k)], pixel[ColorPairTable::index(b, k)]);
    const float fixed = pixel[ColorPairTable::index(a, b)];
    std::size_t k = 0;
    // k counts the pairs with i <= j in index order: (0,0) is 0, (0,15) is 15, (1,1) is 16. Of the
    // six possible pairs, `low` covers a-b and i with a or b, pixel[k] is i-j, and with_fixed[j]
    // covers j with a or b. If those cost 3, 5 and 4, the total grows by 3.
    for (std::uint8_t i = 0; i < 16; ++i) {
        const float low = std::min(fixed, with_fixed[i]);
        for (std::uint8_t j = i; j < 16; ++j, ++k) totals[k] += std::min(std::min(low, pixel[k]), with_fixed[j]);
    }
}

// Returns one choice a call, in colour order and not by cost, and nothing once the range is used
// up.
std::optional<ColorRamCandidate> next_color_ram_pairs(ColorRamSearch& search) {
    ensure(search.line_colors.size() >= 200 && search.row <= LAST_ROW && search.column < 40 && search.end <= 16,
           "next_color_ram_pairs: a cell outside the picture");
    const std::size_t first = 8 * search.row;
    while (search.next < search.end) {
        // Advanced before the test below, so neither a skipped nor a returned colour comes up
        // again.
        const std::uint8_t c = search.next++;
        const bool every_line = std::all_of(search.line_colors.begin() + static_cast<std::ptrdiff_t>(first),
                                            search.line_colors.begin() + static_cast<std::ptrdiff_t>(first + 8),
                                            [&](std::uint8_t line) { return line == c; });
        if (every_line) continue;
        std::array<std::array<float, FLI_PAIRS>, 4> totals{};
        for (std::size_t l = 0; l < 8; ++l) {
            // Lines 198-199 have no colours of their own: they count with lines 196-197.
            const std::size_t pair = search.row == LAST_ROW ? std::min<std::size_t>(l / 2, 2) : l / 2;
            for (std::size_t x = 4 * search.column; x < 4 * search.column + 4; ++x) {
                const std::size_t pixel = search.row * 8 * WIDE_ROW + l * WIDE_ROW + x;
                ensure(pixel < search.mask.size(), "next_color_ram_pairs: a pixel beyond the mask");
                // Pixels outside the mask cost nothing, so they don't sway the choice.
                if (search.mask[pixel] == 1) search.evaluate(pixel, c, totals[pair]);
            }
        }
        ColorRamCandidate out{0, c, {}};
        // Four pairs always come back. One without costs, such as the fourth in row 24, yields
        // pair 0 at cost 0.
        for (const auto& line_pair : totals) {
            const std::uint8_t best = cheapest_pair(line_pair);
            out.pairs.push_back(best);
            out.cost += line_pair[best];
        }
        return out;
    }
    return std::nullopt;
}

// Lists, in rising order, the colours from start up to end that are counted, allowed and not yet
// used. The end is held at 16, the size of `counts`; an empty range gives an empty list.
std::vector<std::uint8_t> spare_allowed_colors(std::span<const std::uint64_t, 16> counts, ColorMask allowed,
                                               std::span<const std::uint8_t> used, std::uint8_t start,
                                               std::uint8_t end) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t c = start; c < std::min<std::uint8_t>(end, 16); ++c)
        if (counts[c] > 0 && (allowed >> c & 1) && std::find(used.begin(), used.end(), c) == used.end())
            out.push_back(c);
    return out;
}

std::vector<std::size_t> mask_colors(std::size_t start, std::size_t end, ColorMask mask) {
    std::vector<std::size_t> out;
    // The mask repeats every 16 indices and the index itself is returned, not the colour: 14 to 18
    // with bits 0 and 15 set gives 15 and 16.
    for (std::size_t i = start; i < end; ++i)
        if (mask >> (i % 16) & 1) out.push_back(i);
    return out;
}

}  // namespace kelvorin::core
