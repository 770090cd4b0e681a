/*
 * Checks the candidate mask blocks offered to the hires refinement, then the refinement itself. A
 * Chosen carries a picture from pair costs through matrices and colours to per-pixel masks, each
 * step feeding on the one before. The two candidate tests read a single shared instance and
 * compare every block with what the cell's colours and the sprite colours allow. The refinement
 * tests build an instance of their own, render it with its masks, and compare rendering and masks
 * before and after the call, which changes both in place.
 */
#include "core/flispr/hires_refine.hpp"

#include "core/fli/cell_costs.hpp"
#include "core/flispr/render.hpp"
#include "core/flispr/solve.hpp"
#include "tests/core/flispr/solver_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvorin::core {
namespace {

using testing::SolverInputs;

// A photo's colours chosen as the hires body chooses them, with its masks.
struct Chosen {
    SolverInputs in;
    HiresPairMatrices matrices;
    HiresColors colors;
    std::vector<ColorMask> masks;

    // The order matters: the allowed set and the costs must be in the inputs before solver() is
    // taken, because the matrices are summed from those costs and the colours and masks follow
    // from them.
    explicit Chosen(ColorMask allowed = ALL_COLORS) : in(FlisprKind::hires) {
        in.allowed = allowed;
        in.costs = flispr_pair_costs(in.lab, palette_to_lab(in.palette), in.dither, DitherMethod::none, 1, allowed);
        matrices = sprite_cell_pair_matrices(in.solver());
        colors = choose_hires_colors(in.solver(), matrices);
        masks = hires_pixel_masks(colors, allowed);
    }
    // Only the sprite layers follow the colours passed in. Matrices and masks stay those of the
    // original choice, so a variant with other shared colours is still offered the original masks
    // as its current block.
    HiresRefinement refinement(const HiresColors& c) const {
        return {matrices, c, sprite_cell_layers(c.shared, c.band_colors), masks, in.allowed};
    }
    // Every refined cell's pair as chosen.
    std::vector<std::array<std::uint8_t, 2>> current_pairs() const {
        std::vector<std::array<std::uint8_t, 2>> out(HIRES_REFINED_CELLS);
        for (std::size_t i = 0; i < out.size(); ++i) {
            // A row pair has 37 refined cells, columns 3 to 39, against 40 in the stored cells.
            // Refined cell 38 is row pair 1, column 4, so stored cell 44.
            const std::size_t cell = i / 37 * 40 + 3 + i % 37;
            out[i] = {colors.cells.one[cell], colors.cells.zero[cell]};
        }
        return out;
    }
};

// Built on first use and const, so the costly choice is made once for both candidate tests.
const Chosen& photo() {
    static const Chosen chosen;
    return chosen;
}

TEST(HiresCellCandidates, TheCurrentMasksThenTheCheapestEntriesEachOnce) {
    const Chosen& c = photo();
    const HiresRefinement r = c.refinement(c.colors);
    for (std::size_t i = 0; i < HIRES_REFINED_CELLS; ++i) {
        const HiresCellCandidates got = hires_cell_candidates(r, i);
        const std::size_t column = 3 + i % 37, row_pair = i / 37, h = row_pair == 98 ? 4 : 2;
        const cell_solver::SolverCell& cell = got.cell;
        ASSERT_EQ((std::array<std::size_t, 6>{cell.x0, cell.y0, cell.w, cell.h, cell.col, cell.row}),
                  (std::array<std::size_t, 6>{8 * column, 2 * row_pair, 8, h, column, row_pair}))
            << i;
        ASSERT_EQ(cell.candidates.front(), cell_solver::copy_u16_block(c.masks, 320, 8 * column, 2 * row_pair, 8, h));
        ASSERT_EQ(got.pairs.size(), cell.candidates.size());
        ASSERT_LE(cell.candidates.size(), 25u);
        const std::size_t here = row_pair * 40 + column;
        ASSERT_EQ(got.pairs.front(), (std::array<std::uint8_t, 2>{c.colors.cells.one[here], c.colors.cells.zero[here]}));
        // The current pair is the cheapest entry, so its block is candidate 0 and not listed again.
        const std::size_t best = cheapest_entry(hires_cell_choice_table(c.matrices, r.layers, row_pair, column));
        // A table entry is 16 times the 1-colour plus the 0-colour, so entry 92 is the pair 5 and
        // 12.
        ASSERT_EQ(got.pairs.front(), (std::array<std::uint8_t, 2>{static_cast<std::uint8_t>(best / 16),
                                                                   static_cast<std::uint8_t>(best % 16)}));
        ASSERT_EQ(std::count(got.pairs.begin(), got.pairs.end(), got.pairs.front()), 1) << i;
        for (std::size_t a = 0; a < cell.candidates.size(); ++a) {
            for (std::size_t b = a + 1; b < cell.candidates.size(); ++b) ASSERT_NE(cell.candidates[a], cell.candidates[b]);
            const auto pair = static_cast<ColorMask>(color_bit(got.pairs[a][0]) | color_bit(got.pairs[a][1]));
            // The 1-colour must be in every mask, since no sprite choice takes it away. The
            // 0-colour may be missing, as an opaque sprite pixel hides it, except in column 39.
            for (const ColorMask m : cell.candidates[a]) {
                ASSERT_NE(m & color_bit(got.pairs[a][0]), 0) << i;
                if (column == 39) {
                    ASSERT_EQ(m, pair) << "no sprite reaches x 312";
                }
            }
        }
    }
}

TEST(HiresSpriteCellCandidates, ThePairsOneColourWithEachColourBehind) {
    const Chosen& c = photo();
    const std::vector<std::array<std::uint8_t, 2>> pairs = c.current_pairs();
    const SpritePixelTables& tables = sprite_pixel_tables();
    const HiresColors& chosen = c.colors;
    HiresColors one_shared = c.colors;
    // $D025 and $D026 both become 6, so two of the colours behind give the same block.
    one_shared.shared = 0x0606;
    for (const HiresColors* colors : {&chosen, static_cast<const HiresColors*>(&one_shared)}) {
        const HiresRefinement r = c.refinement(*colors);
        const std::uint8_t d025 = colors->shared & 0xFF, d026 = colors->shared >> 8;
        for (std::size_t k = 0; k < SPRITE_CELLS; ++k) {
            const cell_solver::SolverCell cell = hires_sprite_cell_candidates(r, pairs, k);
            // Sprite pixel cells are 4 pixels by 2 lines, 72 to a row pair from x 24. Cell 73 is
            // row pair 1, column 1, so x 28, y 2, and its solver column is 7, counted in 4-pixel
            // steps from x 0.
            const std::size_t row_pair = k / 72, col = k % 72;
            ASSERT_EQ(cell.x0, 24 + 4 * col);
            ASSERT_EQ(cell.y0, 2 * row_pair);
            ASSERT_EQ(cell.col, 6 + col);
            ASSERT_EQ(cell.row, row_pair);
            ASSERT_EQ(cell.candidates.front(), cell_solver::copy_u16_block(c.masks, 320, cell.x0, cell.y0, 4, 2));
            // Two sprite pixel cells share each 8-pixel cell, and row pair 99 has no pair of its
            // own but uses that of row pair 98.
            const auto [f, z] = pairs[std::min<std::size_t>(row_pair, 98) * 37 + col / 2];
            std::vector<std::uint8_t> behind{z, d025, d026};
            if (tables.usable[k] != 0) behind.push_back(colors->band_colors[tables.band_of_cell[k]]);
            // The current masks come first, then at most one block per colour behind; equal
            // colours make the list shorter.
            ASSERT_LE(cell.candidates.size(), 1 + behind.size()) << k;
            for (std::size_t n = 1; n < cell.candidates.size(); ++n) {
                const ColorMask m = cell.candidates[n].front();
                ASSERT_EQ(cell.candidates[n], std::vector<ColorMask>(8, m));
                ASSERT_TRUE(std::ranges::any_of(behind, [&](std::uint8_t x) { return m == (color_bit(f) | color_bit(x)); }))
                    << k;
            }
            if (colors == &one_shared) {
                const std::vector<ColorMask> shared_block(8, static_cast<ColorMask>(color_bit(f) | color_bit(6)));
                ASSERT_LE(std::ranges::count(cell.candidates, shared_block), 1) << "$D025 = $D026: one block";
            }
        }
    }
}

TEST(RefineHiresFlispr, OneAllowedColourChangesNothing) {
    // With colour 7 alone allowed, every mask already holds just that colour and no candidate can
    // differ from it.
    Chosen c(color_bit(7));
    const FlisprSolver solver = c.in.solver();
    const std::vector<std::uint8_t> strip = render_sprite0_strip(solver, c.colors.shared, c.colors.band_colors, 2);
    IndexImage rendering = render_with_masks(solver, strip, 2, c.masks);
    const IndexImage before = rendering;
    const std::vector<ColorMask> masks_before = c.masks;
    refine_hires_flispr(solver, c.matrices, c.colors, rendering, c.masks);
    EXPECT_EQ(rendering, before);
    EXPECT_EQ(c.masks, masks_before);
}

TEST(RefineHiresFlispr, LowersTheErrorAndLines196To199KeepOnePairAColumn) {
    Chosen c;
    for (const DitherMethod method : {DitherMethod::bayer4, DitherMethod::floyd}) {
        c.in.dither.method = method;
        const FlisprSolver solver = c.in.solver();
        // A fresh copy for each dither method, so the second run doesn't start from masks the
        // first has refined.
        std::vector<ColorMask> masks = c.masks;
        const std::vector<std::uint8_t> strip = render_sprite0_strip(solver, c.colors.shared, c.colors.band_colors, 2);
        IndexImage rendering = render_with_masks(solver, strip, 2, masks);
        const auto score = [&](const IndexImage& pixels) {
            return cell_solver::score_indexed_pixels(c.in.target, pixels.data, c.in.palette, 1, 1);
        };
        const float before = score(rendering);
        refine_hires_flispr(solver, c.matrices, c.colors, rendering, masks);
        EXPECT_LT(score(rendering), before) << method.index();
        EXPECT_NE(masks, c.masks) << method.index();
        for (std::size_t column = 3; column < 40; ++column) {
            // Intersecting all 32 masks leaves the colours they have in common: {1, 2} and {1, 6}
            // leave 1, while {1, 2} and {3, 6} would leave nothing and fail.
            ColorMask common = ALL_COLORS;
            for (std::size_t y = 196; y < 200; ++y)
                for (std::size_t x = 8 * column; x < 8 * column + 8; ++x) common &= masks[y * 320 + x];
            ASSERT_NE(common, 0) << "one 1-colour over lines 196-199 of column " << column;
        }
        for (std::size_t y = 196; y < 200; ++y)
            for (std::size_t x = 312; x < 320; ++x) ASSERT_EQ(masks[y * 320 + x], masks[196 * 320 + 312]) << x << " " << y;
    }
}

}  // namespace
}  // namespace kelvorin::core
