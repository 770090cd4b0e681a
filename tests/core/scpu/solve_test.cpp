/*
 * Solves a synthetic photo and flat pictures and checks the result against the solver's own record
 * of its tries, its score and a fresh rendering of its data. The solver tests go through the whole
 * solve, and the pass tests build a state by hand: row candidates, then the first state, then the
 * plane of colour masks that says what each pixel may show. Cells, strips and badlines then change
 * state, rendering and plane together, and the tests rebuild the plane from the state to see that
 * they still agree. The last test looks at what a conversion hands to the solver for different
 * methods and filters.
 */
#include "core/scpu/solve.hpp"

#include "core/convert/prepare.hpp"
#include "core/convert/target.hpp"
#include "core/dither/dispatch.hpp"
#include "core/optimize/cell_solver.hpp"
#include "core/parallel.hpp"
#include "core/scpu/masks.hpp"
#include "core/scpu/multicolor.hpp"
#include "tests/core/convert/source_pictures.hpp"
#include "tests/core/scpu/scpu_targets.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

using Fixture = testing::ScpuFixture;
using Kind = ScpuTry::Kind;

// Built on first use and shared by the tests. expect_shown_exactly scores against this picture, so
// it fits only solutions of photo().
const RgbImage& photo() {
    static const RgbImage p = testing::photo_scpu_target();
    return p;
}

Dither dither_of(DitherMethod method) { return Fixture::dither_of(method); }

ScpuSolution solve(const RgbImage& target, DitherMethod method, bool refine, VicModel vic = VicModel::c64,
                   std::optional<std::uint8_t> reserve = std::nullopt, ColorMask allowed = 0) {
    return solve_scpu(target, testing::scpu_palette(), allowed, dither_of(method), reserve, std::nullopt, refine, vic);
}

std::vector<Kind> kinds_of(const ScpuSolution& s) {
    std::vector<Kind> out;
    for (const ScpuTry& t : s.tries) out.push_back(t.kind);
    return out;
}

// The data shows the solution's pixels exactly on its chip.
void expect_shown_exactly(const ScpuSolution& s, VicModel vic) {
    // The size is asserted first because the comparisons below rely on a full picture. A failed
    // ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(s.pixels.size(), SCPU_PIXELS);
    EXPECT_EQ(render_scpu_shown(s.data, vic).data, s.pixels);
    // Steps through the first line of each character row, where all 40 strips must hold one
    // background; strip 0 is the reference, so c starts at 1.
    for (std::size_t y = 0; y < SCPU_HEIGHT; y += 8)
        for (std::size_t c = 1; c < SCPU_COLUMNS; ++c)
            ASSERT_EQ(s.data.backgrounds[y * 40 + c], s.data.backgrounds[y * 40]) << "badline " << y;
    // Scores the pixels anew, so a score carried over from a discarded try or an earlier state
    // would show up. The comparison allows for float rounding.
    EXPECT_FLOAT_EQ(s.score, cell_solver::score_indexed_pixels(photo(), s.pixels, testing::scpu_palette(), 2, 1));
}

TEST(SolveScpu, AnOrderedMethodAtFastSolvesTwiceThenWeighsTheSingleBackgroundPicture) {
    const ScpuSolution s = solve(photo(), DitherMethod::bayer4, false);
    // The order of tries is part of what is checked: the method's own pricing comes first, then
    // that of none, then the single background. The lines below index into the list and rely on
    // its length being asserted here.
    ASSERT_EQ(kinds_of(s), (std::vector<Kind>{Kind::method, Kind::method, Kind::single_background}));
    EXPECT_EQ(s.tries[0].method, DitherMethod::bayer4);
    EXPECT_EQ(s.tries[1].method, DitherMethod::none);
    // The better of the two is kept and weighed against the single background; the best stands.
    const DitherMethod kept = s.tries[1].score < s.tries[0].score ? DitherMethod::none : DitherMethod::bayer4;
    EXPECT_EQ(s.tries[2].method, kept);
    // The result must be the lowest of the three scores, whichever try it came from; a higher
    // score means a larger error.
    EXPECT_EQ(s.score, std::min({std::min(s.tries[0].score, s.tries[1].score), s.tries[2].score}));
    expect_shown_exactly(s, VicModel::c64);

    // On a flat picture both pricings give the same picture: the tie keeps the method's.
    const ScpuSolution flat = solve(testing::flat_scpu_target(6), DitherMethod::bayer4, false);
    ASSERT_EQ(flat.tries.size(), 3u);
    EXPECT_EQ(flat.tries[0].score, flat.tries[1].score);
    EXPECT_EQ(flat.tries[2].method, DitherMethod::bayer4);
}

