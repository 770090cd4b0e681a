/*
 * Checks how the hires solver gets from pair costs per pixel to the colours of cells, sprites and
 * pixel masks. Costs are summed into a 16 x 16 matrix per sprite pixel cell and per free-column
 * cell; from these come the table of each 8-pixel cell, its cheapest pair, the costs of the sprite
 * grid and finally the masks. Most tests recompute a step by plain loops over random costs and
 * compare exactly. The others use costs made so that the right colours are known beforehand.
 */
#include "core/flispr/hires.hpp"

#include "core/error.hpp"
#include "core/fli/cell_costs.hpp"
#include "core/flispr/hires_cells.hpp"
#include "core/flispr/pair_matrix.hpp"
#include "core/flispr/solve.hpp"
#include "tests/core/flispr/solver_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace kelvorin::core {
namespace {

using testing::SolverInputs;

constexpr std::size_t PAIRS = ColorPairTable::count;

std::size_t pair(std::size_t a, std::size_t b) { return pair_index_table()[a][b]; }

// Every pixel's pairs cost `other` but the one `wanted` gives it at (x, y), which costs 0.
std::vector<float> wanting(const std::function<std::size_t(std::size_t x, std::size_t y)>& wanted, float other = 10) {
    // Each pixel has PAIRS costs in a row, pixels running line by line, so a pair's cost is at (y
    // * 320 + x) * PAIRS + pair. Exactly one entry per pixel becomes 0.
    std::vector<float> out(320 * FLISPR_LINES * PAIRS, other);
    for (std::size_t y = 0; y < FLISPR_LINES; ++y)
        for (std::size_t x = 0; x < 320; ++x) out[(y * 320 + x) * PAIRS + wanted(x, y)] = 0;
    return out;
}

// The costs are drawn directly instead of being derived from a picture, and the fixed seed lets a
// failing comparison be repeated.
SolverInputs random_inputs(unsigned seed) {
    SolverInputs in(FlisprKind::hires);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> cost(0, 100);
    in.costs.resize(in.pixels() * PAIRS);
    for (float& c : in.costs) c = cost(random);
    return in;
}

TEST(HiresCellSpriteTable, NothingUnderSprite0TheFreeColumnAloneElseEachSpritePixelCellAtItsCheapest) {
    const SolverInputs in = random_inputs(33);
    const HiresPairMatrices matrices = sprite_cell_pair_matrices(in.solver());
    // Row pair r's free column: its 16 pixels, line 2 r first.
    for (const std::size_t r : {std::size_t{0}, std::size_t{63}, std::size_t{99}}) {
        // Float sums depend on the order of adding, and the comparison below is exact, so the
        // pixels are added line by line, left to right.
        std::array<float, PAIRS> sums{};
        for (std::size_t y = 2 * r; y < 2 * r + 2; ++y)
            for (std::size_t x = 312; x < 320; ++x)
                for (std::size_t q = 0; q < PAIRS; ++q) sums[q] += in.costs[(y * 320 + x) * PAIRS + q];
        ASSERT_EQ(matrices.free_columns[r], expand_pair_sums(sums)) << r;
    }
    FlisprBandColors bands{};
    for (std::size_t b = 0; b < bands.size(); ++b) bands[b] = static_cast<std::uint8_t>(b * 7 % 16);
    SpriteCellLayers layers = sprite_cell_layers(0x0905, bands);
    // This cell is in row pair 40, one of those visited below, and is the left half of cell column
    // 8. It shows that a missing layer colour is skipped and not used as an index.
    layers.colors[0][72 * 40 + 10] = NO_SPRITE_COLOR;  // offers only $D026 and its band colour
    for (const SpriteCellLayers& given : {no_sprite_cell_layers(), layers})
        for (const std::size_t r : {std::size_t{0}, std::size_t{14}, std::size_t{40}, std::size_t{99}})
            for (std::size_t column = 0; column < FLISPR_COLUMNS; ++column) {
                const CellCostMatrix table = hires_cell_sprite_table(matrices, given, r, column);
                // An all-zero table means that no pair is better than another here, as sprite 0
                // covers these columns.
                if (column < 3) {
                    ASSERT_EQ(table, CellCostMatrix{}) << r << " " << column;
                    continue;
                }
                if (column == 39) {
                    ASSERT_EQ(table, matrices.free_columns[r]) << r;
                    continue;
                }
                for (std::size_t f = 0; f < 16; ++f)
                    for (std::size_t z = 0; z < 16; ++z) {
                        float want = 0;
                        // The two sprite pixel cells of the column: row pair 40, column 8 gives
                        // 2890 and 2891.
                        for (std::size_t k = 72 * r + 2 * (column - 3); k < 72 * r + 2 * (column - 3) + 2; ++k) {
                            const PairCostMatrix& m = matrices.sprite_cells[k];
                            // A clear sprite pixel shows the 0-colour, so that is the starting
                            // cost and a sprite colour counts only where it is cheaper. The
                            // minimum is taken per sprite pixel cell before adding, since the two
                            // halves may show different sprite colours under the same pair.
                            float cost = m[16 * f + z];
                            for (const auto& layer : given.colors)
                                if (layer[k] != NO_SPRITE_COLOR) cost = std::min(cost, m[16 * f + layer[k]]);
                            want += cost;
                        }
                        ASSERT_EQ(table[16 * f + z], want) << r << " " << column << " " << f << " " << z;
                    }
            }
    // Row pair 100 and column 40 are the first indices out of range.
    EXPECT_THROW(hires_cell_sprite_table(matrices, layers, 100, 5), Panic);
    EXPECT_THROW(hires_cell_sprite_table(matrices, layers, 5, 40), Panic);
}

TEST(ChooseHiresCells, EachCellItsFirstCheapestEntryRowPairs98And99Together) {
    const SolverInputs in = random_inputs(21);
    const HiresPairMatrices matrices = sprite_cell_pair_matrices(in.solver());
    FlisprBandColors bands{};
    for (std::size_t b = 0; b < bands.size(); ++b) bands[b] = static_cast<std::uint8_t>(b * 5 % 16);
    for (const SpriteCellLayers& layers : {no_sprite_cell_layers(), sprite_cell_layers(0x0201, bands)}) {
        const HiresCells cells = choose_hires_cells(matrices, layers);
        for (std::size_t r = 0; r < FLISPR_ROW_PAIRS; ++r)
            for (std::size_t c = 0; c < FLISPR_COLUMNS; ++c) {
                const std::size_t i = r * FLISPR_COLUMNS + c;
                if (c < 3) {
                    ASSERT_EQ(cells.one[i], 0) << r << " " << c;
                    ASSERT_EQ(cells.zero[i], 0) << r << " " << c;
                }
                // Row pair 99 can't have colours of its own, so it must repeat the pair that was
                // chosen for both.
                if (r == 99) {
                    ASSERT_EQ(cells.one[i], cells.one[i - FLISPR_COLUMNS]) << c;
                    ASSERT_EQ(cells.zero[i], cells.zero[i - FLISPR_COLUMNS]) << c;
                    continue;
                }
                CellCostMatrix table = hires_cell_sprite_table(matrices, layers, r, c);
                if (r == 98) {
                    const CellCostMatrix next = hires_cell_sprite_table(matrices, layers, 99, c);
                    for (std::size_t e = 0; e < table.size(); ++e) table[e] += next[e];
                }
                const std::size_t best = cheapest_entry(table);
                ASSERT_EQ(cells.one[i], best / 16) << r << " " << c;
                ASSERT_EQ(cells.zero[i], best % 16) << r << " " << c;
            }
    }
}

TEST(ChooseHiresCells, LinesBeyond197DecideRowPair98) {
    // Column 39: lines 196-197 want 1 and 2 a little, lines 198-199 want 4 and 5 more.
    SolverInputs in(FlisprKind::hires);
    in.costs.assign(in.pixels() * PAIRS, 0);
    for (std::size_t y = 196; y < 200; ++y)
        for (std::size_t x = 312; x < 320; ++x) {
            float* costs = in.costs.data() + (y * 320 + x) * PAIRS;
            std::fill_n(costs, PAIRS, y < 198 ? 1.0f : 5.0f);
            costs[y < 198 ? pair(1, 2) : pair(4, 5)] = 0;
        }
    const HiresCells cells = choose_hires_cells(sprite_cell_pair_matrices(in.solver()), no_sprite_cell_layers());
    EXPECT_EQ(cells.one[98 * FLISPR_COLUMNS + 39], 4);
    EXPECT_EQ(cells.zero[98 * FLISPR_COLUMNS + 39], 5);
    EXPECT_EQ(cells.zero[97 * FLISPR_COLUMNS + 39], 0) << "every entry ties: colours 0";
}

TEST(HiresGridCosts, EachSpritePixelCellUnderItsCellsOneColour) {
    const SolverInputs in = random_inputs(5);
    const HiresPairMatrices matrices = sprite_cell_pair_matrices(in.solver());
    const HiresCells cells = choose_hires_cells(matrices, no_sprite_cell_layers());
    const HiresGridCosts grid = hires_grid_costs(matrices, cells);
    for (const std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{71}, std::size_t{4000}, SPRITE_CELLS - 1}) {
        // The way back from a sprite pixel cell to its 8-pixel cell: 4000 is row pair 55, position
        // 40, so column 23 and cell 2223.
        const std::size_t cell = k / 72 * 40 + 3 + k % 72 / 2;
        const PairCostMatrix& m = matrices.sprite_cells[k];
        // The 1-colour is held fixed while x runs through the colours behind it; the current cost
        // is the same row read at the cell's own 0-colour.
        for (std::size_t x = 0; x < 16; ++x) ASSERT_EQ(grid.costs[k][x], m[16 * cells.one[cell] + x]) << k;
        ASSERT_EQ(grid.current[k], m[16 * cells.one[cell] + cells.zero[cell]]) << k;
    }
    // Sprite pixel cell 0's matrix: its 8 pixels (x 24-27, lines 0-1), line 0 first.
    std::array<float, PAIRS> sums{};
    for (std::size_t y = 0; y < 2; ++y)
        for (std::size_t x = 24; x < 28; ++x)
            for (std::size_t q = 0; q < PAIRS; ++q) sums[q] += in.costs[(y * 320 + x) * PAIRS + q];
    EXPECT_EQ(matrices.sprite_cells[0], expand_pair_sums(sums));
}

