/*
 * Tests the hires FLI + sprites solver in two ways. Whole solves of a photo are checked against
 * what the layers can show, against fixed and allowed colours, and for the same result on one
 * worker and on eight. The choice of trials is checked by passing solve_flispr_with a recording
 * body in place of the real solve: it notes the costs and flags of each call and returns a
 * one-colour picture whose score the test knows. From the calls and the tag in band 0 a test can
 * tell which trials ran, in what order, and which solution came back.
 */
#include "core/flispr/solve.hpp"

#include "core/color/to_lab.hpp"
#include "core/error.hpp"
#include "core/fli/cell_costs.hpp"
#include "core/flispr/pair_matrix.hpp"
#include "core/flispr/split.hpp"
#include "core/optimize/cell_solver.hpp"
#include "core/parallel.hpp"
#include "tests/core/cells/photo.hpp"
#include "tests/core/flispr/solver_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace kelvorin::core {
namespace {

// 16 colours give 16 * 17 / 2 = 136 unordered pairs, a colour paired with itself included. Pair
// costs hold this many floats for each pixel.
constexpr std::size_t PAIRS = ColorPairTable::count;

using testing::HiresSolve;

const PaletteColors& palette() { return BUILTIN_PALETTES[0].rgb; }
const RgbImage& photo() { return testing::hires_photo(); }

HiresSolve with(DitherMethod method, unsigned level) {
    HiresSolve s;
    s.dither.method = method;
    s.level = level;
    return s;
}

// The C64's picture of the solution: what the layer split makes of its pixels, with its colours.
FlisprLayers split_of(const FlisprSolution& s) {
    return split_flispr_layers(s.pixels.data, FlisprKind::hires, s.shared, s.band_colors, std::nullopt, palette(), 0,
                               FLISPR_LINES);
}

TEST(SolveFlispr, TheSplitShowsEveryPixelOfTheSolution) {
    const SpritePixelTables& tables = sprite_pixel_tables();
    for (const unsigned level : {1u, 2u})
        for (const DitherMethod method : {DitherMethod::none, DitherMethod::bayer4, DitherMethod::floyd}) {
            const std::string what = fmt::format("level {} method {}", level, method.index());
            // The input only refers to the temporary's settings; the temporary lives until this
            // statement ends, which covers the whole solve.
            const FlisprSolution s = solve_flispr(with(method, level).input());
            ASSERT_EQ(s.pixels.w, 320u) << what;
            ASSERT_EQ(s.pixels.h, FLISPR_LINES) << what;
            EXPECT_FALSE(s.background) << what;
            EXPECT_FALSE(s.line_colors) << what;
            const FlisprLayers layers = split_of(s);
            EXPECT_EQ(std::ranges::count(layers.unshown, 1), 0) << what;

            // shared packs both registers' colours: $D025 in the low byte, $D026 in the high one.
            const std::uint8_t d025 = s.shared & 0xFF, d026 = s.shared >> 8;
            for (std::size_t r = 0; r < FLISPR_ROW_PAIRS; ++r) {
                const std::uint8_t band = s.band_colors[tables.sprite0_band[r]];
                // x 0-23: one of sprite 0's colours a 2 x 2 strip cell.
                for (std::size_t i = 0; i < SPRITE_PIXELS_ACROSS; ++i) {
                    // The cell's top left pixel stands for all four: it must be one of the three
                    // colours sprite 0 has on these two lines, and the other pixels must equal it.
                    const std::uint8_t c = s.pixels.at(2 * i, 2 * r);
                    ASSERT_TRUE(c == d025 || c == d026 || c == band) << what << " " << r;
                    for (std::size_t y = 2 * r; y < 2 * r + 2; ++y)
                        for (std::size_t x = 2 * i; x < 2 * i + 2; ++x) ASSERT_EQ(s.pixels.at(x, y), c) << what;
                }
            }
            // x 312-319: the two colours of the cell, lines 196-199 sharing one pair.
            for (std::size_t y0 = 0; y0 < FLISPR_LINES; y0 += y0 == 196 ? 4 : 2) {
                std::set<std::uint8_t> colors;
                for (std::size_t y = y0; y < (y0 == 196 ? 200 : y0 + 2); ++y)
                    for (std::size_t x = 312; x < 320; ++x) colors.insert(s.pixels.at(x, y));
                ASSERT_LE(colors.size(), 2u) << what << " " << y0;
            }
        }
}

// What a body was handed, call by call.
struct Call {
    bool best = false, dither_on = false;
    DitherMethod method = DitherMethod::none;  // the settings' method, which every trial renders with
    ColorMask allowed = 0;
    std::vector<float> costs_head;  // the first pixels' pair costs
};

// A body recording its calls that returns a picture of one colour a call, tagged in band 0.
struct RecordingBody {
    // One colour for each expected call. A call beyond the list makes at() throw, so a body run
    // too often fails the test.
    std::vector<std::uint8_t> colors;
    std::vector<Call> calls;