TEST(SolveScpu, AtBestADiffusionSolvesOnceRefinedAndAnOrderedMethodPicksItsPricingFirst) {
    const ScpuSolution floyd = solve(photo(), DitherMethod::floyd, true);
    // The whole list is compared, so there must be exactly one try and its score must be the
    // solution's own.
    ASSERT_EQ(floyd.tries, (std::vector<ScpuTry>{{Kind::refined, DitherMethod::floyd, floyd.score}}));
    expect_shown_exactly(floyd, VicModel::c64);

    const ScpuSolution bayer = solve(photo(), DitherMethod::bayer2, true, VicModel::c64c);
    ASSERT_EQ(kinds_of(bayer), (std::vector<Kind>{Kind::method, Kind::method, Kind::refined}));
    EXPECT_EQ(bayer.tries[0].method, DitherMethod::bayer2);
    EXPECT_EQ(bayer.tries[1].method, DitherMethod::none);
    // The refined try takes over the pricing that won the first two. The strict comparison leaves
    // a tie with the method itself.
    EXPECT_EQ(bayer.tries[2].method,
              bayer.tries[1].score < bayer.tries[0].score ? DitherMethod::none : DitherMethod::bayer2);
    // The refined solution is the result, whatever the unrefined ones scored.
    EXPECT_EQ(bayer.score, bayer.tries[2].score);
    expect_shown_exactly(bayer, VicModel::c64c);
    // Refining lowers the error here.
    EXPECT_LT(floyd.score, solve(photo(), DitherMethod::floyd, false).score);
}

TEST(SolveScpu, EveryMethodGivesAPictureItsDataShowsExactly) {
    // Five methods on two chips make ten unrefined solves; the trace names the pair that failed,
    // since the checks sit in a shared helper.
    for (const DitherMethod method : {DitherMethod::none, DitherMethod::blue, DitherMethod::pair2, DitherMethod::atkinson,
                                      DitherMethod::hand2})
        for (const VicModel vic : {VicModel::c64, VicModel::c64c}) {
            SCOPED_TRACE(::testing::Message() << method.name() << " " << vic.name());
            expect_shown_exactly(solve(photo(), method, false, vic), vic);
        }
}

TEST(SolveScpu, TheReserveIsEveryCellsThirdColourInTheSolversOwnStates) {
    const std::uint8_t reserve = 6;
    for (const VicModel vic : {VicModel::c64, VicModel::c64c}) {
        SCOPED_TRACE(vic.name());
        Fixture f(photo(), ALL_COLORS, reserve, vic, DitherMethod::pair2);
        for (const bool refine : {false, true}) {
            // Calls the solver for one method directly, so no single-background picture can
            // replace its result and the reserve seen in the cells is the one its own states hold.
            const ScpuSolution s = solve_scpu_method(f.context, DitherMethod::pair2, refine);
            for (const ScpuCell& cell : s.data.cells) ASSERT_EQ(cell[2], reserve);
            expect_shown_exactly(s, vic);
        }
        // The single-background picture places it by its own rule, also third.
        const ScpuSolution whole = solve(photo(), DitherMethod::pair2, false, vic, reserve);
        for (const ScpuCell& cell : whole.data.cells) ASSERT_EQ(cell[2], reserve);
    }
    // A cell of one colour holds the reserve beside it.
    const ScpuSolution flat = solve(testing::flat_scpu_target(3), DitherMethod::floyd, true, VicModel::c64, reserve);
    for (const ScpuCell& cell : flat.data.cells) ASSERT_EQ(cell[2], reserve);
}

TEST(SolveScpu, OneAllowedColourGivesAPictureOfIt) {
    for (const bool refine : {false, true}) {
        // The mask has bit 14 alone. With one colour to choose from, the pixels, the strips'
        // backgrounds and all three slots of each cell must be 14, although the photo has many
        // colours.
        const ScpuSolution s = solve(photo(), DitherMethod::floyd, refine, VicModel::c64c, std::nullopt, 1u << 14);
        EXPECT_EQ(s.pixels, std::vector<std::uint8_t>(SCPU_PIXELS, 14));
        EXPECT_EQ(s.data.backgrounds, std::vector<std::uint8_t>(SCPU_STRIPS, 14));
        for (const ScpuCell& cell : s.data.cells) ASSERT_EQ(cell, (ScpuCell{14, 14, 14}));
    }
}