TEST(ChooseHiresColors, AllCostsTiedGiveColourZeroEverywhere) {
    SolverInputs in(FlisprKind::hires);
    // With every pair at the same cost, only the tie rules decide, and they must lead to colour 0
    // throughout.
    in.costs.assign(in.pixels() * PAIRS, 1.0f);
    const FlisprSolver solver = in.solver();
    const HiresColors colors = choose_hires_colors(solver, sprite_cell_pair_matrices(solver));
    EXPECT_EQ(colors.dominant, 0);
    EXPECT_EQ(colors.shared, 0) << "both shared colours the default, no other colour counted";
    EXPECT_EQ(colors.band_colors, FlisprBandColors{});
    EXPECT_EQ(colors.cells.one, (std::array<std::uint8_t, FLISPR_CELLS>{}));
    EXPECT_EQ(colors.cells.zero, (std::array<std::uint8_t, FLISPR_CELLS>{}));
    EXPECT_EQ(colors.shown, std::vector<std::uint8_t>(SPRITE_CELLS, 0)) << "equal costs leave every sprite pixel clear";
}

TEST(ChooseHiresColors, OneAllowedColourIsEveryMaskAndTheDominantColour) {
    SolverInputs in(FlisprKind::hires);
    in.allowed = color_bit(7);
    in.costs = flispr_pair_costs(in.lab, palette_to_lab(in.palette), in.dither, DitherMethod::none, 1, in.allowed);
    const FlisprSolver solver = in.solver();
    const HiresColors colors = choose_hires_colors(solver, sprite_cell_pair_matrices(solver));
    EXPECT_EQ(colors.dominant, 7);
    // A pixel whose colours are all outside the allowed set gets the whole set, here 7 alone,
    // which also covers columns 0-2, where the cells hold colour 0.
    const std::vector<ColorMask> masks = hires_pixel_masks(colors, in.allowed);
    EXPECT_EQ(masks, std::vector<ColorMask>(in.pixels(), color_bit(7)));
}

