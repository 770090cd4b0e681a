/*
 * Checks which colour pairs and colour RAM the FLI layer solver picks, by feeding it invented
 * costs whose best answer is known beforehand. Each test adjusts a Made, hands its inputs() to the
 * solver for one colour RAM, one character row or a range of rows, and compares the choices and
 * costs. The costs are small whole numbers, so the floats can be compared exactly.
 */
#include "core/flispr/fli_layer.hpp"

#include "core/color/quantize.hpp"
#include "core/error.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kelvorin::core {
namespace {

constexpr std::size_t W = 160, PIXELS = W * 200;

// The first colour goes in the low byte and the second in the high byte: entry(2, 7) is 2 + 7 *
// 256 = 1794.
std::uint16_t entry(std::uint8_t a, std::uint8_t b) { return static_cast<std::uint16_t>(a | b << 8); }

// Every pair costs 1 a pixel but the pair the pixel's line wants, and colour RAM colours but those
// in `cheap` cost 1 more; lines in `heavy` weigh double.
struct Made {
    std::vector<std::uint8_t> lines = std::vector<std::uint8_t>(200, 0);
    std::vector<std::uint8_t> mask = std::vector<std::uint8_t>(PIXELS, 1);
    std::vector<std::size_t> wanted_pair = std::vector<std::size_t>(200, 0);
    std::vector<std::uint8_t> cheap;
    // 200 is past the last line, so by default no line is heavy.
    std::size_t heavy_from = 200;