TEST(SolveScpu, OneWorkerSolvesAsEight) {
    for (const auto& [method, vic] : {std::pair{DitherMethod::floyd, VicModel::c64c},
                                      std::pair{DitherMethod::bayer4, VicModel::c64}}) {
        SCOPED_TRACE(DitherMethod(method).name());
        std::vector<ScpuSolution> runs;
        for (const std::size_t workers : {1u, 8u}) {
            // The cap lives for one turn of the loop, so the second run is solved under its own
            // cap of 8 and not under the first.
            const ThreadCap cap(workers);
            runs.push_back(solve(photo(), method, true, vic));
        }
        EXPECT_EQ(runs[0].pixels, runs[1].pixels);
        EXPECT_EQ(runs[0].data, runs[1].data);
        // Tries hold scores, so even the sums behind them must not depend on how the work was
        // split among the workers.
        EXPECT_EQ(runs[0].tries, runs[1].tries);
    }
}

TEST(ScpuSolverPasses, TheCellsOptionsAreTheMasksNowThenEachCandidatesOnce) {
    const Fixture f(photo(), ALL_COLORS, std::nullopt, VicModel::c64c);
    const ScpuPricing pricing = f.pricing(true);
    std::vector<RowCandidates> rows(SCPU_ROWS);
    // The state needs candidates for all 25 character rows before it can be set up, and the plane
    // is derived from the finished state.
    for (std::size_t r = 0; r < SCPU_ROWS; ++r) rows[r] = scpu_row_candidates(f.context, pricing, 12, r);
    ScpuState state = first_scpu_state(rows);
    const std::vector<ColorMask> plane = scpu_state_masks(state, VicModel::c64c);
    // Samples both ends and the middle. Cell 517 is column 37 of row 12, so its corner is x0 =
    // 148, y0 = 96; cell 999 is the last, at 156, 192.
    for (const std::size_t j : {0u, 39u, 517u, 999u}) {
        const auto cell = scpu_cell_options(state, plane, f.context, j);
        EXPECT_EQ(cell.x0, 4 * (j % 40));
        EXPECT_EQ(cell.y0, 8 * (j / 40));
        EXPECT_EQ(cell.col, j % 40);
        EXPECT_EQ(cell.row, j / 40);
        // The first candidate is the state's: its masks are the plane's, listed once.
        ASSERT_GE(cell.candidates.size(), 1u);
        EXPECT_EQ(cell.candidates[0], cell_solver::copy_u16_block(plane, 160, cell.x0, cell.y0, 4, 8));
        // The same masks reached two ways: cut out of the plane, and computed from the cell's
        // first candidate.
        EXPECT_EQ(scpu_candidate_masks(state, f.context, j, state.candidates[j][0]), cell.candidates[0]);
        // No two options may have equal masks. Candidates that lead to the same masks are merged,
        // which is why the options can be fewer than the candidates.
        for (std::size_t a = 0; a < cell.candidates.size(); ++a)
            for (std::size_t b = a + 1; b < cell.candidates.size(); ++b) EXPECT_NE(cell.candidates[a], cell.candidates[b]);
        EXPECT_LE(cell.candidates.size(), state.candidates[j].size());
        // Line 0 keeps the row's background.
        for (const auto& block : cell.candidates)
            for (std::size_t x = cell.x0; x < cell.x0 + 4; ++x)
                if (!is_grey_dot_pixel(x, cell.y0, VicModel::c64c)) {
                    EXPECT_TRUE(block[x - cell.x0] >> state.backgrounds[cell.y0 * 40] & 1);
                }
    }
}

