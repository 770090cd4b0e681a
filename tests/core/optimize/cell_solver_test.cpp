/*
 * Runs the whole solver, solve_cells_with_metric, and the helpers around it for scores, pair
 * costs, lowest values and mask blocks. The solver changes rendering and masks in place and
 * returns the choices with the mean error, so the tests compare all four with pictures dithered
 * and scored independently. Under error diffusion a changed cell also affects pixels outside it,
 * so a pass counts only if diffusing the whole picture again improves the error; SpillingCells is
 * built to fail that. Further tests demand the same bits from one worker and eight, and fix the
 * order and limits of the helpers.
 */
#include "core/optimize/cell_solver.hpp"

#include "core/color/metric.hpp"
#include "core/color/to_lab.hpp"
#include "core/dither/edges.hpp"
#include "core/optimize/block_renderers.hpp"
#include "core/parallel.hpp"
#include "tests/core/cells/photo.hpp"
#include "tests/core/optimize/fli_cells.hpp"
#include "tests/core/optimize/four_cells.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvorin::core::cell_solver {
namespace {

const PaletteColors& palette() { return BUILTIN_PALETTES[0].rgb; }
const LabPalette& palette_lab() { return test_palette_lab(); }

Dither dither_of(DitherMethod method) {
    Dither dither;
    dither.method = method;
    return dither;
}

// A diffusion of the whole picture made outside the solver, as the reference for its results.
// Kernel, strength and serpentine come from the same dither that the solver is given.
std::vector<std::uint8_t> diffused(const RgbImage& target, std::span<const ColorMask> masks, const Dither& dither,
                                   std::size_t pixel_width, OptionalEdges edges = std::nullopt) {
    return dither_error_diffusion(target, palette_lab(), masks, edges, get_diffusion_kernel(dither, pixel_width, 1),
                                  dither.strength, dither.serpentine, true)
        .indices;
}

TEST(SolveCellsWithMetric, FourCellsTakeTheirTrueColours) {
    for (const DitherMethod method : {DitherMethod::none, DitherMethod::floyd}) {
        FourCells fixture = four_cells(palette());
        const Dither dither = dither_of(method);
        // Kept because the solver overwrites fixture.masks; the last check needs the start to show
        // that the plane changed.
        const std::vector<ColorMask> start_masks = fixture.masks;
        IndexImage rendering(dither_picture(fixture.target, palette_lab(), dither,
                                            std::span<const ColorMask>(fixture.masks), std::nullopt, 1, 1),
                             16, 16);
        const float before = score_indexed_pixels(fixture.target, rendering.data, palette(), 1, 1);
        const CellSolution solution = solve_cells_with_metric(fixture.target, rendering, fixture.masks, fixture.cells,
                                                              FOUR_CELLS_GRID, dither, palette(), 1, 1, std::nullopt);
        EXPECT_EQ(solution.choices, (std::vector<std::size_t>{1, 1, 1, 1})) << method.name();
        EXPECT_LT(solution.mean_error, before);
        for (std::size_t i = 0; i < 256; ++i)
            ASSERT_EQ(palette_rgb(palette(), rendering.data[i]), fixture.target.data[i]) << method.name() << i;
        for (std::size_t n = 0; n < 4; ++n)
            EXPECT_EQ(copy_u16_block(fixture.masks, 16, fixture.cells[n].x0, fixture.cells[n].y0, 8, 8),
                      fixture.cells[n].candidates[1]);
        // The score is computed anew from the final pixels. The solver's own figure may have been
        // carried along by updates, so it is compared within a tolerance.
        EXPECT_NEAR(solution.mean_error, score_indexed_pixels(fixture.target, rendering.data, palette(), 1, 1), 1e-4);
        EXPECT_NE(fixture.masks, start_masks);
    }
}

// A left cell a little way from red towards cyan, shown red; beside it a cell of exact red that may
// also show cyan. Dithering the left cell with cyan lowers its own error, but the error it then hands
// on turns pixels of the right cell cyan: the whole picture gets worse.
struct SpillingCells {
    RgbImage target{16, 8};
    // Starts with red and cyan everywhere; the constructor narrows the left half to red. The plane
    // then equals candidate 0 of both cells, as choices of zero require.
    std::vector<ColorMask> masks = std::vector<ColorMask>(128, RED_CYAN);
    // After the candidates come x0, y0, width, height, column and row. The right cell has a single
    // candidate, so the left one alone can change.
    std::vector<SolverCell> cells{{{std::vector<ColorMask>(64, RED), std::vector<ColorMask>(64, RED_CYAN)}, 0, 0, 8, 8, 0, 0},
                                  {{std::vector<ColorMask>(64, RED_CYAN)}, 8, 0, 8, 8, 1, 0}};
    // Used by the initialisers above although declared after them, which C++ allows because
    // default member initialisers see the complete class.
    static constexpr ColorMask RED = 1u << 2, RED_CYAN = RED | 1u << 3;

