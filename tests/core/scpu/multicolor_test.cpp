/*
 * Checks the conversion that gives the whole picture one background and each cell three colours.
 * The first tests pin the small steps on hand-made masks and lists: filling a cell's slots and
 * putting the background at the head of a row's list. The later ones solve a photo target, then
 * compare the outcome with masks, dithers or costs worked out again from the same context.
 */
#include "core/scpu/multicolor.hpp"

#include "core/cells/pairs.hpp"
#include "core/dither/dispatch.hpp"
#include "core/scpu/masks.hpp"
#include "tests/core/scpu/scpu_targets.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kelvorin::core {
namespace {

using Fixture = testing::ScpuFixture;
using Colours = std::vector<std::uint8_t>;

// Bit c stands for colour c, so {5, 3, 9} gives 32 + 8 + 512 = 552. Order and repeats don't change
// the result.
ColorMask mask_of(std::initializer_list<std::uint8_t> colours) {
    ColorMask m = 0;
    for (const std::uint8_t c : colours) m = static_cast<ColorMask>(m | 1u << c);
    return m;
}

TEST(CellColorSlots, OwnColoursAscendingTheReserveThirdAndMissingSlotsRepeated) {
    const std::uint8_t g = 5;
    const std::vector<ColorMask> masks{mask_of({g}), mask_of({g, 3, 9}), mask_of({g, 9, 3, 12}), mask_of({g, 7}),
                                       mask_of({3, 9, 12, 14})};
    // The background 5 takes no slot while the cell has another colour: {5, 3, 9} leaves 3 and 9,
    // and the free slot repeats the 3. A cell of nothing but 5 repeats the 5. The last mask has
    // four colours besides the background, so its highest, 14, finds no slot.
    EXPECT_EQ(cell_color_slots(masks, g, std::nullopt),
              (std::vector<ScpuCell>{{5, 5, 5}, {3, 9, 3}, {3, 9, 12}, {7, 7, 7}, {3, 9, 12}}));
    const std::vector<ColorMask> reserved{mask_of({g, 9}), mask_of({g, 3, 9}), mask_of({g}), mask_of({g, 2, 9, 11})};
    // The reserve 9 sits in the third slot even where the mask lacks it, as in the third case, and
    // is not used to fill the first two. So {5, 3, 9} has only the 3 for two slots, and {5, 9} has
    // nothing left and falls back on the background.
    EXPECT_EQ(cell_color_slots(reserved, g, 9), (std::vector<ScpuCell>{{5, 5, 9}, {3, 3, 9}, {5, 5, 9}, {2, 11, 9}}));
}

TEST(CellColorSlots, RowListsTakeTheBackgroundFirstAndOnce) {
    std::array<Colours, SCPU_ROWS> rows{};
    rows[0] = {5, 0, 5};
    rows[2] = {1, 2, 5, 3};
    const auto out = with_background_first(rows, 5);
    EXPECT_EQ(out[0], (Colours{5, 0}));
    EXPECT_EQ(out[1], (Colours{5}));
    EXPECT_EQ(out[2], (Colours{5, 1, 2, 3}));
    EXPECT_EQ(out[24], (Colours{5}));
}

// A hint as the SuperCPU solver hands it: lists the result keeps as they are.
ScpuState hint_of() {
    ScpuState hint;
    hint.candidates.resize(SCPU_CELLS);
    ScpuCandidate c;
    c.colors = {1, 2, 3};
    // Two equal candidates, so a result that dropped repeats would no longer match the hint.
    hint.candidates[17] = {c, c};
    hint.row_colors[3] = {4, 8};
    return hint;
}

TEST(SolveMulticolorCells, OneBackgroundThreeColoursACellAndTheHintsLists) {
    for (const VicModel vic : {VicModel::c64, VicModel::c64c})
        for (const bool refine : {false, true}) {
            SCOPED_TRACE(::testing::Message() << vic.name() << (refine ? " refined" : ""));
            const Fixture f(testing::photo_scpu_target(), ALL_COLORS, std::nullopt, vic);
            const MulticolorCells out = solve_multicolor_cells(f.context, DitherMethod::floyd, refine, hint_of());
            const std::uint8_t g = out.state.backgrounds.at(0);
            EXPECT_EQ(out.state.backgrounds, Colours(SCPU_STRIPS, g));
            EXPECT_EQ(out.state.cells.size(), SCPU_CELLS);
            EXPECT_EQ(out.state.candidates, hint_of().candidates);
            // The hint's 4 and 8 add up to 12, so 12 - g is the other one when the background is
            // either of them: g = 4 gives {4, 8} and g = 8 gives {8, 4}.
            const Colours row3 = g == 4 || g == 8 ? Colours{g, static_cast<std::uint8_t>(12 - g)} : Colours{g, 4, 8};
            EXPECT_EQ(out.state.row_colors[3], row3);
            EXPECT_EQ(out.state.row_colors[0], Colours{g});
            const std::vector<ColorMask> masks = scpu_pixel_color_masks(out.state.cells, out.state.backgrounds, vic);
            ASSERT_EQ(out.pixels.size(), SCPU_PIXELS);
            for (std::size_t i = 0; i < SCPU_PIXELS; ++i) ASSERT_TRUE(masks[i] >> out.pixels[i] & 1) << i;
            // The pixels are the dither of those masks (a refinement ends with one, under diffusion a
            // full one), and the old C64's cells are refined when asked, the C64C's never.
            const auto plain = dither_picture(f.target, f.context.palette_lab, f.context.dither,
                                              std::span<const ColorMask>(masks), std::nullopt, 2, 1);
            EXPECT_EQ(out.pixels, plain);
            const CellSolution first = multicolor_cell_solution(f.context, DitherMethod::floyd, refine);
            // Both sides are truth values: the cells must equal the first solution's slots in
            // three of the four combinations and must differ in the fourth, refining on the old
            // C64. That one needs a photo in which refining has something to change.
            EXPECT_EQ(out.state.cells == cell_color_slots(first.masks, g, std::nullopt), !(refine && vic == VicModel::c64));
        }
}

TEST(SolveMulticolorCells, UnderTheC64CTheBackgroundStaysOffTheGreyDots) {
    const Fixture f(testing::photo_scpu_target(), ALL_COLORS, std::nullopt, VicModel::c64c, DitherMethod::bayer4);
    const MulticolorCells out = solve_multicolor_cells(f.context, DitherMethod::bayer4, false, ScpuState{});
    const std::uint8_t g = out.state.backgrounds.at(0);
    std::size_t dots = 0;
    for (std::size_t y = 0; y < SCPU_HEIGHT; ++y)
        for (std::size_t x = 0; x < SCPU_WIDTH; ++x) {
            if (!is_grey_dot_pixel(x, y, VicModel::c64c)) continue;
            const ScpuCell& cell = out.state.cells[y / 8 * 40 + x / 4];
            const std::uint8_t p = out.pixels[y * SCPU_WIDTH + x];
            ASSERT_TRUE(p == cell[0] || p == cell[1] || p == cell[2]) << x << ", " << y;
            dots += p == g;
        }
    // One such pixel in each of 40 strips on the 175 lines that aren't badlines makes 7000, so the
    // limit fails only if all of them show the background.
    EXPECT_LT(dots, 7000u);  // only where the cell holds the background as a colour of its own
}

TEST(SolveMulticolorCells, TheReserveIsEveryCellsThirdColour) {
    for (const VicModel vic : {VicModel::c64, VicModel::c64c}) {
        const Fixture f(testing::photo_scpu_target(), ALL_COLORS, 6, vic);
        // Refining is on for the old C64, so the reserve has to survive that step too.
        const MulticolorCells out = solve_multicolor_cells(f.context, DitherMethod::floyd, vic == VicModel::c64, ScpuState{});
        for (const ScpuCell& cell : out.state.cells) ASSERT_EQ(cell[2], 6);
    }
}

TEST(SolveMulticolorCells, HandShadingAtStrengthZeroNeverMixesAndRefiningTriesEveryBackground) {
    Fixture f(testing::photo_scpu_target(), ALL_COLORS, std::nullopt, VicModel::c64, DitherMethod::hand4);
    // Set before the plan and the solutions below, which all read this context.
    f.context.dither.strength = 0;
    const MixPlan plan = cell_mix_plan(f.context.palette_lab, f.context.dither, DitherMethod::hand4, 2, 1);
    EXPECT_EQ(plan.kind(), MixPlan::Kind::hand);
    EXPECT_EQ(plan.gain_threshold(), std::numeric_limits<float>::infinity());

    const CellSolution solution = multicolor_cell_solution(f.context, DitherMethod::hand4, true);
    std::size_t most = 0;
    for (const auto& list : solution.candidates) {
        EXPECT_GE(list.size(), 1u);
        EXPECT_LE(list.size(), 32u);
        most = std::max(most, list.size());
    }
    // Without this, the limits above would also pass with one set a cell, which is what the fast
    // run below must give.
    EXPECT_GT(most, 1u);
    // The background is the best of all sixteen, not only of the four commonest.
    const std::vector<float> costs = compute_cell_pair_costs(f.context.target_lab, 160, 200, f.context.palette_lab, 4, 8,
                                                             plan, f.context.dither.spread);
    const Colours every{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const auto ranked = rank_backgrounds(costs, 32, 3, std::nullopt, ALL_COLORS, every);
    EXPECT_EQ(solution.background, ranked.front().background);
    // Fast: one set a cell.
    const CellSolution fast = multicolor_cell_solution(f.context, DitherMethod::hand4, false);
    for (const auto& list : fast.candidates) EXPECT_EQ(list.size(), 1u);
}

}  // namespace
}  // namespace kelvorin::core