TEST(ScpuSolverPasses, AStripsOptionsAreItsSixCheapestBackgroundsAndABadlinesItsRowColours) {
    for (const VicModel vic : {VicModel::c64, VicModel::c64c}) {
        SCOPED_TRACE(vic.name());
        const Fixture f(photo(), ALL_COLORS, std::nullopt, vic);
        const ScpuPricing pricing = f.pricing(true);
        std::vector<RowCandidates> rows(SCPU_ROWS);
        for (std::size_t r = 0; r < SCPU_ROWS; ++r) rows[r] = scpu_row_candidates(f.context, pricing, 12, r);
        const ScpuState state = first_scpu_state(rows);
        const std::vector<ColorMask> plane = scpu_state_masks(state, vic);
        for (const auto& [line, strip] : {std::pair{1u, 0u}, std::pair{77u, 38u}, std::pair{199u, 39u}}) {
            const ScpuStripOptions o = scpu_strip_options(state, plane, f.context, pricing, line, strip);
            EXPECT_EQ(o.cell.x0, 4 * strip);
            EXPECT_EQ(o.cell.y0, line);
            EXPECT_EQ(o.cell.col, strip);
            EXPECT_EQ(o.cell.row, line);
            ASSERT_EQ(o.colors.size(), o.cell.candidates.size());
            // The background in use now plus at most six others.
            EXPECT_LE(o.colors.size(), 7u);
            EXPECT_EQ(o.colors[0], state.backgrounds[line * 40 + strip]);
            EXPECT_EQ(o.cell.candidates[0], cell_solver::copy_u16_block(plane, 160, 4 * strip, line, 4, 1));
            const ScpuCell& colours = state.cells[line / 8 * 40 + strip];
            for (std::size_t n = 1; n < o.colors.size(); ++n) {
                std::vector<ColorMask> want(4);
                for (std::size_t px = 0; px < 4; ++px) {
                    // What a pixel may show is the cell's three colours plus the tried background;
                    // a grey dot pixel gets the three alone. The expected masks are built here
                    // independently of the solver.
                    ColorMask m = static_cast<ColorMask>(1u << colours[0] | 1u << colours[1] | 1u << colours[2]);
                    if (!is_grey_dot_pixel(4 * strip + px, line, vic)) m = static_cast<ColorMask>(m | 1u << o.colors[n]);
                    want[px] = m;
                }
                EXPECT_EQ(o.cell.candidates[n], want);
            }
        }
        for (const std::size_t row : {0u, 19u}) {
            const ScpuStripOptions o = scpu_badline_options(state, plane, f.context, row);
            // A badline has one background across the whole line, so its option is a single cell
            // 160 pixels wide instead of 40 strips.
            EXPECT_EQ(o.cell.w, 160u);
            EXPECT_EQ(o.cell.y0, 8 * row);
            EXPECT_EQ(o.cell.row, row);
            EXPECT_EQ(o.colors[0], state.row_colors[row][0]);  // the badline's colour now
            // The row's other colours, each a line of its own; none stands for the one now again.
            EXPECT_EQ(std::vector<std::uint8_t>(o.colors.begin() + 1, o.colors.end()),
                      std::vector<std::uint8_t>(state.row_colors[row].begin() + 1, state.row_colors[row].end()));
            // Samples the left edge and the last columns: x = 151, 155 and 159 lie in cells 37, 38
            // and 39. The tried colour must be allowed where the background shows, and on a grey
            // dot pixel exactly when the cell itself holds that colour.
            for (std::size_t n = 1; n < o.colors.size(); ++n)
                for (const std::size_t x : {0u, 151u, 155u, 159u})
                    EXPECT_EQ(o.cell.candidates[n][x] >> o.colors[n] & 1,
                              !is_grey_dot_pixel(x, 8 * row, vic) ||
                                  std::ranges::find(state.cells[row * 40 + x / 4], o.colors[n]) !=
                                      state.cells[row * 40 + x / 4].end());
        }
    }
}