TEST(ChooseHiresColors, ASpritePixelCellThatCantShowItsBandColourNeverDoes) {
    // Sprite pixel cells left in their cell want 2 and 3, right ones 2 and 4; $D025 and $D026 are
    // fixed to colours nobody wants, so the bands take 4.
    SolverInputs in(FlisprKind::hires);
    // Within each cell under sprites 1 to 6, x 24-27 wants 2 and 3 and x 28-31 wants 2 and 4. One
    // pair can't serve both halves, so the cell takes 2 and 3 and the right half needs a sprite
    // pixel in colour 4.
    in.costs = wanting([](std::size_t x, std::size_t) {
        return x >= 24 && x < 312 && (x - 24) / 4 % 2 == 1 ? pair(2, 4) : pair(2, 3);
    });
    in.fli.d025 = 14, in.fli.d026 = 15;
    const FlisprSolver solver = in.solver();
    const HiresColors colors = choose_hires_colors(solver, sprite_cell_pair_matrices(solver));
    EXPECT_EQ(colors.shared, 0x0F0E);
    for (std::size_t b = 5; b < SPRITE_BAND_COUNT; ++b) EXPECT_EQ(colors.band_colors[b], 4) << b;
    const SpritePixelTables& tables = sprite_pixel_tables();
    // These row pairs are 21 apart, one sprite height of double-height rows, and each is the last
    // row of a band of sprite 6.
    for (const std::size_t r : {14u, 35u, 56u, 77u, 98u}) {
        EXPECT_EQ(colors.shown[r * 72 + 69], 4) << "pixel 9 of sprite 6 shows its band colour on row pair " << r;
        // Pixels 10 and 11 both lie in column 38. On row pair 14, colour 3 or 4 behind 2 costs
        // that cell 80 either way, as one half always misses its colour, and the tie goes to the
        // lower entry, 3.
        for (const std::size_t k : {r * 72 + 70, r * 72 + 71}) {
            ASSERT_EQ(tables.usable[k], 0);
            const std::uint8_t z = colors.cells.zero[k / 72 * 40 + 3 + k % 72 / 2];
            EXPECT_EQ(z, 3);
            EXPECT_EQ(colors.shown[k], z) << "clear, not its band colour, on row pair " << r;
        }
    }
}

