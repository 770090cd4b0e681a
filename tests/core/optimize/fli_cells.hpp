// Multicolour FLI cells as its solver hands them to the shared cell solver, for the tests and the
// benchmark: a 148 x 200 picture of 2 x 1 pixels on a black background, one colour-RAM colour a
// 4 x 8 cell and one colour pair a 4 x 1 line cell (4 x 4 for line 196, which lines 197-199 repeat).
// The colour RAM ranks the colours and a line cell the pairs by their summed costs.
#pragma once

#include "core/cells/solve.hpp"
#include "core/color/to_lab.hpp"
#include "core/optimize/cell_solver.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace kelvorin::core {

struct FliCells {
    std::vector<ColorMask> masks;                  // the first solution's mask plane
    std::vector<cell_solver::SolverCell> ram;    // 925 colour-RAM cells, at most 9 candidates
    std::vector<cell_solver::SolverCell> lines;  // 7,289 line cells, at most 25 candidates
};

inline constexpr cell_solver::CellGrid FLI_RAM_GRID{4, 8, 4, 8};
inline constexpr cell_solver::CellGrid FLI_LINE_GRID{4, 1, 4, 4};

inline FliCells fli_cells(const RgbImage& target, const LabPalette& palette, const Dither& dither) {
    using cell_solver::copy_u16_block;
    using cell_solver::lowest_value_indices;
    constexpr std::size_t W = 148, COLUMNS = 37, PAIRS = ColorPairTable::count;
    constexpr ColorMask BACKGROUND = 1;
    ensure(target.w == W && target.h == 200, "fli_cells: not a 148 x 200 picture");
    const std::vector<float> costs = cell_solver::mix_plan_pair_costs(
        to_lab(target), palette, cell_mix_plan(palette, dither, dither.method, 2, 1), dither.spread);
    const auto& pairs = ColorPairTable::pairs();
    const auto bits = [&](std::size_t pair) { return static_cast<ColorMask>(1u << pairs[pair][0] | 1u << pairs[pair][1]); };
    const auto add_unless_listed = [](cell_solver::SolverCell& cell, std::vector<ColorMask> block) {
        if (std::find(cell.candidates.begin(), cell.candidates.end(), block) == cell.candidates.end())
            cell.candidates.push_back(std::move(block));
    };

    // Each colour-RAM cell's colours by their summed solid costs.
    std::vector<std::vector<std::size_t>> ram_colors(925);
    for (std::size_t i = 0; i < 925; ++i) {
        std::array<float, 16> sums{};
        for (std::size_t y = 8 * (i / COLUMNS); y < 8 * (i / COLUMNS) + 8; ++y)
            for (std::size_t x = 4 * (i % COLUMNS); x < 4 * (i % COLUMNS) + 4; ++x)
                for (std::uint8_t c = 0; c < 16; ++c) sums[c] += costs[(y * W + x) * PAIRS + ColorPairTable::index(c, c)];
        ram_colors[i] = lowest_value_indices(sums, 8);
    }
    const auto ram_bit = [&](std::size_t x, std::size_t y) {
        return static_cast<ColorMask>(1u << ram_colors[(y / 8) * COLUMNS + x / 4].front());
    };

    // Each line cell's pairs by their summed costs; the first is its colours now.
    FliCells out;
    out.masks.assign(W * 200, 0);
    std::vector<std::vector<std::size_t>> line_pairs;
    for (std::size_t y = 0; y < 197; ++y)
        for (std::size_t c = 0; c < COLUMNS; ++c) {
            const std::size_t h = y == 196 ? 4 : 1;
            std::vector<float> sums(PAIRS, 0.0f);
            for (std::size_t yy = y; yy < y + h; ++yy)
                for (std::size_t x = 4 * c; x < 4 * c + 4; ++x)
                    for (std::size_t k = 0; k < PAIRS; ++k) sums[k] += costs[(yy * W + x) * PAIRS + k];
            line_pairs.push_back(lowest_value_indices(sums, 24));
            for (std::size_t yy = y; yy < y + h; ++yy)
                for (std::size_t x = 4 * c; x < 4 * c + 4; ++x)
                    out.masks[yy * W + x] = static_cast<ColorMask>(bits(line_pairs.back().front()) | ram_bit(x, yy) | BACKGROUND);
        }

    for (std::size_t i = 0; i < 925; ++i) {
        const std::size_t r = i / COLUMNS, c = i % COLUMNS;
        cell_solver::SolverCell cell{{copy_u16_block(out.masks, W, 4 * c, 8 * r, 4, 8)}, 4 * c, 8 * r, 4, 8, c, r};
        for (const std::size_t color : ram_colors[i]) {
            std::vector<ColorMask> block(32);
            for (std::size_t k = 0; k < 32; ++k) {
                const std::size_t line = std::min<std::size_t>(8 * r + k / 4, 196);
                block[k] = static_cast<ColorMask>(bits(line_pairs[line * COLUMNS + c].front()) | 1u << color | BACKGROUND);
            }
            add_unless_listed(cell, std::move(block));
        }
        out.ram.push_back(std::move(cell));
    }
    for (std::size_t n = 0; n < line_pairs.size(); ++n) {
        const std::size_t y = n / COLUMNS, c = n % COLUMNS, h = y == 196 ? 4 : 1;
        cell_solver::SolverCell cell{{copy_u16_block(out.masks, W, 4 * c, y, 4, h)}, 4 * c, y, 4, h, c, y};
        for (const std::size_t pair : line_pairs[n]) {
            std::vector<ColorMask> block(4 * h);
            for (std::size_t k = 0; k < 4 * h; ++k)
                block[k] = static_cast<ColorMask>(bits(pair) | ram_bit(4 * c, y + k / 4) | BACKGROUND);
            add_unless_listed(cell, std::move(block));
        }
        out.lines.push_back(std::move(cell));
    }
    return out;
}

}  // namespace kelvorin::core
