/*
 * Checks the two cell edits of a charset logo on small masks built from 64-bit glyphs.
 * apply_charset_edit takes a mask and glyph pairs and returns a list of pixel changes, which the
 * helper here applies to a copy so that the result can be read back as glyphs. snap_ecm_cell takes
 * a pixel position and returns the cell's new pixels with the number of other cells that share the
 * result, or nothing outside the grid. In a mask 0 is ink, a set glyph bit, and 1 is letter.
 */
#include "core/ecm/edit.hpp"

#include "tests/core/ecm/logo_fixtures.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace kelvorin::core {
namespace {

using testing::mask_of_glyphs;
using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

constexpr std::uint64_t A = 0x00FF00FF00FF00FFu, B = 0x0F0F0F0F0F0F0F0Fu, C = 0x3Cu;

// The mask after the changes.
IndexImage applied(IndexImage mask, const std::vector<MaskChange>& changes) {
    // A change's pixel is an index into the row-by-row data of the whole mask, not into a cell.
    for (const MaskChange& c : changes) mask.data[c.pixel] = c.value;
    return mask;
}

TEST(CharsetEdit, ReplacesEveryCellOfAGlyphOnceAndInOrder) {
    const IndexImage mask = mask_of_glyphs(4, 2, {A, B, C, A, FULL_GLYPH, B});
    struct Case {
        const char* what;
        Pairs pairs;
        std::vector<std::uint64_t> after;
    };
    // Pairs are matched against the glyphs of the original mask. With A to B and B to C, the cells
    // that showed A end as B, and just those that showed B at the start become C.
    for (const Case& c : std::vector<Case>{
             {"the same glyph", {{A, A}}, {A, B, C, A, FULL_GLYPH, B}},
             {"no chaining", {{A, B}, {B, C}}, {B, C, C, B, FULL_GLYPH, C}},
             {"the first pair wins", {{A, B}, {A, C}}, {B, B, C, B, FULL_GLYPH, B}},
             {"to blank", {{C, BLANK_GLYPH}}, {A, B, BLANK_GLYPH, A, FULL_GLYPH, B}},
             {"to full", {{B, FULL_GLYPH}, {BLANK_GLYPH, C}}, {A, FULL_GLYPH, C, A, FULL_GLYPH, FULL_GLYPH, C, C}},
             {"a glyph nobody shows", {{0x1234, A}}, {A, B, C, A, FULL_GLYPH, B}},
         }) {
        SCOPED_TRACE(c.what);
        const std::vector<MaskChange> changes = apply_charset_edit(mask, c.pairs);
        EXPECT_TRUE(std::ranges::is_sorted(changes));
        std::vector<std::uint64_t> want = c.after;
        // The mask has eight cells but six listed glyphs; the last two are blank, which is why the
        // pair from blank to C fills them.
        want.resize(8, BLANK_GLYPH);
        EXPECT_EQ(ecm_cell_glyphs(applied(mask, changes)), want);
        // Only the pixels that differ change.
        std::size_t differ = 0;
        const std::vector<std::uint64_t> before = ecm_cell_glyphs(mask);
        // Each bit set in the XOR of the old and new glyph is one pixel that had to change.
        for (std::size_t i = 0; i < 8; ++i) differ += static_cast<std::size_t>(std::popcount(before[i] ^ want[i]));
        EXPECT_EQ(changes.size(), differ);
    }
    EXPECT_TRUE(apply_charset_edit(mask, Pairs{{A, A}}).empty());
}

TEST(CharsetEdit, AChangeIsThePixelIndexAndItsNewMaskValue) {
    IndexImage mask(16, 16, 1);  // all blank
    // Cell (1, 1) takes the glyph whose only ink is its top-left pixel: pixel (8, 8).
    const std::vector<MaskChange> changes = apply_charset_edit(mask, Pairs{{BLANK_GLYPH, 0x80}});
    // All four blank cells match and change one pixel each: 0, 8, 128 and 136 in sorted order, so
    // the last is cell (1, 1).
    EXPECT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[3], (MaskChange{8 * 16 + 8, 0}));
    // The shown picture's colours other than black read as letter.
    IndexImage painted(8, 8, 6);
    painted.at(7, 0) = 0;
    // The only black pixel, x = 7 in row 0, is bit 0, so the cell reads as 0x01. The pixels of
    // colour 6 already count as letter and are not rewritten to 1.
    EXPECT_EQ(apply_charset_edit(painted, Pairs{{0x01, BLANK_GLYPH}}), (std::vector<MaskChange>{{7, 1}}));
}

