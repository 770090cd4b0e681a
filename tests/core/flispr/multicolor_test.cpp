// The koalafli body of the FLI + sprites solver: the background trials, what a pixel costs under
// the FLI layer, which sprite pixel cells the sprites own, the band colours it leaves, the Best
// passes' candidates, and a whole solve.
#include "core/flispr/multicolor.hpp"

#include "core/cells/solve.hpp"
#include "core/color/quantize.hpp"
#include "core/error.hpp"
#include "core/flispr/mc_refine.hpp"
#include "core/flispr/pair_matrix.hpp"
#include "core/flispr/pixel_tables.hpp"
#include "core/flispr/solve.hpp"
#include "tests/core/flispr/solver_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace kelvorin::core {
namespace {

constexpr std::size_t W = 160;

testing::SolverInputs photo_inputs() {
    testing::SolverInputs in(FlisprKind::multicolor);
    in.costs = flispr_pair_costs(in.lab, palette_to_lab(in.palette), in.dither, in.dither.method, 2, in.allowed);
    return in;
}

const testing::SolverInputs& photo() {
    static const testing::SolverInputs in = photo_inputs();
    return in;
}

TEST(McBackground, AGivenAllowedBackgroundOrEveryLineSetTriesNothing) {
    const FlisprSolver solver = photo().solver();
    std::size_t solves = 0;
    EXPECT_EQ(choose_mc_background(solver, 6, {}, &solves), 6);
    EXPECT_EQ(solves, 0u);
    // All 200 lines set: the first candidate, no trial.
    const std::vector<OptionalColor> every(200, OptionalColor{3});
    const std::uint8_t first = list_background_candidates(solver.target_lab, solver.palette_lab, ALL_COLORS, 4).front();
    EXPECT_EQ(choose_mc_background(solver, std::nullopt, every, &solves), first);
    EXPECT_EQ(solves, 0u);
    // One line unset: the four candidates are tried.
    std::vector<OptionalColor> all_but_one = every;
    all_but_one[77].reset();
    choose_mc_background(solver, std::nullopt, all_but_one, &solves);
    EXPECT_EQ(solves, 4u);
    // A given background the settings don't allow is chosen anew among the allowed.
    FlisprSolver narrow = solver;
    narrow.allowed = static_cast<ColorMask>(color_bit(1) | color_bit(11) | color_bit(12));
    solves = 0;
    const std::uint8_t chosen = choose_mc_background(narrow, 6, {}, &solves);
    EXPECT_NE(narrow.allowed & color_bit(chosen), 0);
    EXPECT_EQ(solves, 3u) << "three allowed colours, three trials";
    // At Best every allowed colour is a candidate.
    narrow.best = true;
    solves = 0;
    choose_mc_background(narrow, std::nullopt, {}, &solves);
    EXPECT_EQ(solves, 3u);
}

TEST(McBackground, LineColoursTakeTheListElseTheBackground) {
    std::vector<OptionalColor> list(200);
    list[5] = 0x1A;
    const FlisprLineBackgrounds lines = mc_line_colors(4, list);
    EXPECT_EQ(lines[5], 0x0A);
    EXPECT_EQ(lines[4], 4);
    EXPECT_TRUE(std::ranges::all_of(mc_line_colors(9, {}), [](std::uint8_t c) { return c == 9; }));
}

TEST(McPixelLayerCost, TheLeastOfTheTenPairsItsFourColoursForm) {
    testing::SolverInputs in(FlisprKind::multicolor);
    in.costs.assign(in.pixels() * ColorPairTable::count, 50.0f);
    const PairIndexTable& index = pair_index_table();
    const std::size_t p = 9 * W + 5;  // line 9 (character row 1, row pair 4), column 1
    const auto cost = [&](std::uint8_t a, std::uint8_t b, float v) { in.costs[p * ColorPairTable::count + index[a][b]] = v; };
    cost(2, 7, 1.0f);  // the line's colour with the colour RAM
    cost(3, 3, 2.0f);
    cost(4, 5, 0.5f);  // a pair the cell doesn't have
    std::vector<std::uint8_t> lines(200, 0);
    lines[9] = 2;
    FliLayerSolution layer;
    layer.cells[4 * FLISPR_COLUMNS + 1] = static_cast<std::uint16_t>(3 | 4 << 8);
    layer.color_ram[1 * FLISPR_COLUMNS + 1] = 7;
    const FlisprSolver solver = in.solver();
    EXPECT_EQ(mc_pixel_layer_cost(solver, lines, layer, p), 1.0f);
    cost(3, 4, 0.25f);  // the cell's own pair
    EXPECT_EQ(mc_pixel_layer_cost(solver, lines, layer, p), 0.25f);
    EXPECT_EQ(mc_pixel_layer_cost(solver, lines, layer, p + 1), 50.0f);
    EXPECT_THROW(mc_pixel_layer_cost(solver, lines, layer, 200 * W), Panic);
}

TEST(McSpriteOwners, ASpriteOwnsACellOnlyWhereItIsStrictlyCheaper) {
    std::vector<std::array<float, 16>> costs(SPRITE_CELLS);
    for (auto& c : costs) c.fill(10.0f);
    std::vector<float> errors(SPRITE_CELLS, 5.0f);
    FlisprBandColors bands{};
    bands.fill(9);
    const std::uint16_t shared = 2 | 3 << 8;
    costs[0][2] = 5.0f;  // $D025 as dear as the FLI layer: it stays
    costs[1][3] = 4.0f;  // $D026 cheaper
    costs[2][2] = 4.0f;
    costs[2][3] = 4.0f;  // equal: $D025
    costs[3][9] = 1.0f;
    costs[3][2] = 1.0f;  // the band colour only when strictly cheaper than both shared ones
    costs[4][9] = 1.0f;
    costs[4][2] = 2.0f;
    // Sprite 6's last pixel of a band's last row may not show its band colour, only $D025 or $D026.
    const SpritePixelTables& tables = sprite_pixel_tables();
    const auto unusable = static_cast<std::size_t>(std::ranges::find(tables.usable, 0) - tables.usable.begin());
    ASSERT_LT(unusable, SPRITE_CELLS);
    costs[unusable][9] = 0.0f;
    costs[unusable][3] = 4.5f;
    const auto owners = mc_sprite_owners(costs, errors, shared, bands);
    EXPECT_EQ(owners[0], std::nullopt);
    EXPECT_EQ(owners[1], 3);
    EXPECT_EQ(owners[2], 2);
    EXPECT_EQ(owners[3], 2);
    EXPECT_EQ(owners[4], 9);
    EXPECT_EQ(owners[5], std::nullopt);
    EXPECT_EQ(owners[unusable], 3);
    // What the FLI layer still shows: right of sprite 0 and outside the owned cells.
    const std::vector<std::uint8_t> visible = mc_fli_visible(owners);
    EXPECT_EQ(visible[0], 0);
    EXPECT_EQ(visible[11], 0);
    EXPECT_EQ(visible[12], 1) << "cell 0, not owned";
    EXPECT_EQ(visible[14], 0) << "cell 1";
    EXPECT_EQ(visible[W + 15], 0);
    EXPECT_EQ(visible[159], 1);
}

TEST(McColors, ABandWithoutGainTakesTheBackgroundAndAnOwnsSlotStays) {
    // One flat colour: the FLI layer shows it all, so no sprite colour gains anything.
    RgbImage flat(W, 200, palette_rgb(BUILTIN_PALETTES[0].rgb, 14));
    testing::SolverInputs in(FlisprKind::multicolor, flat);
    in.costs = flispr_pair_costs(in.lab, palette_to_lab(in.palette), in.dither, in.dither.method, 2, in.allowed);
    in.fli.owns.assign(36, std::nullopt);
    in.fli.owns[20] = 5;
    const McColors colors = choose_mc_colors(in.solver(), std::nullopt, {});
    EXPECT_EQ(colors.band_colors[20], 5);
    for (std::size_t j = 5; j < 36; ++j) {
        if (j == 20) continue;
        EXPECT_EQ(colors.band_colors[j], colors.background) << j;
    }
    EXPECT_TRUE(std::ranges::none_of(colors.owners, [](const auto& o) { return o.has_value(); }));
}

TEST(McRefine, CandidatesKeepTheSpriteColourAndLeaveOutTheSharedBackground) {
    const testing::SolverInputs& in = photo();
    const FlisprSolver solver = in.solver();
    McColors colors = choose_mc_colors(solver, std::nullopt, {});
    // Character row 1 all on background 6; one sprite pixel cell of it owned.
    std::fill(colors.line_colors.begin() + 8, colors.line_colors.begin() + 16, 6);
    const std::size_t owned = 4 * SPRITE_CELL_COLUMNS + 0;  // row pair 4, wide pixels 12-13 (column 3)
    colors.owners[owned] = 10;
    const std::vector<ColorMask> masks = mc_pixel_masks(colors, solver.allowed);
    EXPECT_EQ(masks[8 * W + 12], color_bit(10));
    const std::vector<std::uint8_t> visible = mc_fli_visible(colors.owners);
    const McRefinement r{solver, colors, visible, masks};

    const McColorRamCandidates ram = mc_color_ram_candidates(r, MC_REFINED_COLUMNS);  // row 1, column 3
    ASSERT_GE(ram.cell.candidates.size(), 2u);
    EXPECT_LE(ram.cell.candidates.size(), 9u);
    EXPECT_EQ(ram.cell.x0, 12u);
    EXPECT_EQ(ram.cell.y0, 8u);
    EXPECT_EQ(ram.colors.size(), ram.cell.candidates.size());
    EXPECT_EQ(ram.colors.front(), colors.layer.color_ram[FLISPR_COLUMNS + 3]);
    for (std::size_t k = 1; k < ram.colors.size(); ++k) EXPECT_NE(ram.colors[k], 6) << "the row's only background";
    for (const auto& block : ram.cell.candidates) {
        EXPECT_EQ(block[0], color_bit(10));  // (12, 8)
        EXPECT_EQ(block[5], color_bit(10));  // (13, 9)
    }

    const cell_solver::SolverCell cell = mc_cell_candidates(r, 4 * MC_REFINED_COLUMNS);  // row pair 4, column 3
    ASSERT_GE(cell.candidates.size(), 2u);
    EXPECT_LE(cell.candidates.size(), 25u);
    for (const auto& block : cell.candidates) EXPECT_EQ(block[0], color_bit(10));
    const cell_solver::SolverCell last = mc_cell_candidates(r, MC_REFINED_CELLS - 1);
    EXPECT_EQ(last.h, 4u) << "row pair 98 decides lines 196-199";
    EXPECT_EQ(last.x0, 4u * 39);
    EXPECT_THROW(mc_cell_candidates(r, MC_REFINED_CELLS), Panic);
    EXPECT_THROW(mc_color_ram_candidates(r, MC_REFINED_COLOR_RAM), Panic);
}

TEST(SolveFlisprMulticolor, ReturnsItsBackgroundLinesAndPixelsWithinTheMasks) {
    const testing::SolverInputs& in = photo();
    FlisprSolver solver = in.solver();
    const FlisprSolution fast = solve_flispr_multicolor(solver, std::nullopt, {});
    ASSERT_TRUE(fast.background && fast.line_colors);
    EXPECT_TRUE(std::ranges::all_of(*fast.line_colors, [&](std::uint8_t c) { return c == *fast.background; }));
    EXPECT_EQ(fast.pixels.w, W);
    EXPECT_EQ(fast.pixels.h, 200u);
    const McColors colors = choose_mc_colors(solver, std::nullopt, {});
    EXPECT_EQ(colors.band_colors, fast.band_colors);
    EXPECT_EQ(colors.shared, fast.shared);
    // Every owned cell's pixels show its sprite colour.
    for (std::size_t k = 0; k < SPRITE_CELLS; ++k)
        if (colors.owners[k]) {
            const std::size_t top = 2 * (k / SPRITE_CELL_COLUMNS) * W + 12 + 2 * (k % SPRITE_CELL_COLUMNS);
            ASSERT_EQ(fast.pixels.data[top], *colors.owners[k]) << k;
        }
}

}  // namespace
}  // namespace kelvorin::core
