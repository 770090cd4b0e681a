/*
 * Chooses the FLI colours under the sprites for koalafli: one colour RAM colour for each character
 * cell and a pair of screen colours for each of its line pairs. For a fixed colour RAM colour the
 * line pairs don't affect each other, so each takes its cheapest pair; trying the colours in turn
 * and keeping the cheapest sum then gives the best cell. Character rows are independent as well
 * and are solved in parallel. The bottom row is special throughout: its last two line pairs share
 * one choice.
 */
#include "core/flispr/fli_layer.hpp"

#include "core/color/quantize.hpp"
#include "core/error.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace kelvorin::core {
namespace {

constexpr std::size_t WIDTH = 160, PAIRS = ColorPairTable::count, LINE_PAIRS = 4;
constexpr std::size_t LAST_ROW = FLI_CHAR_ROWS - 1;

void check_inputs(const FliLayerInputs& inputs, std::size_t row) {
    ensure(inputs.line_colors.size() == FLISPR_LINES && inputs.mask.size() == WIDTH * FLISPR_LINES,
           "the FLI layer: line colours or a mask of another size than the picture");
    ensure(row < FLI_CHAR_ROWS, "the FLI layer: a character row past 24");
    // Line colours are compared with colour RAM candidates 0-15, so a value with upper bits set
    // would match none of them.
    ensure(std::ranges::all_of(inputs.line_colors, [](std::uint8_t c) { return c < 16; }),
           "the FLI layer: a line colour above 15");
}

// The background all eight lines of the row share, if they do.
std::optional<std::uint8_t> shared_background(std::span<const std::uint8_t> line_colors, std::size_t row) {
    const std::span<const std::uint8_t> lines = line_colors.subspan(8 * row, 8);
    if (std::ranges::all_of(lines, [&](std::uint8_t c) { return c == lines[0]; })) return lines[0];
    return std::nullopt;
}

// The first colour goes in the low byte: the pair 2, 5 becomes $0502.
std::uint16_t pair_entry(std::size_t index) {
    const ColorPair& pair = ColorPairTable::pairs()[index];
    return static_cast<std::uint16_t>(pair[0] | pair[1] << 8);
}

}  // namespace

// Returns, for every column, the cheapest pair of each line pair and their summed cost if the
// whole row had this colour RAM colour.
std::array<McColumnCost, FLISPR_COLUMNS> mc_row_costs_for_color_ram(const FliLayerInputs& inputs, std::size_t row,
                                                                     std::uint8_t color_ram) {
    check_inputs(inputs, row);
    ensure(color_ram < 16, "mc_row_costs_for_color_ram: a colour RAM colour above 15");
    // Line pair, then column, then pair.
    std::vector<float> totals(LINE_PAIRS * FLISPR_COLUMNS * PAIRS, 0.0f);
    // The running costs of one cell, an entry for each colour pair. The pixels of its two lines,
    // four on each, are all evaluated into the same span.
    const auto at = [&](std::size_t line_pair, std::size_t column) {
        return std::span(totals).subspan((line_pair * FLISPR_COLUMNS + column) * PAIRS, PAIRS);
    };
    for (std::size_t line = 0; line < 8; ++line) {
        const std::size_t first = (8 * row + line) * WIDTH;
        // Pixels outside the mask cost nothing. A cell with no masked pixel keeps zeros for every
        // pair and ends with pair 0 at cost 0.
        for (std::size_t x = 0; x < WIDTH; ++x)
            if (inputs.mask[first + x] != 0) inputs.evaluator(first + x, color_ram, at(line / 2, x / 4));
    }
    if (row == LAST_ROW)
        for (std::size_t column = 0; column < FLISPR_COLUMNS; ++column) {
            const std::span<float> third = at(2, column), fourth = at(3, column);
            for (std::size_t q = 0; q < PAIRS; ++q) third[q] += fourth[q];
            std::ranges::fill(fourth, 0.0f);
        }
    std::array<McColumnCost, FLISPR_COLUMNS> out{};
    for (std::size_t column = 0; column < FLISPR_COLUMNS; ++column)
        for (std::size_t line_pair = 0; line_pair < LINE_PAIRS; ++line_pair) {
            const std::span<const float> costs = at(line_pair, column);
            std::size_t best = 0;
            // Strictly less, so equal costs keep the lowest pair index.
            for (std::size_t q = 1; q < PAIRS; ++q)
                if (costs[q] < costs[best]) best = q;
            out[column].pairs[line_pair] = static_cast<std::uint8_t>(best);
            out[column].cost += costs[best];
        }
    return out;
}