    FlisprSolution operator()(const FlisprSolver& solver) {
        calls.push_back({solver.best, solver.dither_on, solver.dither.method, solver.allowed,
                         std::vector<float>(solver.pair_costs.begin(), solver.pair_costs.begin() + 100 * PAIRS)});
        FlisprSolution out;
        out.pixels = IndexImage(320, FLISPR_LINES, colors.at(calls.size() - 1));
        // The call is already recorded here, so the tag counts from 1: a returned solution with 2
        // in band 0 came from the second call.
        out.band_colors[0] = static_cast<std::uint8_t>(calls.size());
        return out;
    }
};

// The method is separate from the dither settings because a trial can price pairs for one method
// while the settings name another: the none trial beside bayer4 uses none's costs with
// dither.method still bayer4.
std::vector<float> costs_head(DitherMethod method, const Dither& dither) {
    const std::vector<float> all = flispr_pair_costs(to_lab(photo()), palette_to_lab(palette()), dither, method, 1,
                                                     ALL_COLORS);
    return {all.begin(), all.begin() + 100 * PAIRS};
}

// Two colours whose pictures score apart against the photo: the better first.
std::pair<std::uint8_t, std::uint8_t> better_and_worse() {
    const auto score = [](std::uint8_t c) {
        return cell_solver::score_indexed_pixels(photo(), IndexImage(320, FLISPR_LINES, c).data, palette(), 1, 1);
    };
    EXPECT_NE(score(2), score(14));
    return score(2) < score(14) ? std::pair<std::uint8_t, std::uint8_t>{2, 14} : std::pair<std::uint8_t, std::uint8_t>{14, 2};
}

TEST(SolveFlispr, AnOrderedMethodAgainstNoneTheNoneTrialOnlyWhenStrictlyLower) {
    const HiresSolve s = with(DitherMethod::bayer4, 1);
    const std::vector<float> bayer4 = costs_head(DitherMethod::bayer4, s.dither),
                             none = costs_head(DitherMethod::none, s.dither);
    // If both heads were equal, the checks below could not tell which trial a call belonged to.
    ASSERT_NE(bayer4, none);
    const auto [better, worse] = better_and_worse();
    struct Case {
        std::vector<std::uint8_t> colors;
        std::uint8_t kept;  // the call whose solution is returned, from 1
    };
    // Calls run bayer4 first, then none. {worse, better} returns call 2; {better, worse} returns
    // call 1; {better, better} is a tie, and the first call wins it.
    for (const Case& c : {Case{{worse, better}, 2}, Case{{better, worse}, 1}, Case{{better, better}, 1}}) {
        RecordingBody body{c.colors, {}};
        // std::ref makes the solver call this very body; a copy would keep the recorded calls to
        // itself.
        const FlisprSolution out = solve_flispr_with(s.input(), std::ref(body));
        EXPECT_EQ(out.band_colors[0], c.kept);
        ASSERT_EQ(body.calls.size(), 2u);
        EXPECT_EQ(body.calls[0].costs_head, bayer4);
        EXPECT_EQ(body.calls[1].costs_head, none);
        for (const Call& call : body.calls) {
            EXPECT_FALSE(call.best);
            EXPECT_TRUE(call.dither_on);
            EXPECT_EQ(call.method, DitherMethod::bayer4);
            EXPECT_EQ(call.allowed, ALL_COLORS);
        }
    }
}

TEST(SolveFlispr, AtLevel2TheBodyRunsOnceMoreWithTheKeptMethodAndTheBestFlag) {
    const HiresSolve s = with(DitherMethod::bayer4, 2);
    const auto [better, worse] = better_and_worse();
    // With {worse, better, 0} none wins, so call 3 gets none's costs. With {better, better, 0} the
    // tie keeps bayer4, and call 3 gets bayer4's costs again. The third picture has colour 0 in
    // both cases, and its solution is the one returned.
    for (const auto& [colors, method] : {std::pair{std::vector<std::uint8_t>{worse, better, 0}, DitherMethod::none},
                                         std::pair{std::vector<std::uint8_t>{better, better, 0}, DitherMethod::bayer4}}) {
        RecordingBody body{colors, {}};
        const FlisprSolution out = solve_flispr_with(s.input(), std::ref(body));
        ASSERT_EQ(body.calls.size(), 3u);
        EXPECT_EQ(out.band_colors[0], 3) << "the last run's solution";
        EXPECT_FALSE(body.calls[0].best);
        EXPECT_FALSE(body.calls[1].best);
        EXPECT_TRUE(body.calls[2].best);
        EXPECT_EQ(body.calls[2].costs_head, costs_head(method, s.dither));
    }
}

TEST(SolveFlispr, OtherMethodsRunTheBodyOnceTheBestFlagAtLevel2) {
    for (const DitherMethod method : {DitherMethod::none, DitherMethod::floyd, DitherMethod::pair2, DitherMethod::hand4})
        for (const unsigned level : {1u, 2u}) {
            HiresSolve s = with(method, level);
            s.allowed = 0;
            // A single colour is enough, as one call is expected at either level. Level 2 sets the
            // best flag on that call instead of adding another.
            RecordingBody body{{5}, {}};
            const FlisprSolution out = solve_flispr_with(s.input(), std::ref(body));
            ASSERT_EQ(body.calls.size(), 1u);
            EXPECT_EQ(body.calls[0].best, level == 2);
            EXPECT_EQ(body.calls[0].allowed, ALL_COLORS) << "an allowed mask of 0 allows every colour";
            EXPECT_EQ(body.calls[0].costs_head, costs_head(method, s.dither));
            EXPECT_EQ(out.pixels.data.front(), 5);
        }
}

TEST(SolveFlispr, PairsWithAColourNotAllowedCost10000) {
    Dither dither;
    dither.method = DitherMethod::floyd;
    // Bits 0 and 1 allow colours 0 and 1, which leaves three of the 136 pairs at their usual cost:
    // 0 with 0, 0 with 1, and 1 with 1.
    const ColorMask allowed = 0b11;
    const std::vector<float> costs =
        flispr_pair_costs(to_lab(photo()), palette_to_lab(palette()), dither, DitherMethod::floyd, 1, allowed);
    const std::vector<float> every =
        flispr_pair_costs(to_lab(photo()), palette_to_lab(palette()), dither, DitherMethod::floyd, 1, ALL_COLORS);
    ASSERT_EQ(costs.size(), 320u * FLISPR_LINES * PAIRS);
    const auto& pairs = ColorPairTable::pairs();
    for (std::size_t p = 0; p < 320 * FLISPR_LINES; ++p)
        for (std::size_t q = 0; q < PAIRS; ++q) {
            // Costs lie pixel by pixel, with all pairs of a pixel together: pair 5 of pixel 2 is
            // at 2 * 136 + 5 = 277.
            const std::size_t i = p * PAIRS + q;
            ASSERT_EQ(costs[i], pairs[q][0] <= 1 && pairs[q][1] <= 1 ? every[i] : 10'000.0f) << p << " " << q;
        }

    // The 10,000 is a price, not a ban, so a whole solve has to show that it keeps the other
    // colours out of the picture.
    HiresSolve s = with(DitherMethod::floyd, 1);
    s.allowed = allowed;
    const FlisprSolution out = solve_flispr(s.input());
    EXPECT_TRUE(std::ranges::all_of(out.pixels.data, [](std::uint8_t c) { return c <= 1; }));
}

TEST(SolveFlispr, FixedColoursStay) {
    HiresSolve s = with(DitherMethod::none, 1);
    s.fli.d025 = 5;
    // Colours can be fixed in three places, and each is used here: d025 directly, $D026 as a pick,
    // bands 0 and 17 as owns. The lists are sized before they are indexed, and the slots not
    // assigned stay empty for the solver to choose.
    s.fli.picked.resize(Fli::slots);
    s.fli.picked[Fli::d026_slot] = 9;
    s.fli.owns.resize(Fli::band_slots);
    s.fli.owns[0] = 3, s.fli.owns[17] = 12;
    const FlisprSolution out = solve_flispr(s.input());
    // 9 for $D026 in the high byte, 5 for $D025 in the low byte.
    EXPECT_EQ(out.shared, 0x0905);
    EXPECT_EQ(out.band_colors[0], 3);
    EXPECT_EQ(out.band_colors[17], 12);
    EXPECT_EQ(std::ranges::count(split_of(out).unshown, 1), 0);
}

TEST(SolveFlispr, TheSameOnOneWorkerAndOnEightAtLevel2) {
    for (const DitherMethod method : {DitherMethod::bayer4, DitherMethod::floyd}) {
        const HiresSolve s = with(method, 2);
        const auto solve = [&](std::size_t workers) {
            // The cap lasts until the lambda returns, after the solve is done, so the two runs
            // don't share a limit.
            const ThreadCap cap(workers);
            return solve_flispr(s.input());
        };
        const FlisprSolution one = solve(1), eight = solve(8);
        EXPECT_EQ(one.pixels, eight.pixels) << method.index();
        EXPECT_EQ(one.band_colors, eight.band_colors);
        EXPECT_EQ(one.shared, eight.shared);
    }
}

// The target's width has to fit the kind. Hires needs 320 pixels, so 160 is refused, and a 320
// wide target is refused for multicolour. Both end in a Panic rather than an error result.
TEST(SolveFlispr, BrokenInputsAreProgrammingErrors) {
    const RgbImage small = photo_like(160, FLISPR_LINES);
    HiresSolve s = with(DitherMethod::none, 1);
    s.target = &small;
    EXPECT_THROW(solve_flispr(s.input()), Panic) << "a hires target 160 wide";
    RecordingBody body{{0}, {}};
    FlisprSolveInput input = with(DitherMethod::none, 1).input();
    input.kind = FlisprKind::multicolor;
    EXPECT_THROW(solve_flispr_with(input, std::ref(body)), Panic) << "a multicolour target 320 wide";
}

}  // namespace
}  // namespace kelvorin::core