    SpillingCells() {
        const Rgb red = palette_rgb(palette(), 2), cyan = palette_rgb(palette(), 3);
        // Nine hundredths of the way to cyan: red is still the nearer colour, but the error left
        // over adds up until a pixel turns cyan.
        const float t = 0.09f;
        for (std::size_t y = 0; y < 8; ++y)
            for (std::size_t x = 0; x < 16; ++x) {
                target.at(x, y) = x < 8 ? Rgb{red.r + t * (cyan.r - red.r), red.g + t * (cyan.g - red.g),
                                              red.b + t * (cyan.b - red.b)}
                                        : red;
                if (x < 8) masks[y * 16 + x] = RED;
            }
    }
};

TEST(SolveCellsWithMetric, APassWhoseDiffusionIsNoBetterIsUndone) {
    SpillingCells fixture;
    const Dither dither = dither_of(DitherMethod::floyd);
    const std::vector<ColorMask> start_masks = fixture.masks;
    // The state the solver has to come back to: the diffusion under the starting masks, and its
    // score.
    const std::vector<std::uint8_t> first = diffused(fixture.target, fixture.masks, dither, 1);
    const float start = score_indexed_pixels(fixture.target, first, palette(), 1, 1);

    // The first pass takes cyan into the left cell, and diffusing the picture again raises its error.
    {
        // Repeats by hand what a first pass does, on copies. Without it the test could not tell a
        // pass that was undone from one that found nothing, since both end in the starting state.
        DiffusionSetup setup{get_diffusion_kernel(dither, 1, 1), DiffusionPalette(palette_lab(), true),
                             diffusion_prepass(fixture.target, palette_lab(), std::span<const ColorMask>(start_masks)),
                             dither.strength, dither.serpentine};
        const DiffusionOutput full = diffuse_error(fixture.target, palette_lab(), std::span<const ColorMask>(start_masks),
                                                   std::nullopt, setup.kernel, setup.strength, setup.serpentine, true,
                                                   setup.prepass);
        const std::vector<Lab> lab = to_lab(fixture.target);
        const std::vector<WorkColor> linear = linear_picture(fixture.target);
        const BlockWalk walk{setup, full.work, lab, linear, std::nullopt, 16, nullptr};
        // The renderer reads start_masks, the masks of this diffusion, while the pass below writes
        // its choice into the separate copy masks.
        const DiffusedBlockRenderer renderer(walk, start_masks);
        IndexImage rendering(full.indices, 16, 8);
        PerceptualModel model(fixture.target, rendering, palette(), 1, 1);
        std::vector<ColorMask> masks = start_masks;
        std::vector<std::size_t> choices(2, 0);
        // One cell changes, because judged by its own block the left cell gains from cyan.
        ASSERT_EQ(refine_cell_choices(model, rendering, masks, fixture.cells, choices, FOUR_CELLS_GRID, renderer), 1u);
        // Diffused as a whole under the new masks, the picture is worse than at the start, which
        // is the condition for undoing the pass.
        ASSERT_GT(score_indexed_pixels(fixture.target, diffused(fixture.target, masks, dither, 1), palette(), 1, 1), start);
    }

    // A blank rendering goes in, so the diffused pixels expected below have to be written by the
    // solver even though no choice survives.
    IndexImage rendering(16, 8, 0);
    const CellSolution solution = solve_cells_with_metric(fixture.target, rendering, fixture.masks, fixture.cells,
                                                          FOUR_CELLS_GRID, dither, palette(), 1, 1, std::nullopt);
    EXPECT_EQ(solution.choices, (std::vector<std::size_t>{0, 0}));
    EXPECT_EQ(fixture.masks, start_masks);
    EXPECT_EQ(rendering.data, first);
    EXPECT_NEAR(solution.mean_error, start, 1e-4);
}

TEST(SolveCellsWithMetric, WithoutAlternativesTheRenderingIsKeptOrDiffusedAfresh) {
    const RgbImage target = photo_like(40, 16, 3);
    // Colours 0, 1, 5, 6 and 15 are allowed for each of the 40 x 16 = 640 pixels.
    const std::vector<ColorMask> start(640, 0b1000'0000'0110'0011);
    for (const DitherMethod method : {DitherMethod::bayer4, DitherMethod::floyd}) {
        const Dither dither = dither_of(method);
        const IndexImage given(dither_picture(target, palette_lab(), dither, std::span<const ColorMask>(start),
                                              std::nullopt, 2, 1),
                               40, 16);
        // Under error diffusion the rendering given is not read: a blank one gives the same.
        const IndexImage shown = method == DitherMethod::floyd ? IndexImage(40, 16, 0) : given;
        // With bayer4 the given rendering has to come back untouched; with floyd the answer is a
        // new diffusion under the same masks.
        const std::vector<std::uint8_t> want = method == DitherMethod::floyd ? diffused(target, start, dither, 2) : given.data;
        // No cells, and cells whose only candidate is what they show.
        std::vector<SolverCell> only;
        // Ten cells across and two down, each 4 x 8, cover the 40 x 16 picture. Cell 13 lies at x0
        // = 12, y0 = 8, in column 3 and row 1.
        for (std::size_t n = 0; n < 20; ++n)
            only.push_back({{copy_u16_block(start, 40, 4 * (n % 10), 8 * (n / 10), 4, 8)}, 4 * (n % 10), 8 * (n / 10), 4,
                            8, n % 10, n / 10});
        for (const std::vector<SolverCell>& cells : {std::vector<SolverCell>{}, only}) {
            IndexImage rendering = shown;
            std::vector<ColorMask> masks = start;
            const CellSolution solution =
                solve_cells_with_metric(target, rendering, masks, cells, FLI_COLOR_RAM_GRID, dither, palette(), 2, 1, std::nullopt);
            EXPECT_EQ(solution.choices, std::vector<std::size_t>(cells.size(), 0));
            EXPECT_EQ(rendering.data, want) << method.name();
            EXPECT_EQ(masks, start);
            // Equality can be exact here, unlike after a change: no cell was replaced, so the
            // model is the one built from the rendering, with no updates added.
            EXPECT_EQ(solution.mean_error, PerceptualModel(target, IndexImage(want, 40, 16), palette(), 2, 1).mean_error());
        }
    }
}

TEST(SolveCellsWithMetric, TheSameWithOneWorkerAndEight) {
    const RgbImage target = photo_like(148, 200, 13);
    const auto edges = build_edge_mask(target, 0.8f, 1);
    ASSERT_TRUE(edges);
    const OptionalEdges edge_span = std::span<const std::uint8_t>(*edges);
    for (const DitherMethod method : {DitherMethod::bayer4, DitherMethod::floyd}) {
        const Dither dither = dither_of(method);
        const FliCells cells = fli_cells(target, palette_lab(), dither);
        // The same dither as the solver's, for any mask plane. It makes the starting picture and
        // later checks the final one.
        const auto render = [&](std::span<const ColorMask> masks) {
            return method == DitherMethod::floyd ? diffused(target, masks, dither, 2, edge_span)
                                                 : dither_picture(target, palette_lab(), dither, masks, edge_span, 2, 1);
        };
        const IndexImage first(render(cells.masks), 148, 200);
        // The colour-RAM cells, as the multicolour FLI solver refines them first.
        const auto solve = [&](std::size_t workers, IndexImage& rendering, std::vector<ColorMask>& masks) {
            // The cap is a named local so that it lasts until the solve has returned; a temporary
            // would end with its own statement.
            const ThreadCap cap(workers);
            // Rendering and masks are set back to the same start, as the solver changes both and
            // the two runs must begin alike.
            rendering = first;
            masks = cells.masks;
            return solve_cells_with_metric(target, rendering, masks, cells.ram, FLI_COLOR_RAM_GRID, dither, palette(), 2, 1,
                                           edge_span);
        };
        IndexImage one_rendering, eight_rendering;
        std::vector<ColorMask> one_masks, eight_masks;
        const CellSolution one = solve(1, one_rendering, one_masks);
        const CellSolution eight = solve(8, eight_rendering, eight_masks);
        EXPECT_EQ(one.choices, eight.choices) << method.name();
        // Compared without tolerance: float sums depend on the order of adding, so that order may
        // not vary with the number of workers.
        EXPECT_EQ(one.mean_error, eight.mean_error);
        EXPECT_EQ(one_rendering, eight_rendering);
        EXPECT_EQ(one_masks, eight_masks);
        // The error fell, and the rendering is what the dither gives under the refined masks.
        EXPECT_LT(one.mean_error, score_indexed_pixels(target, first.data, palette(), 2, 1));
        // At least one cell has to move, or the equalities above would hold for a solver that does
        // nothing.
        EXPECT_NE(one.choices, std::vector<std::size_t>(cells.ram.size(), 0));
        // Under diffusion, blocks drawn separately would not carry error across their borders, so
        // this holds only if the final picture is diffused as a whole.
        EXPECT_EQ(one_rendering.data, render(one_masks));
        EXPECT_NEAR(one.mean_error, score_indexed_pixels(target, one_rendering.data, palette(), 2, 1), 1e-3);
    }
}

TEST(ScoreIndexedPixels, IsTheMetricOfThePixelsAsAPictureOfTheTargetsSize) {
    const RgbImage target = photo_like(24, 10, 2);
    std::vector<std::uint8_t> pixels(240);
    // 7 and 16 share no factor, so each run of sixteen pixels holds every colour once: 0, 7, 14, 5
    // and so on.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 % 16);
    EXPECT_EQ(score_indexed_pixels(target, pixels, palette(), 2, 1),
              mean_indexed_error(target, IndexImage(pixels, 24, 10), palette(), {2, 1}));
    // 239 pixels no longer fill 24 x 10 and have to be refused.
    pixels.pop_back();
    EXPECT_THROW(score_indexed_pixels(target, pixels, palette(), 2, 1), Panic);
}

TEST(MixPlanPairCosts, EveryPixelsPairCostsUnderThePlanInPixelOrder) {
    const RgbImage target = photo_like(12, 6, 4);
    const std::vector<Lab> lab = to_lab(target);
    const auto& pairs = ColorPairTable::pairs();
    for (const DitherMethod method : {DitherMethod::none, DitherMethod::floyd, DitherMethod::bayer4, DitherMethod::pair2,
                                      DitherMethod::hand4}) {
        const Dither dither = dither_of(method);
        const MixPlan plan = cell_mix_plan(palette_lab(), dither, method, 2, 1);
        const std::vector<float> costs = mix_plan_pair_costs(lab, palette_lab(), plan, dither.spread);
        // Sixteen colours make 16 * 17 / 2 = 136 pairs, counting each colour with itself. The
        // costs of pixel p fill the entries from p * 136 on, one for each pair k.
        ASSERT_EQ(costs.size(), lab.size() * 136);
        for (std::size_t p = 0; p < lab.size(); ++p)
            for (std::size_t k = 0; k < 136; ++k)
                ASSERT_EQ(costs[p * 136 + k], plan.pair_cost(lab[p], palette_lab(), k, pairs[k][0], pairs[k][1], dither.spread))
                    << method.name() << " " << p << " " << k;
        // Cells of one pixel lay their costs out in the same order.
        EXPECT_EQ(costs, compute_cell_pair_costs(lab, 12, 6, palette_lab(), 1, 1, plan, dither.spread)) << method.name();
    }
    // No pixels give no costs, whichever plan is used.
    EXPECT_TRUE(mix_plan_pair_costs({}, palette_lab(), MixPlan::segment(), 0.15f).empty());
}

// At strength zero a pair can show one of its colours but no blend of them, so its cost has to be
// the smaller of the two single costs.
TEST(MixPlanPairCosts, AHandPlanAtStrengthZeroNeverMixes) {
    const std::vector<Lab> lab = to_lab(photo_like(8, 4, 6));
    const auto& pairs = ColorPairTable::pairs();
    Dither dither = dither_of(DitherMethod::hand2);
    dither.strength = 0;
    const std::vector<float> never = mix_plan_pair_costs(lab, palette_lab(), cell_mix_plan(palette_lab(), dither, dither.method, 1, 1), dither.spread);
    dither.strength = 1;
    const std::vector<float> mixing = mix_plan_pair_costs(lab, palette_lab(), cell_mix_plan(palette_lab(), dither, dither.method, 1, 1), dither.spread);
    // Guards against an empty proof: if the plan gained nothing from mixing at strength 1 either,
    // the check at strength zero would show nothing.
    bool mixed_somewhere = false;
    for (std::size_t p = 0; p < lab.size(); ++p)
        for (std::size_t k = 0; k < 136; ++k) {
            const auto [a, b] = pairs[k];
            // A pair costs what the nearer of its colours costs alone.
            const float alone = std::min(never[p * 136 + ColorPairTable::index(a, a)], never[p * 136 + ColorPairTable::index(b, b)]);
            ASSERT_EQ(never[p * 136 + k], alone) << p << " " << k;
            // Strictly lower: somewhere the blend of two colours has to lie nearer to the pixel
            // than either of them.
            mixed_somewhere |= mixing[p * 136 + k] < alone;
        }
    EXPECT_TRUE(mixed_somewhere);
}

// The order is total, so NaN and signed zeros have fixed places: -NaN, -inf, -0, 0, 1, inf, NaN
// gives the indices 3, 5, 2, 1, 6, 4, 0. With a plain less-than, NaN would break the ordering that
// sorting relies on.
TEST(LowestValueIndices, TheKLowestInTotalOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        std::vector<float> values;
        std::size_t k;
        std::vector<std::size_t> want;
    } cases[] = {
        {{0.5f, 0.2f, 0.2f}, 1, {1}},
        {{0.5f, 0.2f, 0.2f}, 3, {1, 2, 0}},  // equal values by index
        {{0.5f, 0.2f, 0.2f}, 9, {1, 2, 0}},  // k beyond the list: every index
        {{nan, 0.0f, -0.0f, -nan, inf, -inf, 1.0f}, 7, {3, 5, 2, 1, 6, 4, 0}},
        {{}, 4, {}},
        {{3.0f, 1.0f}, 0, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(lowest_value_indices(c.values, c.k), c.want) << c.values.size() << " " << c.k;
}

TEST(CopyU16Block, CutsABlockOutRowByRow) {
    std::vector<std::uint16_t> grid(6 * 4);
    // Each value is its own index in a grid 6 wide, so the values copied show where they were
    // read: column 1 of row 2 is 2 * 6 + 1 = 13, and the next row starts at 19.
    for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<std::uint16_t>(i);
    EXPECT_EQ(copy_u16_block(grid, 6, 1, 2, 3, 2), (std::vector<std::uint16_t>{13, 14, 15, 19, 20, 21}));
    EXPECT_EQ(copy_u16_block(grid, 6, 3, 3, 3, 1), (std::vector<std::uint16_t>{21, 22, 23}));  // up to the last value
    // A block without width or height is allowed and gives an empty list.
    EXPECT_TRUE(copy_u16_block(grid, 6, 0, 0, 0, 0).empty());
    // The block would read entries 22 to 24, while the last of the 24 values is 23.
    EXPECT_THROW(copy_u16_block(grid, 6, 4, 3, 3, 1), Panic);  // one past the end
    // The second row would be row 4, and the grid ends with row 3.
    EXPECT_THROW(copy_u16_block(grid, 6, 0, 3, 2, 2), Panic);
}

}  // namespace
}  // namespace kelvorin::core::cell_solver