TEST(EcmSnapCell, ALoneGlyphTakesTheNearestByDistanceThenUseThenOrder) {
    // The lone glyph L is one pixel from full and one from G, which three other cells show.
    const std::uint64_t L = FULL_GLYPH ^ 0x10;
    const std::uint64_t G = L ^ 0x01;
    const IndexImage mask = mask_of_glyphs(3, 2, {L, G, G, G, FULL_GLYPH, BLANK_GLYPH});
    // Pixel (3, 5) lies in cell (0, 0). Full and G are both one pixel away, so use decides: three
    // cells of G against one full.
    const auto snap = snap_ecm_cell(mask, 3, 5);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->cx, 0u);
    EXPECT_EQ(snap->cy, 0u);
    EXPECT_EQ(snap->changed, 1u);
    EXPECT_EQ(snap->like, 3u);
    EXPECT_EQ(snap->px, testing::glyph_mask(G));

    // With more full cells than three, full wins.
    const IndexImage fuller = mask_of_glyphs(4, 2, {L, G, G, G, FULL_GLYPH, FULL_GLYPH, FULL_GLYPH, FULL_GLYPH});
    const auto to_full = snap_ecm_cell(fuller, 0, 0);
    ASSERT_TRUE(to_full);
    EXPECT_EQ(to_full->like, 4u);
    EXPECT_EQ(to_full->px, std::vector<std::uint8_t>(64, 0));

    // Three full against three of G: a full tie, and full comes first.
    const IndexImage tie = mask_of_glyphs(4, 2, {L, G, G, G, FULL_GLYPH, FULL_GLYPH, FULL_GLYPH, BLANK_GLYPH});
    EXPECT_EQ(snap_ecm_cell(tie, 0, 0)->like, 3u);
    EXPECT_EQ(snap_ecm_cell(tie, 0, 0)->px, std::vector<std::uint8_t>(64, 0));
}

TEST(EcmSnapCell, TheOneGlyphAmongBlanksTakesBlankUnlessFullIsStrictlyNearer) {
    const std::uint64_t few = 0x0000000000000007u, half = 0x00000000FFFFFFFFu, many = ~std::uint64_t{0x3};
    // Distances to blank and full are 3 and 61 for few, 32 and 32 for half, 62 and 2 for many.
    // Full is a candidate though no cell shows it, hence a like of 0 when it wins.
    for (const auto& [glyph, full] : std::vector<std::pair<std::uint64_t, bool>>{{few, false}, {half, false}, {many, true}}) {
        const IndexImage mask = mask_of_glyphs(2, 2, {BLANK_GLYPH, BLANK_GLYPH, glyph, BLANK_GLYPH});
        const auto snap = snap_ecm_cell(mask, 0, 8);
        ASSERT_TRUE(snap);
        EXPECT_EQ(snap->px, std::vector<std::uint8_t>(64, full ? 0 : 1)) << std::hex << glyph;
        EXPECT_EQ(snap->like, full ? 0u : 3u);
        EXPECT_EQ(snap->changed, static_cast<std::size_t>(std::popcount(full ? ~glyph : glyph)));
    }
}

TEST(EcmSnapCell, AGlyphOthersShowStaysAndSaysHowManyShowIt) {
    const IndexImage mask = mask_of_glyphs(3, 1, {A, A, A});
    // Pixel 17 is in column 17 / 8 = 2. The count of 2 leaves out the cell itself.
    const auto snap = snap_ecm_cell(mask, 17, 7);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->cx, 2u);
    EXPECT_EQ(snap->changed, 0u);
    EXPECT_EQ(snap->like, 2u);
    EXPECT_EQ(snap->px, testing::glyph_mask(A));
    // Blank and full stay too.
    const IndexImage plain = mask_of_glyphs(2, 1, {BLANK_GLYPH, FULL_GLYPH});
    // Blank and full are kept even when no other cell shows them; a like of 0 does not by itself
    // mean the cell was changed.
    EXPECT_EQ(snap_ecm_cell(plain, 0, 0)->like, 0u);
    EXPECT_EQ(snap_ecm_cell(plain, 8, 0)->changed, 0u);
}

TEST(EcmSnapCell, APositionPastTheGridIsNone) {
    const IndexImage mask(24, 16, 1);
    // Positions are pixels, not cells: x = 24 and y = 16 are the first ones outside, (23, 15) the
    // last inside.
    EXPECT_FALSE(snap_ecm_cell(mask, 24, 0));
    EXPECT_FALSE(snap_ecm_cell(mask, 0, 16));
    EXPECT_TRUE(snap_ecm_cell(mask, 23, 15));
}

}  // namespace
}  // namespace kelvorin::core