TEST(HiresPixelMasks, TheCellsOneColourAndWhatShowsBehindIt) {
    std::mt19937 random(17);
    HiresColors colors;
    for (std::size_t i = 0; i < FLISPR_CELLS; ++i) {
        colors.cells.one[i] = static_cast<std::uint8_t>(random() % 16);
        colors.cells.zero[i] = static_cast<std::uint8_t>(random() % 16);
    }
    colors.shown.resize(SPRITE_CELLS);
    for (auto& c : colors.shown) c = static_cast<std::uint8_t>(random() % 16);
    // Allows colours 4 to 11, so random pairs can keep both colours, one or none.
    const ColorMask allowed = 0x0FF0;
    const std::vector<ColorMask> masks = hires_pixel_masks(colors, allowed);
    ASSERT_EQ(masks.size(), 320u * FLISPR_LINES);
    for (std::size_t y = 0; y < FLISPR_LINES; ++y)
        for (std::size_t x = 0; x < 320; ++x) {
            const std::size_t cell = y / 2 * 40 + x / 8;
            // Under sprites 1 to 6 the colour behind is known per sprite pixel cell and already
            // accounts for clear pixels; x 30, y 3 reads shown[73]. Elsewhere it is the cell's
            // 0-colour.
            const std::uint8_t behind =
                x >= 24 && x < 312 ? colors.shown[y / 2 * 72 + (x - 24) / 4] : colors.cells.zero[cell];
            const auto want = static_cast<ColorMask>(color_bit(colors.cells.one[cell]) | color_bit(behind));
            // Colours 5 and 2 leave only 5. Colours 1 and 14 leave nothing, and the mask becomes
            // the whole allowed set, so no mask is ever empty.
            ASSERT_EQ(masks[y * 320 + x], (want & allowed) != 0 ? want & allowed : allowed) << x << " " << y;
        }
}

}  // namespace
}  // namespace kelvorin::core
