#include "core/chars/cells.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvorin::core {
namespace {

const PaletteColors& PALETTE = builtin_palette("colodore");

CharsSetup setup_of(CharMode mode, std::array<std::uint8_t, 4> shared, bool per_char = false) {
    return {per_char, mode, shared};
}

std::vector<std::uint8_t> cell(std::size_t n, std::uint8_t fill) { return std::vector<std::uint8_t>(n, fill); }

std::uint32_t rgb_distance(std::uint8_t a, std::uint8_t b) {
    std::uint32_t d = 0;
    for (std::size_t k = 0; k < 3; ++k) d += static_cast<std::uint32_t>((PALETTE[a][k] - PALETTE[b][k]) * (PALETTE[a][k] - PALETTE[b][k]));
    return d;
}

TEST(CharCell, EachModeReadsWhatItCanShow) {
    // Hires: the background alone is glyph 0, no ink; it renders as 64 pixels of the background.
    const CharsSetup hires = setup_of(CharMode::hires, {6, 0, 0, 0});
    const auto blank = char_cell_of_pixels(hires, cell(64, 6));
    ASSERT_TRUE(blank);
    EXPECT_EQ(*blank, (CharCell{0, 0, 0, 0}));
    EXPECT_EQ(render_glyph(hires, *blank, 1), cell(64, 6));
    std::vector<std::uint8_t> letter = cell(64, 6);
    letter[0] = letter[9] = 14;
    EXPECT_EQ(*char_cell_of_pixels(hires, letter), (CharCell{0x80 | std::uint64_t{0x40} << 8, 0, 1, 14}));
    letter[20] = 2;
    EXPECT_FALSE(char_cell_of_pixels(hires, letter).has_value());

    // Multicolour: one own colour of 0-7, pairs by the lowest slot holding the colour.
    const CharsSetup mc = setup_of(CharMode::multicolor, {0, 11, 11, 0});
    std::vector<std::uint8_t> wide = cell(32, 0);
    wide[0] = 11;
    wide[1] = 5;
    EXPECT_EQ(*char_cell_of_pixels(mc, wide), (CharCell{0x40 | 0x30, 0, 1, 5}));
    wide[1] = 9;
    EXPECT_FALSE(char_cell_of_pixels(mc, wide).has_value());

    // ECM: one colour without a slot is all ink on slot 0; a slot colour alone is that slot's paper.
    const CharsSetup ecm = setup_of(CharMode::ecm, {0, 2, 5, 9});
    EXPECT_EQ(*char_cell_of_pixels(ecm, cell(64, 7)), (CharCell{~std::uint64_t{0}, 0, 1, 7}));
    EXPECT_EQ(*char_cell_of_pixels(ecm, cell(64, 5)), (CharCell{0, 2, 0, 0}));
    // 32 pixels each of slots 1 and 3: the lower slot is the paper on equal counts.
    std::vector<std::uint8_t> half = cell(64, 2);
    std::fill(half.begin() + 32, half.end(), std::uint8_t{9});
    EXPECT_EQ(*char_cell_of_pixels(ecm, half), (CharCell{0xFFFFFFFF00000000ull, 1, 1, 9}));
    half[0] = 7;
    EXPECT_FALSE(char_cell_of_pixels(ecm, half).has_value());
}

TEST(CharCell, CellsTheModeCantShowAreRepaired) {
    // A multicolour cell whose only own colour is 9: 9 becomes the nearest of 0-7.
    const CharsSetup mc = setup_of(CharMode::multicolor, {0, 11, 12, 0});
    IndexImage p(4, 8, 0);
    for (std::size_t i = 0; i < 10; ++i) p.data[i] = 9;
    std::uint8_t nearest = 0;
    for (std::uint8_t c = 1; c < 8; ++c)
        if (rgb_distance(9, c) < rgb_distance(9, nearest)) nearest = c;
    const CharCells read = chars_of_picture(mc, PALETTE, p);
    ASSERT_EQ(read.cells.size(), 1u);
    EXPECT_EQ(read.repaired[0], 1);
    EXPECT_EQ(read.cells[0].kind, nearest == 0 ? 0 : 1);
    EXPECT_EQ(read.cells[0].color, nearest == 0 ? 0 : nearest);

    // Two own colours: the more frequent stays (the lower on a tie); the other goes to the nearest of four.
    IndexImage two(4, 8, 0);
    for (std::size_t i = 0; i < 8; ++i) two.data[i] = 5;
    for (std::size_t i = 8; i < 16; ++i) two.data[i] = 2;
    const std::vector<std::uint8_t> repaired = repair_char_cell(mc, PALETTE, two.data);
    EXPECT_EQ(repaired[8], 2);
    const std::vector<std::uint8_t> list{0, 11, 12, 2};
    EXPECT_EQ(repaired[0], nearest_listed_colors(std::vector<std::uint8_t>{5}, list, PALETTE)[0]);

    // A hires cell of three colours keeps the background and the commonest other.
    const CharsSetup hires = setup_of(CharMode::hires, {6, 0, 0, 0});
    std::vector<std::uint8_t> three = cell(64, 6);
    for (std::size_t i = 0; i < 10; ++i) three[i] = 1;
    three[40] = 2;
    const auto fixed = repair_char_cell(hires, PALETTE, three);
    EXPECT_EQ(fixed[0], 1);
    EXPECT_TRUE(fixed[40] == 6 || fixed[40] == 1);
    EXPECT_TRUE(char_cell_of_pixels(hires, fixed).has_value());

    // ECM: the slot and ink of least cost; each pixel the nearer of the two, the paper on a tie.
    const CharsSetup ecm = setup_of(CharMode::ecm, {0, 2, 5, 9});
    std::vector<std::uint8_t> mixed = cell(64, 2);
    for (std::size_t i = 0; i < 20; ++i) mixed[i] = 1;
    mixed[63] = 3;
    const auto ecm_fixed = repair_char_cell(ecm, PALETTE, mixed);
    EXPECT_TRUE(char_cell_of_pixels(ecm, ecm_fixed).has_value());
    EXPECT_EQ(ecm_fixed[0], 1);
    EXPECT_EQ(ecm_fixed[30], 2);
}

TEST(CharCells, AnEcmCellDrawnInvertedTakesTheCommonForm) {
    // Half-cell letters in the slot-2 colour on the slot-0 paper (equal counts: slot 0 is the paper)
    // in five cells; the sixth drawn the other way round reads as the complemented glyph, and takes
    // the common glyph on slot 2 instead. Every cell shows what it did.
    const CharsSetup ecm = setup_of(CharMode::ecm, {0, 2, 5, 9});
    IndexImage p(48, 8, 0);
    for (std::size_t c = 0; c < 6; ++c)
        for (std::size_t y = 0; y < 8; ++y)
            for (std::size_t x = 0; x < 8; ++x) {
                const bool letter = (x + y) % 8 < 4;
                p.at(8 * c + x, y) = c == 5 ? (letter ? 0 : 5) : (letter ? 5 : 0);
            }
    const CharCells read = chars_of_picture(ecm, PALETTE, p);
    for (std::size_t c = 0; c < 5; ++c) {
        EXPECT_EQ(read.cells[c].slot, 0) << c;
        EXPECT_EQ(read.cells[c].color, 5) << c;
    }
    EXPECT_EQ(read.cells[5].glyph, read.cells[0].glyph);
    EXPECT_EQ(read.cells[5].slot, 2);
    EXPECT_EQ(read.cells[5].color, 0);
    EXPECT_EQ(render_char_cells(ecm, read.cells, 6, 1, 0), p);
}

TEST(CharCells, FallbackColoursAndWholeCells) {
    // No cell with ink: the first of 1, 0, 2, 3, 4 that no shared colour holds.
    EXPECT_EQ(chars_fallback_color(setup_of(CharMode::ecm, {1, 0, 2, 3}), std::vector<CharCell>{}), 4);
    EXPECT_EQ(chars_fallback_color(setup_of(CharMode::multicolor, {1, 0, 2, 0}), std::vector<CharCell>{}), 3);
    EXPECT_EQ(chars_fallback_color(setup_of(CharMode::hires, {6, 0, 0, 0}), std::vector<CharCell>{}), 1);
    EXPECT_EQ(chars_fallback_color(setup_of(CharMode::multicolor, {1, 0, 2, 0}),
                                   std::vector<CharCell>{{0x03, 0, 1, 5}, {0x03, 0, 1, 4}, {0x0300, 0, 1, 4}, {0, 0, 1, 9}}),
              4);
    // A multicolour cell without an own colour shows the fallback's low three bits in its pairs 11.
    const CharsSetup mc = setup_of(CharMode::multicolor, {0, 11, 12, 0});
    EXPECT_EQ(render_glyph(mc, CharCell{0xC0, 0, 0, 0}, 13)[0], 13 & 7);
    // A picture 12 pixels wide has one hires cell across; its last columns are left out.
    const CharCells read = chars_of_picture(setup_of(CharMode::hires, {6, 0, 0, 0}), PALETTE, IndexImage(12, 16, 6));
    EXPECT_EQ(read.across, 1u);
    EXPECT_EQ(read.down, 2u);
    // The helpers' ties.
    std::array<std::uint32_t, 16> counts{};
    EXPECT_EQ(most_used_other_color(counts, std::vector<std::uint8_t>{0}), 1);
    counts[4] = counts[9] = 3;
    EXPECT_EQ(most_used_other_color(counts, std::vector<std::uint8_t>{0}), 4);
    std::vector<std::uint8_t> every(16);
    for (std::uint8_t c = 0; c < 16; ++c) every[c] = c;
    EXPECT_FALSE(most_used_other_color(counts, every).has_value());
}

}  // namespace
}  // namespace kelvorin::core
