/*
 * Exercises one refinement pass over a picture's cells: which candidates are tried, which change
 * is taken, and what the pass leaves behind. The small tests fix the class periods and the rule
 * for accepting a change. The larger ones run refine_cell_choices, which asks a CellRenderer for
 * the pixels of each other candidate and updates model, rendering, mask plane and choices in
 * place. Those four have to describe the same picture before a pass and still do so after it,
 * which the last test checks for a plain and a diffusing renderer.
 */
#include "core/optimize/cell_choices.hpp"

#include "core/color/to_lab.hpp"
#include "core/dither/dispatch.hpp"
#include "core/optimize/block_renderers.hpp"
#include "core/optimize/cell_solver.hpp"
#include "tests/core/cells/photo.hpp"
#include "tests/core/optimize/fli_cells.hpp"
#include "tests/core/optimize/four_cells.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

namespace kelvorin::core::cell_solver {
namespace {

const PaletteColors& palette() { return BUILTIN_PALETTES[0].rgb; }
const LabPalette& palette_lab() { return test_palette_lab(); }

// The expected periods equal the cell's extent plus the radius on both sides, divided by the step
// and rounded up, plus one. In the first row y gives (4 + 2 * 2) / 1 + 1 = 9, and x gives 12 / 8
// rounded up to 2, plus 1 = 3.
TEST(CellClasses, PeriodsCoverTheFilterReachOnBothSides) {
    const struct {
        std::size_t radius_x, radius_y;
        CellGrid grid;
        std::size_t x, y;
    } cases[] = {
        {2, 2, {8, 1, 8, 4}, 3, 9},
        {2, 2, {4, 8, 4, 8}, 3, 3},
        {0, 0, {8, 1, 8, 4}, 2, 5},
        // Multicolour FLI's reach over its colour-RAM and line cells.
        {5, 9, {4, 8, 4, 8}, 5, 5},
        {5, 9, {4, 1, 4, 4}, 5, 23},
        {0, 0, {4, 1, 1, 1}, 2, 2},  // a cell smaller than its step still takes a period of 1 + 1
    };
    for (const auto& c : cases) {
        const ClassPeriods periods = class_periods(c.radius_x, c.radius_y, c.grid);
        EXPECT_EQ(periods.x, c.x) << c.radius_x << " " << c.grid.step_x;
        EXPECT_EQ(periods.y, c.y) << c.radius_y << " " << c.grid.step_y;
    }
    // A step of zero has no period and has to stop instead of being divided by.
    EXPECT_THROW(class_periods(2, 2, {0, 1, 8, 4}), Panic);
}

// A change is the new error less the old, so a gain is negative. It must lie below the limit and,
// if a candidate is already kept, below that one's change too.
TEST(CellClasses, AGainIsTakenBelowAThousandthAndOnlyWhenStrictlyBetter) {
    // The limit itself is refused and the next float below it is taken, which pins the comparison
    // as strict. NaN is refused because it compares false with everything.
    const float limit = -0.001f;
    const struct {
        float change;
        std::optional<float> kept;
        bool taken;
    } cases[] = {
        {-0.0005f, std::nullopt, false},
        {limit, std::nullopt, false},
        {std::nextafter(limit, -1.0f), std::nullopt, true},
        {-0.002f, std::nullopt, true},
        {-0.002f, -0.002f, false},  // a tie keeps the earlier candidate
        {-0.003f, -0.002f, true},
        {-0.002f, -0.003f, false},
        {std::numeric_limits<float>::quiet_NaN(), std::nullopt, false},
    };
    for (const auto& c : cases) EXPECT_EQ(takes_change(c.change, c.kept), c.taken) << c.change;
}

// Renders through another renderer and counts the calls of each cell and candidate.
class CountingRenderer : public CellRenderer {
public:
    explicit CountingRenderer(const CellRenderer& inner) : inner_(inner) {}
    void render(std::size_t index, const SolverCell& cell, std::size_t k, std::span<std::uint8_t> out) const override {
        {
            // Cells may be rendered by several threads at once, and render is const, hence the
            // mutable list under a lock. The guard ends before the inner renderer draws, so the
            // drawing itself is not serialised.
            const std::lock_guard guard(lock_);
            calls_.emplace_back(index, k);
        }
        inner_.render(index, cell, k, out);
    }
    // The order in which threads add their calls is not fixed, so the copy is sorted by cell and
    // then by candidate. The list is read without the lock: call this once the pass has returned.
    std::vector<std::pair<std::size_t, std::size_t>> calls() const {
        std::vector<std::pair<std::size_t, std::size_t>> out = calls_;
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    // Held by reference, so the wrapped renderer has to outlive this one.
    const CellRenderer& inner_;
    mutable std::mutex lock_;
    mutable std::vector<std::pair<std::size_t, std::size_t>> calls_;
};

Dither nearest_dither() {
    Dither dither;
    dither.method = DitherMethod::none;
    return dither;
}

// The four cells under the nearest-colour dither, rendered and modelled, ready for a pass.
struct NearestPass {
    // Each member is built from those above it: the rendering is dithered from fixture, and the
    // model compares the two. Moving a declaration would read a member before it exists.
    FourCells fixture = four_cells(palette());
    Dither dither = nearest_dither();
    std::vector<Lab> lab = to_lab(fixture.target);
    DitherContext context{dither, palette_lab(), 1, 1};
    IndexImage rendering{dither_picture(fixture.target, palette_lab(), dither, std::span<const ColorMask>(fixture.masks),
                                        std::nullopt, 1, 1),
                         16, 16};
    PerceptualModel model{fixture.target, rendering, palette(), 1, 1};
    // Zero states that each cell shows its candidate 0, which is what the fixture's masks hold at
    // the start.
    std::vector<std::size_t> choices = std::vector<std::size_t>(4, 0);