    FliLayerInputs inputs() const {
        // The callback captures this, so the Made must outlive the inputs. It adds to the totals
        // instead of setting them, as they build up over the pixels of a cell. A heavy pixel that
        // misses both its pair and a cheap colour RAM adds 2 * (1 + 1) = 4.
        return {lines, mask, [this](std::size_t pixel, std::uint8_t color_ram, std::span<float> totals) {
                    const std::size_t y = pixel / W;
                    const float weight = y >= heavy_from ? 2.0f : 1.0f;
                    const float ram = std::ranges::find(cheap, color_ram) != cheap.end() ? 0.0f : 1.0f;
                    for (std::size_t q = 0; q < totals.size(); ++q)
                        totals[q] += weight * ((q == wanted_pair[y] ? 0.0f : 1.0f) + ram);
                }};
    }
};

TEST(FliLayerRows, TheCheapestColourRamTheLowerOnEqualCosts) {
    Made m;
    // 9 comes first in the list but 4 must win: both cost nothing, and a tie goes to the lower
    // number, not to the order here.
    m.cheap = {9, 4};
    for (std::size_t y = 8; y < 16; ++y) m.wanted_pair[y] = ColorPairTable::index(2, 7);
    const McRowCells row = choose_mc_row_cells(m.inputs(), 1);
    for (std::size_t c = 0; c < FLISPR_COLUMNS; ++c) {
        EXPECT_EQ(row.color_ram[c], 4);
        // Pairs are stored by line pair, then column, with four line pairs to a character row.
        for (std::size_t lp = 0; lp < 4; ++lp) EXPECT_EQ(row.pairs[lp * FLISPR_COLUMNS + c], entry(2, 7));
    }
    EXPECT_EQ(row.cost, 0.0f);
}

TEST(FliLayerRows, NeverTheBackgroundAllEightLinesShare) {
    Made m;
    m.cheap = {6};
    std::fill(m.lines.begin() + 16, m.lines.begin() + 24, 6);
    const McRowCells shared = choose_mc_row_cells(m.inputs(), 2);
    EXPECT_EQ(shared.color_ram[0], 0) << "6 would be cheapest, but adds nothing to the background";
    // 40 cells of 4 x 8 pixels, each pixel paying 1 for the colour RAM.
    EXPECT_EQ(shared.cost, 40.0f * 32) << "every pixel misses its colour RAM";
    // One line with another background is enough to make 6 useful in the cell again.
    m.lines[23] = 5;
    const McRowCells mixed = choose_mc_row_cells(m.inputs(), 2);
    EXPECT_EQ(mixed.color_ram[0], 6);
    EXPECT_EQ(mixed.cost, 0.0f);
}

TEST(FliLayerRows, ACellNoPixelOfWhichCountsCostsNothing) {
    Made m;
    m.cheap = {3};
    // Columns 20 to 23 are the whole of cell 5, as a multicolour cell is 4 pixels wide.
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 20; x < 24; ++x) m.mask[y * W + x] = 0;
    const std::array<McColumnCost, FLISPR_COLUMNS> costs = mc_row_costs_for_color_ram(m.inputs(), 0, 11);
    EXPECT_EQ(costs[5].cost, 0.0f);
    // With no pixel counted every pair totals 0, and the tie goes to index 0.
    EXPECT_EQ(costs[5].pairs, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(costs[4].cost, 4.0f * 8);
    const McRowCells row = choose_mc_row_cells(m.inputs(), 0);
    EXPECT_EQ(row.color_ram[5], 1) << "the first colour RAM but the background every line shares";
    EXPECT_EQ(row.color_ram[4], 3);
}

TEST(FliLayerRows, TheLastRowsFourthLinePairCountsForTheThird) {
    Made m;
    for (std::size_t y = 192; y < 198; ++y) m.wanted_pair[y] = ColorPairTable::index(1, 5);
    m.wanted_pair[198] = m.wanted_pair[199] = ColorPairTable::index(4, 9);
    m.heavy_from = 198;
    m.cheap = {1};
    const std::array<McColumnCost, FLISPR_COLUMNS> costs = mc_row_costs_for_color_ram(m.inputs(), 24, 1);
    EXPECT_EQ(costs[7].pairs[2], ColorPairTable::index(4, 9)) << "lines 198-199 weigh more than 196-197";
    EXPECT_EQ(costs[7].pairs[3], 0);
    EXPECT_EQ(costs[7].cost, 8.0f) << "lines 196-197 miss their pair";

    const FliLayerSolution s = solve_fli_layer_rows(m.inputs(), 24, 25);
    EXPECT_EQ(s.cells[98 * FLISPR_COLUMNS + 7], entry(4, 9));
    EXPECT_EQ(s.cells[99 * FLISPR_COLUMNS + 7], entry(4, 9)) << "row pair 99 shows row pair 98's colours";
    EXPECT_EQ(s.cells[96 * FLISPR_COLUMNS + 7], entry(1, 5));
    EXPECT_EQ(s.error, 40 * 8.0f);
}

TEST(FliLayerRows, RowsOutsideTheRangeStayZero) {
    Made m;
    // Gives both lines of a line pair the same index, from 1 to 7, and neighbouring line pairs
    // different ones, so a result stored one line pair off would be noticed.
    for (std::size_t y = 0; y < 200; ++y) m.wanted_pair[y] = 1 + y / 2 % 7;
    m.cheap = {2};
    m.mask[30 * W + 50] = 0;
    m.heavy_from = 0;
    const FliLayerSolution s = solve_fli_layer_rows(m.inputs(), 3, 6);
    float error = 0;
    for (std::size_t row = 0; row < FLI_CHAR_ROWS; ++row)
        for (std::size_t c = 0; c < FLISPR_COLUMNS; ++c) {
            const bool inside = row >= 3 && row < 6;
            ASSERT_EQ(s.color_ram[row * FLISPR_COLUMNS + c], inside ? 2 : 0) << row;
            for (std::size_t lp = 0; lp < 4; ++lp) {
                const std::size_t y = 8 * row + 2 * lp;
                const ColorPair want = ColorPairTable::pairs()[m.wanted_pair[y]];
                ASSERT_EQ(s.cells[(4 * row + lp) * FLISPR_COLUMNS + c], inside ? entry(want[0], want[1]) : 0) << row;
            }
        }
    for (std::size_t row = 3; row < 6; ++row) error += choose_mc_row_cells(m.inputs(), row).cost;
    EXPECT_EQ(s.error, error);
    EXPECT_EQ(s.error, 0.0f);
    // An empty range is valid and solves nothing.
    const FliLayerSolution none = solve_fli_layer_rows(m.inputs(), 5, 5);
    EXPECT_EQ(none.error, 0.0f);
    EXPECT_EQ(none.cells, (std::array<std::uint16_t, FLISPR_CELLS>{}));
}

TEST(FliLayerRows, BrokenInputsAreProgrammingErrors) {
    Made m;
    // Rows run from 0 to 24, so 25 is refused as a row but is still valid as the end of a range.
    EXPECT_THROW(choose_mc_row_cells(m.inputs(), 25), Panic);
    EXPECT_THROW(solve_fli_layer_rows(m.inputs(), 0, 26), Panic);
    EXPECT_THROW(mc_row_costs_for_color_ram(m.inputs(), 0, 16), Panic);
    m.lines[3] = 16;
    EXPECT_THROW(choose_mc_row_cells(m.inputs(), 0), Panic);
    // Restored so that the last check can only panic over the mask, now one entry short.
    m.lines[3] = 0;
    m.mask.pop_back();
    EXPECT_THROW(choose_mc_row_cells(m.inputs(), 0), Panic);
}

}  // namespace
}  // namespace kelvorin::core
