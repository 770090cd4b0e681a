// The FLI layer of a multicolour FLI + sprites picture (160 x 200 wide pixels), solved a character
// row at a time: each 4 x 2 cell's two screen colours and each 4 x 8 character cell's colour RAM,
// beside each line's background. The solver and the layer split both solve it; they differ in what
// a pixel costs, which they hand in as an evaluator, and in which pixels count.
//
// A character row R (0-24) is lines 8R to 8R + 7, its four line pairs the row pairs 4R to 4R + 3.
// Row pair 99 (lines 198-199) has no screen of its own: it shows row pair 98's colours, so in
// character row 24 the last line pair's pixels count for the third.
#pragma once

#include "core/fli/cell_costs.hpp"
#include "core/flispr/layers.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvorin::core {

inline constexpr std::size_t FLI_CHAR_ROWS = 25;

// What the FLI layer is solved from.
struct FliLayerInputs {
    std::span<const std::uint8_t> line_colors;  // the background of each of the 200 lines, 0-15
    std::span<const std::uint8_t> mask;         // a pixel each: 1 where the FLI layer must show it, 0 where it need not
    FliPixelEvaluator evaluator;
};

// A character cell's cost with one colour RAM colour: the least of each of its four line pairs,
// added in line-pair order, and the first pair of that least cost (its index in `ColorPairTable`).
struct McColumnCost {
    float cost = 0;
    std::array<std::uint8_t, 4> pairs{};
};

// Every column of character row `row` with colour RAM `color_ram`, from one sweep over the row's
// pixels that count. In row 24 the fourth line pair is pair 0 at cost 0.
std::array<McColumnCost, FLISPR_COLUMNS> mc_row_costs_for_color_ram(const FliLayerInputs& inputs, std::size_t row,
                                                                     std::uint8_t color_ram);

struct McRowCells {
    std::array<std::uint16_t, 4 * FLISPR_COLUMNS> pairs{};  // 40 a line pair: the lower colour in the low byte
    std::array<std::uint8_t, FLISPR_COLUMNS> color_ram{};
    float cost = 0;  // the columns' costs added in column order
};

// Character row `row`: each column takes the cheapest colour RAM (the lower colour on equal costs),
// never the background when all eight lines share one, since it would add nothing. The 16 colours
// are scored in parallel.
McRowCells choose_mc_row_cells(const FliLayerInputs& inputs, std::size_t row);

struct FliLayerSolution {
    std::array<std::uint16_t, FLISPR_CELLS> cells{};          // a screen pair a cell, as McRowCells holds them
    std::array<std::uint8_t, FLISPR_COLOR_RAM> color_ram{};  // 40 a character row
    float error = 0;                                          // the rows' costs added in row order
};

// Character rows first_row to end_row - 1 (within 0-25), one job a row, in parallel; the other rows
// stay 0. When row 24 is solved, row pair 99 takes row pair 98's pairs.
FliLayerSolution solve_fli_layer_rows(const FliLayerInputs& inputs, std::size_t first_row, std::size_t end_row);

}  // namespace kelvorin::core