    PlainBlockContext plain() const { return {context, fixture.target, lab, palette_lab(), std::nullopt}; }
    // Returns the number of cells that changed. Everything but the renderer is updated in place,
    // so a second call continues from the first one's result.
    std::size_t pass(const CellRenderer& renderer) {
        return refine_cell_choices(model, rendering, fixture.masks, fixture.cells, choices, FOUR_CELLS_GRID, renderer);
    }
};

TEST(RefineCellChoices, EveryCellTakesItsTrueColoursAndThenNothingChanges) {
    NearestPass run;
    const PlainBlockRenderer renderer(run.plain(), run.fixture.cells);
    const float before = run.model.mean_error();
    EXPECT_EQ(run.pass(renderer), 4u);
    EXPECT_EQ(run.choices, (std::vector<std::size_t>{1, 1, 1, 1}));
    EXPECT_LT(run.model.mean_error(), before);
    for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(palette_rgb(palette(), run.rendering.data[i]), run.fixture.target.data[i]);

    // A pass that finds nothing leaves every part of the state as it was.
    const IndexImage rendering = run.rendering;
    const std::vector<ColorMask> masks = run.fixture.masks;
    const std::vector<float> errors = run.model.errors;
    const auto planes = run.model.planes;
    EXPECT_EQ(run.pass(renderer), 0u);
    EXPECT_EQ(run.rendering, rendering);
    EXPECT_EQ(run.fixture.masks, masks);
    // The floats are compared exactly. A pass that added a trial to the model and took it out
    // again could leave rounding behind and would fail here.
    EXPECT_EQ(run.model.errors, errors);
    EXPECT_EQ(run.model.planes, planes);
    EXPECT_EQ(run.choices, (std::vector<std::size_t>{1, 1, 1, 1}));
}

TEST(RefineCellChoices, TriesOnlyTheOtherCandidatesOfCellsThatHaveThem) {
    NearestPass run;
    const PlainBlockRenderer plain(run.plain(), run.fixture.cells);
    // Cell 0 offers nothing else; cell 1 shows its candidate 1 already and offers 0 and a third.
    run.fixture.cells[0].candidates.resize(1);
    run.fixture.cells[1].candidates.push_back(std::vector<ColorMask>(64, 1u << 6));
    // Neither the masks nor the rendering are changed to match: the choice list alone tells the
    // pass which candidate a cell shows and need not try.
    run.choices[1] = 1;
    const CountingRenderer counting(plain);
    run.pass(counting);
    // In the order calls() sorts them. Cell 0 is absent because one candidate leaves nothing to
    // try.
    const std::vector<std::pair<std::size_t, std::size_t>> want{{1, 0}, {1, 2}, {2, 1}, {3, 1}};
    EXPECT_EQ(counting.calls(), want);
    EXPECT_EQ(run.choices[0], 0u);
}

TEST(RefineCellChoices, CandidatesOfTheSamePixelsCountOnce) {
    NearestPass run;
    const auto [a, b] = FOUR_CELLS_COLORS[0];
    const auto truth = static_cast<ColorMask>(1u << a | 1u << b);
    // A third colour never shows beside a checker of two exact colours: the same pixels.
    const std::vector<ColorMask> truth_and_more(64, static_cast<ColorMask>(truth | 1u << 10));
    SolverCell& cell = run.fixture.cells[0];
    // The wider mask comes first, as candidate 1, and the exact one as candidate 2. Both give the
    // same change, and as a tie is not strictly better, 1 stays. The braces copy the old candidate
    // 0 before the list is replaced.
    cell.candidates = {cell.candidates[0], truth_and_more, std::vector<ColorMask>(64, truth)};
    // Cell 1 offers black and white with a colour that neither of its colours is nearest to.
    const auto [c, d] = FOUR_CELLS_COLORS[1];
    // Colours 0 and 1 are the black and white already allowed, so the search starts at 2. It
    // passes over each colour that would be drawn for c or d.
    std::uint8_t unseen = 2;
    const auto shows = [&](std::uint8_t colour, std::uint8_t extra) {
        return nearest_allowed_color(palette_lab()[colour], static_cast<ColorMask>(BLACK_AND_WHITE | 1u << extra),
                                     palette_lab()) == extra;
    };
    while (unseen < 16 && (shows(c, unseen) || shows(d, unseen))) ++unseen;
    // Reaching 16 would mean that each colour shows for c or d, and the shift below would leave
    // the sixteen bits of a mask.
    ASSERT_LT(unseen, 16);
    SolverCell& other = run.fixture.cells[1];
    other.candidates = {other.candidates[0], std::vector<ColorMask>(64, BLACK_AND_WHITE | 1u << unseen)};
    const PlainBlockRenderer renderer(run.plain(), run.fixture.cells);
    // Cell 1's alternative draws the pixels it already shows, a change of zero, which is above the
    // limit. The other three cells change.
    EXPECT_EQ(run.pass(renderer), 3u);
    EXPECT_EQ(run.choices, (std::vector<std::size_t>{1, 0, 1, 1}));  // the earlier of two equal changes
    // The first eight entries are the top row of cell 0. They hold the masks of the candidate
    // taken, with the colour that no pixel shows, not a set rebuilt from the pixels.
    EXPECT_EQ(std::vector<ColorMask>(run.fixture.masks.begin(), run.fixture.masks.begin() + 8),
              std::vector<ColorMask>(8, static_cast<ColorMask>(truth | 1u << 10)));
}

TEST(RefineCellChoices, TheLargestGainWins) {
    NearestPass run;
    SolverCell& cell = run.fixture.cells[3];
    // One of the two true colours gains less than both.
    const std::vector<ColorMask> one(64, static_cast<ColorMask>(1u << FOUR_CELLS_COLORS[3][0]));
    // The best candidate is put last, at index 2, behind one with a smaller gain. A pass that
    // stopped at the first improvement would answer 1.
    cell.candidates = {cell.candidates[0], one, cell.candidates[1]};
    const PlainBlockRenderer renderer(run.plain(), run.fixture.cells);
    run.pass(renderer);
    EXPECT_EQ(run.choices[3], 2u);
}

TEST(RefineCellChoices, CellsOutsideTheirInvariantsStop) {
    NearestPass run;
    const PlainBlockRenderer renderer(run.plain(), run.fixture.cells);
    // The cells are passed by value, but model, rendering and masks are shared by all calls here.
    // The pass at the end must still find its four changes, so the refused lists may not have
    // altered them on the way.
    const auto pass = [&](std::vector<SolverCell> cells, std::size_t choices) {
        std::vector<std::size_t> chosen(choices, 0);
        return refine_cell_choices(run.model, run.rendering, run.fixture.masks, cells, chosen, FOUR_CELLS_GRID, renderer);
    };
    EXPECT_THROW(pass(run.fixture.cells, 3), Panic);  // a choice list shorter than the cells
    std::vector<SolverCell> cells = run.fixture.cells;
    // 9 + 8 = 17 in a picture 16 wide.
    cells[3].x0 = 9;  // past the right edge
    EXPECT_THROW(pass(cells, 4), Panic);
    cells = run.fixture.cells;
    cells[2].candidates[1].pop_back();  // a block one mask short
    EXPECT_THROW(pass(cells, 4), Panic);
    // Cells whose windows a class could not keep apart.
    cells = run.fixture.cells;
    cells[1].col = 0;  // in a slot not its own
    EXPECT_THROW(pass(cells, 4), Panic);
    cells = run.fixture.cells;
    // Five cells come with five choices, so the lengths agree and the doubled slot is what has to
    // be noticed.
    cells.push_back(cells[0]);  // two cells in one slot
    EXPECT_THROW(pass(cells, 5), Panic);
    cells = run.fixture.cells;
    cells[3].w = 9;  // wider than the grid's extent
    // 9 x 8 = 72 masks fit the new width, and from x0 = 7 the cell ends at 7 + 9 = 16, so neither
    // the block's size nor the picture's edge is the reason to stop.
    for (auto& block : cells[3].candidates) block.resize(72);
    cells[3].x0 = 7;
    cells[3].col = 0;
    EXPECT_THROW(pass(cells, 4), Panic);
    EXPECT_EQ(pass(run.fixture.cells, 4), 4u);
}

// After a pass of either renderer the model is that of its rendering, and every cell shows its choice.
TEST(RefineCellChoices, ModelRenderingAndMaskPlaneAgreeAfterAPass) {
    const RgbImage target = photo_like(148, 200, 5);
    for (const DitherMethod method : {DitherMethod::bayer4, DitherMethod::floyd}) {
        Dither dither;
        dither.method = method;
        FliCells fli = fli_cells(target, palette_lab(), dither);
        const std::vector<Lab> lab = to_lab(target);
        const DitherContext context(dither, palette_lab(), 2, 1);
        DiffusionSetup setup{get_diffusion_kernel(dither, 2, 1), DiffusionPalette(palette_lab(), true),
                             diffusion_prepass(target, palette_lab(), std::span<const ColorMask>(fli.masks)),
                             dither.strength, dither.serpentine};
        const DiffusionOutput diffused = diffuse_error(target, palette_lab(), std::span<const ColorMask>(fli.masks),
                                                       std::nullopt, setup.kernel, setup.strength, setup.serpentine,
                                                       true, setup.prepass);
        const std::vector<WorkColor> linear = linear_picture(target);
        const BlockWalk walk{setup, diffused.work, lab, linear, std::nullopt, 148, diffusion_pattern(setup.kernel)};
        // The pass writes the masks it takes into fli.masks. The diffusing renderer gets a copy,
        // which keeps the masks its working colours were diffused under, during the pass and when
        // the cells are drawn again below.
        const std::vector<ColorMask> snapshot = fli.masks;
        const PlainBlockRenderer plain({context, target, lab, palette_lab(), std::nullopt}, fli.ram);
        const DiffusedBlockRenderer diffusing(walk, snapshot);
        // The two renderers are unrelated classes, so one arm has to be cast to the base for the
        // conditional to have a common type.
        const CellRenderer& renderer = method == DitherMethod::floyd ? static_cast<const CellRenderer&>(diffusing) : plain;

        IndexImage rendering(method == DitherMethod::floyd
                                 ? diffused.indices
                                 : dither_picture(target, palette_lab(), dither, std::span<const ColorMask>(fli.masks),
                                                  std::nullopt, 2, 1),
                             148, 200);
        PerceptualModel model(target, rendering, palette(), 2, 1);
        std::vector<std::size_t> choices(fli.ram.size(), 0);
        const float before = model.mean_error();
        const std::size_t changed = refine_cell_choices(model, rendering, fli.masks, fli.ram, choices, FLI_COLOR_RAM_GRID, renderer);
        EXPECT_GT(changed, 0u) << method.name();
        EXPECT_LT(model.mean_error(), before);

        // The planes to 1e-4, the errors to 1e-4 of their size (Lab's cube root magnifies the planes'
        // rounding), the mean to 1e-4.
        const PerceptualModel fresh(target, rendering, palette(), 2, 1);
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < fresh.errors.size(); ++i)
                ASSERT_NEAR(model.planes[c][i], fresh.planes[c][i], 1e-4f) << method.name() << " " << i;
        // The allowance grows with the error: at 20 it is 0.002, and below 1 it stays at 1e-4.
        for (std::size_t i = 0; i < fresh.errors.size(); ++i)
            ASSERT_NEAR(model.errors[i], fresh.errors[i], 1e-4f * std::max(1.0f, fresh.errors[i])) << method.name() << i;
        EXPECT_NEAR(model.mean_error(), fresh.mean_error(), 1e-4f);
        std::vector<std::uint8_t> shown(32);
        for (std::size_t n = 0; n < fli.ram.size(); ++n) {
            const SolverCell& cell = fli.ram[n];
            ASSERT_EQ(copy_u16_block(fli.masks, 148, cell.x0, cell.y0, 4, 8), cell.candidates[choices[n]]) << n;
            // Draws the chosen candidate once more. It must match the picture even where
            // neighbouring cells have changed since, so the result may not depend on the order in
            // which cells were taken.
            renderer.render(n, cell, choices[n], shown);
            for (std::size_t k = 0; k < 32; ++k)
                ASSERT_EQ(rendering.at(cell.x0 + k % 4, cell.y0 + k / 4), shown[k]) << method.name() << " " << n;
        }
    }
}

}  // namespace
}  // namespace kelvorin::core::cell_solver
