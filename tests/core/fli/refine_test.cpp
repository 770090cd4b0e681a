/*
 * Checks the refinement of FLI pictures at two levels. The cell tests hand-build masks, pair
 * choices and line backgrounds, then compare the candidate masks offered to the cell solver bit by
 * bit. The picture tests start from a dithered rendering, let the refinement rewrite pixels and
 * masks in place, and compare the mean error on both sides of that call. A mask here holds one bit
 * per colour, so a cell's candidate is a list of masks, one for each of its pixels.
 */
#include "core/fli/refine.hpp"

#include "core/color/metric.hpp"
#include "core/dither/dispatch.hpp"
#include "core/fli/blocks.hpp"
#include "tests/core/cells/photo.hpp"
#include "tests/core/optimize/fli_cells.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace kelvorin::core {
namespace {

constexpr std::size_t W = FLI_MC_WIDTH, LINES = 200;

const PaletteColors& palette() { return BUILTIN_PALETTES[0].rgb; }

std::uint8_t pair(std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(ColorPairTable::index(a, b)); }

// Duplicates collapse, so a background that equals one of the other colours adds no bit. The cast
// is needed because `|` on small integers yields an int.
ColorMask bits(std::initializer_list<std::uint8_t> colors) {
    ColorMask out = 0;
    for (const std::uint8_t c : colors) out = static_cast<ColorMask>(out | color_bit(c));
    return out;
}

// Candidates are compared by their whole mask lists; two that differ in a single pixel count as
// distinct.
bool distinct(const cell_solver::SolverCell& cell) {
    return std::set(cell.candidates.begin(), cell.candidates.end()).size() == cell.candidates.size();
}

TEST(ColorRamCell, TheLastRowsLinesShowLine196sPairBesideTheirOwnBackgrounds) {
    // Mask 1 has only bit 0 set, so at the start every pixel may show colour 0 alone.
    const std::vector<ColorMask> sets(W * LINES, 1);
    std::vector<std::uint8_t> backgrounds(LINES, 0);
    backgrounds[198] = 2;
    const std::vector<std::uint8_t> top(4, pair(1, 1));
    std::vector<ColorRamCandidate> choices{{0, 5, {top[0], top[1], top[2], top[3], pair(3, 4)}},
                                           {1, 6, {top[0], top[1], top[2], top[3], pair(3, 4)}}};
    const std::size_t cell = 24 * FLI_CELLS_ACROSS + 9;
    const ColorRamCell made = color_ram_cell(sets, choices, backgrounds, ALL_COLORS, cell);
    EXPECT_EQ(made.cell.x0, 36u);
    EXPECT_EQ(made.cell.y0, 192u);
    EXPECT_EQ(made.cell.w, 4u);
    EXPECT_EQ(made.cell.h, 8u);
    EXPECT_EQ(made.cell.col, 9u);
    EXPECT_EQ(made.cell.row, 24u);
    ASSERT_EQ(made.cell.candidates.size(), 3u);
    // The colours run parallel to the candidates. Entry 0 goes with the cell's present masks and
    // takes the first choice's colour, so 5 appears twice.
    EXPECT_EQ(made.colors, (std::vector<std::uint8_t>{5, 5, 6}));
    EXPECT_EQ(made.cell.candidates[0], std::vector<ColorMask>(32, 1));
    const std::vector<ColorMask>& first = made.cell.candidates[1];
    ASSERT_EQ(first.size(), 32u);
    for (std::size_t k = 0; k < 32; ++k) {
        const std::size_t y = 192 + k / 4;
        // For k = 24 to 27, y is 198 and the mask is 5, 3, 4 and that line's background 2. The
        // other three lines of the shared pair get background 0 instead.
        const ColorMask want = y < 196 ? bits({5, 1, 0}) : bits({5, 3, 4, backgrounds[y]});
        EXPECT_EQ(first[k], want) << k;
    }
}

TEST(ColorRamCell, AMaskTheAllowedColoursWouldEmptyAllowsThemAllAndIsOfferedOnce) {
    const std::vector<ColorMask> sets(W * LINES, 1);
    const std::vector<std::uint8_t> backgrounds(LINES, 0);
    std::vector<ColorRamCandidate> choices;
    // Eleven choices, more than the cell will take. With background 0, choice c gives the mask c,
    // 9, 0 on all 32 pixels.
    for (std::uint8_t c = 1; c < 12; ++c) choices.push_back({0, c, std::vector<std::uint8_t>(8, pair(c, 9))});
    // Only colour 14 allowed: every choice's mask is 14 alone, so one is offered.
    const ColorRamCell only = color_ram_cell(sets, choices, backgrounds, bits({14}), 40);
    // The present masks stay as candidate 0 although their colour 0 isn't allowed; the single mask
    // of 14 is the second.
    ASSERT_EQ(only.cell.candidates.size(), 2u);
    EXPECT_EQ(only.cell.candidates[1], std::vector<ColorMask>(32, bits({14})));
    // A choice whose masks are the cell's now is not offered again; at most the first 8 are.
    const ColorRamCell current =
        color_ram_cell(std::vector<ColorMask>(W * LINES, bits({1, 9, 0})), choices, backgrounds, ALL_COLORS, 40);
    // Choices 1 to 8 are looked at; choice 1 gives 1, 9, 0, which is what the cell has now, so
    // seven remain beside the present masks. The limit counts choices before duplicates are
    // dropped, otherwise choice 9 would make it nine.
    EXPECT_EQ(current.cell.candidates.size(), 8u);
    EXPECT_EQ(current.colors, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(distinct(current.cell));
}

TEST(FliLineCell, Line196IsFourLinesHighAndTakesItsCheapestPairsBesideTheColourRam) {
    // Column 2 of lines 196-199: 7, 7, line 198's own background 2, and 8; colour RAM 4.
    std::vector<float> costs(W * LINES * FLI_PAIRS, 1.0f);
    std::vector<std::uint8_t> backgrounds(LINES, 0);
    backgrounds[198] = 2;
    const auto& pairs = ColorPairTable::pairs();
    for (std::size_t y = 196; y < 200; ++y)
        for (std::size_t x = 8; x < 12; ++x) {
            const std::uint8_t color = y < 198 ? 7 : y == 198 ? 2 : 8;
            for (std::size_t k = 0; k < FLI_PAIRS; ++k)
                if (pairs[k][0] == color || pairs[k][1] == color) costs[(y * W + x) * FLI_PAIRS + k] = 0;
        }
    const std::vector<std::uint8_t> color_ram(FLI_BLOCKS, 4);
    const std::vector<ColorMask> sets(W * LINES, 1);
    const cell_solver::SolverCell cell = fli_line_cell(sets, costs, backgrounds, color_ram, ALL_COLORS, 196, 2);
    EXPECT_EQ(cell.x0, 8u);
    EXPECT_EQ(cell.y0, 196u);
    EXPECT_EQ(cell.h, 4u);
    EXPECT_EQ(cell.row, 196u);
    EXPECT_EQ(cell.col, 2u);
    // Its current masks and at most 24 pairs, a pair whose masks another gave already left out.
    ASSERT_GT(cell.candidates.size(), 2u);
    EXPECT_LE(cell.candidates.size(), 1 + FLI_KEPT_PAIRS);
    EXPECT_TRUE(distinct(cell));
    EXPECT_EQ(cell.candidates[0], std::vector<ColorMask>(16, 1));
    // The one pair that shows every pixel comes first.
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_EQ(cell.candidates[1][k], bits({4, 7, 8, backgrounds[196 + k / 4]})) << k;
    // Any other line is one line high.
    EXPECT_EQ(fli_line_cell(sets, costs, backgrounds, color_ram, ALL_COLORS, 195, 2).candidates[1].size(), 4u);
}

// The mean perceptual error of the rendering before and after the refinement.
struct Errors {
    float before = 0, after = 0;
};

// Solves the starting cells, dithers the picture within their masks, then refines. The pixel shape
// 2 by 1 has to be the same for dithering and for both measurements, or the two errors could not
// be compared.
Errors refined_multicolor(DitherMethod method) {
    const RgbImage target = photo_like(W, LINES);
    Dither dither;
    dither.method = method;
    const FliCells cells = fli_cells(target, test_palette_lab(), dither);
    const FliSolveInput input{true, target, palette(), ALL_COLORS, dither, 0, {}, std::nullopt, true};
    const FliContext context(input);
    std::vector<ColorMask> sets = cells.masks;
    IndexImage pixels(dither_picture(target, context.palette_lab, dither, OptionalMasks(sets), std::nullopt, 2, 1), W,
                      LINES);
    // The first error must be taken before the refinement runs, because that call overwrites these
    // pixels.
    Errors out{mean_indexed_error(target, pixels, palette(), {2, 1}), 0};
    refine_multicolor_fli(context, cells.blocks, cells.costs, cells.backgrounds, pixels, sets);
    out.after = mean_indexed_error(target, pixels, palette(), {2, 1});
    return out;
}

// The hires path has no background, so the masks come straight from the ranked pairs, and the same
// ranking is handed to the refinement as the pairs it may choose from.
Errors refined_hires(DitherMethod method) {
    const RgbImage target = photo_like(296, LINES);
    Dither dither;
    dither.method = method;
    const FliSolveInput input{false, target, palette(), ALL_COLORS, dither, std::nullopt, {}, std::nullopt, true};
    const FliContext context(input);
    const auto pairs = rank_fli_hires_pairs(context, method, FLI_KEPT_PAIRS);
    std::vector<ColorMask> sets = fli_pair_sets(pairs);
    IndexImage pixels(dither_picture(target, context.palette_lab, dither, OptionalMasks(sets), std::nullopt, 1, 1), 296,
                      LINES);
    Errors out{mean_indexed_error(target, pixels, palette(), {1, 1}), 0};
    // Pixels and masks are both updated here and must stay in step: the loop below tests each new
    // pixel's colour bit in the new mask at the same position.
    refine_hires_fli_cells(context, pixels, sets, pairs);
    out.after = mean_indexed_error(target, pixels, palette(), {1, 1});
    // Every pixel stays within its cell's colours, which are one of its kept pairs.
    for (std::size_t i = 0; i < pixels.data.size(); ++i) EXPECT_TRUE(sets[i] >> pixels.data[i] & 1) << i;
    return out;
}

TEST(FliRefinement, NeverRaisesTheMeanError) {
    for (const DitherMethod method : {DitherMethod::pair2, DitherMethod::floyd}) {
        SCOPED_TRACE(std::string(method.name()));
        const Errors mc = refined_multicolor(method), hires = refined_hires(method);
        // These two bounds would also hold for a refinement that changed nothing; the strict
        // comparisons below show that it improves this picture.
        EXPECT_LE(mc.after, mc.before + 1e-4f);
        EXPECT_LE(hires.after, hires.before + 1e-4f);
        // Somewhere it finds a better cell.
        EXPECT_LT(mc.after, mc.before);
        EXPECT_LT(hires.after, hires.before);
    }
}

}  // namespace
}  // namespace kelvorin::core