McRowCells choose_mc_row_cells(const FliLayerInputs& inputs, std::size_t row) {
    check_inputs(inputs, row);
    const std::optional<std::uint8_t> background = shared_background(inputs.line_colors, row);
    // With one background down the whole row, the same colour in colour RAM would add nothing to
    // the cell. If the lines differ, all 16 are tried.
    const auto offered = [&](std::size_t k) { return !background || k != *background; };
    std::array<std::array<McColumnCost, FLISPR_COLUMNS>, 16> by_color{};
    parallel_for(16, [&](std::size_t k) {
        if (offered(k)) by_color[k] = mc_row_costs_for_color_ram(inputs, row, static_cast<std::uint8_t>(k));
    });
    McRowCells out;
    for (std::size_t column = 0; column < FLISPR_COLUMNS; ++column) {
        std::optional<std::size_t> best;
        // The test for offered colours is needed again here: a skipped colour still has its
        // initial cost of 0 and would win. At most one colour is skipped, so `best` is always set.
        for (std::size_t k = 0; k < 16; ++k)
            if (offered(k) && (!best || by_color[k][column].cost < by_color[*best][column].cost)) best = k;
        const McColumnCost& chosen = by_color[*best][column];
        out.color_ram[column] = static_cast<std::uint8_t>(*best);
        for (std::size_t line_pair = 0; line_pair < LINE_PAIRS; ++line_pair)
            out.pairs[line_pair * FLISPR_COLUMNS + column] = pair_entry(chosen.pairs[line_pair]);
        out.cost += chosen.cost;
    }
    return out;
}

// Results sit at their place in the whole picture, not relative to first_row; rows outside the
// range keep their initial values, and an empty range returns them all untouched.
FliLayerSolution solve_fli_layer_rows(const FliLayerInputs& inputs, std::size_t first_row, std::size_t end_row) {
    ensure(first_row <= FLI_CHAR_ROWS && end_row <= FLI_CHAR_ROWS, "solve_fli_layer_rows: character rows past 24");
    FliLayerSolution out;
    if (first_row >= end_row) return out;
    std::vector<McRowCells> rows(end_row - first_row);
    parallel_for(rows.size(), [&](std::size_t i) { rows[i] = choose_mc_row_cells(inputs, first_row + i); });
    // Adding up in row order, after the parallel part, keeps the error total the same from run to
    // run.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t row = first_row + i;
        std::ranges::copy(rows[i].pairs, out.cells.begin() + static_cast<std::ptrdiff_t>(4 * row * FLISPR_COLUMNS));
        std::ranges::copy(rows[i].color_ram, out.color_ram.begin() + static_cast<std::ptrdiff_t>(row * FLISPR_COLUMNS));
        out.error += rows[i].cost;
    }
    // Line pair 99 takes the cells of line pair 98, for which both were costed. This is done only
    // when the range includes the bottom row.
    if (end_row == FLI_CHAR_ROWS)
        std::copy_n(out.cells.begin() + 98 * FLISPR_COLUMNS, FLISPR_COLUMNS, out.cells.begin() + 99 * FLISPR_COLUMNS);
    return out;
}

}  // namespace kelvorin::core