TEST(ScpuSolverPasses, EachPassLeavesTheStateAndTheMaskPlaneAgreeing) {
    for (const auto& [method, vic] : {std::pair{DitherMethod::pair2, VicModel::c64c},
                                      std::pair{DitherMethod::floyd, VicModel::c64}}) {
        SCOPED_TRACE(DitherMethod(method).name());
        const Fixture f(photo(), ALL_COLORS, std::nullopt, vic, method);
        const ScpuPricing pricing = f.pricing(true);
        std::vector<RowCandidates> rows(SCPU_ROWS);
        for (std::size_t r = 0; r < SCPU_ROWS; ++r) rows[r] = scpu_row_candidates(f.context, pricing, 12, r);
        ScpuState state = first_scpu_state(rows);
        std::vector<ColorMask> plane = scpu_state_masks(state, vic);
        // The passes start from a rendering made under this very plane, so each pixel begins with
        // a colour its mask allows.
        IndexImage rendering(dither_picture(photo(), f.context.palette_lab, f.context.dither,
                                            std::span<const ColorMask>(plane), std::nullopt, 2, 1),
                             160, 200);

        // Cells: a choice of 0 keeps the cell, another takes the first candidate of those masks.
        const ScpuState before = state;
        // Taken before the pass because it changes state and plane, while its choices are numbers
        // into the options as they stood at the start.
        std::vector<cell_solver::SolverCell> options;
        for (std::size_t j = 0; j < SCPU_CELLS; ++j) options.push_back(scpu_cell_options(state, plane, f.context, j));
        const cell_solver::CellSolution cells = scpu_cells_pass(f.context, state, rendering, plane);
        std::size_t changed = 0;
        for (std::size_t j = 0; j < SCPU_CELLS; ++j) {
            const std::size_t k = cells.choices[j], r = j / 40, c = j % 40;
            ScpuCell colours = before.cells[j];
            std::array<std::uint8_t, 8> lines{};
            for (std::size_t line = 0; line < 8; ++line) lines[line] = before.backgrounds[(8 * r + line) * 40 + c];
            if (k != 0) {
                ++changed;
                const auto& list = before.candidates[j];
                // Options with equal masks were merged, so a choice doesn't name one candidate.
                // The first in the list with these masks is the one the pass must have taken.
                const auto first = std::ranges::find_if(list, [&](const ScpuCandidate& candidate) {
                    return scpu_candidate_masks(before, f.context, j, candidate) == options[j].candidates[k];
                });
                ASSERT_NE(first, list.end());
                colours = first->colors;
                for (std::size_t line = 1; line < 8; ++line) lines[line] = first->backgrounds[line];
            }
            ASSERT_EQ(state.cells[j], colours) << j;
            for (std::size_t line = 0; line < 8; ++line)
                ASSERT_EQ(state.backgrounds[(8 * r + line) * 40 + c], lines[line]) << j << " " << line;
        }
        // Without at least one changed cell the loop above would have compared the old state with
        // itself and proved nothing about choices.
        EXPECT_GT(changed, 0u);
        // The pass updates the plane as it goes; it must equal one rebuilt from the new state,
        // since the next pass reads both.
        EXPECT_EQ(plane, scpu_state_masks(state, vic));

        scpu_strips_pass(f.context, pricing, state, rendering, plane);
        EXPECT_EQ(plane, scpu_state_masks(state, vic));
        scpu_badlines_pass(f.context, state, rendering, plane);
        EXPECT_EQ(plane, scpu_state_masks(state, vic));
        // After all three passes each pixel still shows a colour that its final mask allows, so
        // the rendering has followed the state.
        for (std::size_t i = 0; i < SCPU_PIXELS; ++i) ASSERT_TRUE(plane[i] >> rendering.data[i] & 1) << i;
    }
}

TEST(ScpuConversionInput, HandShadingIsSmoothedAndNotRefinedUnlessTheFilterIsMajority) {
    const SourcePicture source = testing_pictures::photo(240, 150);
    const auto input_for = [&](DitherMethod method, ResampleFilter filter) {
        Settings s = testing::scpu_settings(method, Quality::best, VicModel::c64, filter);
        // Edge protection is set for all three inputs, so the missing edges under the majority
        // filter come from the filter and not from the setting.
        s.edges.protect = 0.6f;
        auto prepared = prepare_source(source, s, std::nullopt);
        EXPECT_TRUE(prepared);
        const ConvertContext context = prepared_context(*prepared, s, testing::scpu_palette());
        return scpu_conversion_input(context);
    };
    const ScpuConversionInput hand = input_for(DitherMethod::hand2, ResampleFilter::lanczos);
    EXPECT_FALSE(hand.refine);
    EXPECT_NE(hand.input.picture.data, hand.target.data);  // smoothed
    EXPECT_TRUE(hand.input.edges.has_value());

    const ScpuConversionInput majority = input_for(DitherMethod::hand2, ResampleFilter::majority);
    EXPECT_TRUE(majority.refine);
    EXPECT_EQ(majority.input.picture.data, majority.target.data);
    EXPECT_FALSE(majority.input.edges.has_value());

    // The control case: same filter as the first input but another method, so the smoothing and
    // the lack of refining there are tied to hand shading.
    const ScpuConversionInput floyd = input_for(DitherMethod::floyd, ResampleFilter::lanczos);
    EXPECT_TRUE(floyd.refine);
    EXPECT_EQ(floyd.input.picture.data, floyd.target.data);
}

}  // namespace
}  // namespace kelvorin::core
