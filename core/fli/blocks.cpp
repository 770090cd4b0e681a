/*
 * Solves a multicolour FLI picture block by block by trying every colour-RAM value. For each value
 * it takes the cheapest screen pair on each line, then ranks the values by their summed cost.
 * Blocks don't affect each other, so each can be solved alone and in any order. The last function
 * turns the solved blocks back into the set of colours each pixel may show, reading only the
 * first, cheapest choice of each.
 */
#include "core/fli/blocks.hpp"

#include "core/dither/total_order.hpp"
#include "core/error.hpp"

#include <algorithm>
#include <array>

namespace kelvorin::core {

std::size_t fli_block_lines(std::size_t row) {
    ensure(row < FLI_BLOCK_ROWS, "fli_block_lines: a block row past 24");
    return row + 1 == FLI_BLOCK_ROWS ? FLI_LAST_COLOR_LINE + 1 - 8 * row : 8;
}

std::vector<ColorRamCandidate> solve_fli_block(std::span<const float> costs,
                                               std::span<const std::uint8_t> line_backgrounds, std::size_t row,
                                               std::size_t column) {
    constexpr std::size_t LINES = 200;
    ensure(costs.size() == FLI_MC_WIDTH * LINES * FLI_PAIRS && line_backgrounds.size() == LINES &&
               row < FLI_BLOCK_ROWS && column < FLI_CELLS_ACROSS,
           "solve_fli_block: a block outside the 148 x 200 picture");
    const std::size_t first = 8 * row, lines = fli_block_lines(row);
    std::vector<ColorRamCandidate> out;
    std::array<float, FLI_PAIRS> totals{};
    for (std::uint8_t v = 0; v < 16; ++v) {
        const bool every_line = std::all_of(line_backgrounds.begin() + static_cast<std::ptrdiff_t>(first),
                                            line_backgrounds.begin() + static_cast<std::ptrdiff_t>(first + 8),
                                            [&](std::uint8_t bg) { return (bg & 15) == v; });
        if (every_line) continue;
        ColorRamCandidate choice{0, v, {}};
        choice.pairs.reserve(lines);
        for (std::size_t line = first; line < first + lines; ++line) {
            // The costs are added up, so the totals must start from zero on each line.
            totals.fill(0);
            // Line 196 stands for lines 196-199, each pixel beside its own line's background.
            const std::size_t last = line == FLI_LAST_COLOR_LINE ? LINES - 1 : line;
            for (std::size_t y = line; y <= last; ++y)
                for (std::size_t x = 4 * column; x < 4 * column + 4; ++x)
                    add_pair_costs_with_fixed(costs.subspan((y * FLI_MC_WIDTH + x) * FLI_PAIRS, FLI_PAIRS),
                                              line_backgrounds[y] & 15, v, totals);
            std::size_t best = 0;
            for (std::size_t k = 1; k < FLI_PAIRS; ++k)
                if (totals[k] < totals[best]) best = k;
            choice.pairs.push_back(static_cast<std::uint8_t>(best));
            choice.cost += totals[best];
        }
        out.push_back(std::move(choice));
    }
    // Choices were added in rising colour order, and the stable sort keeps that order on equal
    // costs.
    std::stable_sort(out.begin(), out.end(),
                     [](const ColorRamCandidate& a, const ColorRamCandidate& b) { return total_less(a.cost, b.cost); });
    return out;
}

ColorRamCandidate best_color_ram_candidate(std::span<const float> costs, std::span<const std::uint8_t> line_backgrounds,
                                           std::size_t cell) {
    // Cell 924 splits into row 24, column 36.
    ensure(cell < FLI_BLOCKS, "best_color_ram_candidate: a cell past 924");
    return solve_fli_block(costs, line_backgrounds, cell / FLI_CELLS_ACROSS, cell % FLI_CELLS_ACROSS).front();
}

std::vector<ColorMask> fli_block_sets(std::span<const std::vector<ColorRamCandidate>> blocks,
                                      std::span<const std::uint8_t> line_backgrounds, ColorMask allowed) {
    constexpr std::size_t LINES = 200;
    ensure(blocks.size() == FLI_BLOCKS && line_backgrounds.size() == LINES, "fli_block_sets: 925 blocks, 200 lines");
    std::vector<ColorMask> sets(FLI_MC_WIDTH * LINES);
    for (std::size_t y = 0; y < LINES; ++y)
        for (std::size_t x = 0; x < FLI_MC_WIDTH; ++x) {
            ensure(!blocks[y / 8 * FLI_CELLS_ACROSS + x / 4].empty(), "fli_block_sets: a block without a choice");
            const ColorRamCandidate& block = blocks[y / 8 * FLI_CELLS_ACROSS + x / 4].front();
            const std::size_t pair = block.pairs.at(std::min(y, FLI_LAST_COLOR_LINE) - y / 8 * 8);
            const ColorMask set = static_cast<ColorMask>(
                (pair_bits(pair) | color_bit(block.color) | color_bit(line_backgrounds[y])) & allowed);
            // An empty set would leave the pixel no colour at all, so it gets every allowed one.
            sets[y * FLI_MC_WIDTH + x] = set == 0 ? allowed : set;
        }
    return sets;
}

}  // namespace kelvorin::core
