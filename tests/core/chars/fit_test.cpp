#include "core/chars/fit.hpp"

#include "core/chars/cells.hpp"
#include "core/chars/picture.hpp"
#include "core/parallel.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

const LabPalette& lab() {
    static const LabPalette palette = palette_to_lab(builtin_palette("colodore"));
    return palette;
}

// One hires or ECM pixel of a glyph.
std::uint64_t pixel(std::size_t x, std::size_t y) { return std::uint64_t{1} << (8 * y + 7 - x); }

std::vector<std::uint8_t> none_changed(std::size_t n) { return std::vector<std::uint8_t>(n, 0); }

// Random cells a mode can hold: glyphs from a small set so characters repeat, colours by mode.
std::vector<CharCell> random_cells(const CharsSetup& setup, std::size_t n, std::uint32_t seed, std::size_t glyphs) {
    std::vector<std::uint64_t> set{0};
    for (std::size_t k = 0; k < glyphs; ++k) {
        std::uint64_t g = 0;
        for (int b = 0; b < 64; b += 16) {
            seed = seed * 1103515245u + 12345u;
            g |= std::uint64_t{(seed >> 8) & 0xFFFF} << b;
        }
        set.push_back(g);
    }
    std::vector<CharCell> out;
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        CharCell c;
        c.glyph = set[(seed >> 16) % set.size()];
        c.slot = setup.mode == CharMode::ecm ? static_cast<std::uint8_t>((seed >> 4) % 4) : 0;
        c.color = static_cast<std::uint8_t>((seed >> 9) % (setup.mode == CharMode::multicolor ? 8 : 16));
        c.kind = shows_ink(setup.mode, c) ? 1 : 0;
        if (c.kind == 0) c.color = 0;
        out.push_back(c);
    }
    return out;
}

TEST(FitCharset, ABudgetOfNoneLeavesOnlyTheBlankCharacter) {
    const CharsSetup hires{false, CharMode::hires, {0, 0, 0, 0}};
    const std::vector<CharCell> cells{{pixel(1, 1), 0, 1, 1}, {0x00FF00FF00FF00FFull, 0, 1, 5}, {}, {pixel(1, 1), 0, 1, 1}};
    const FittedChars fitted = fit_charset(hires, lab(), cells, 0);
    EXPECT_EQ(fitted.cells, std::vector<CharCell>(4, CharCell{}));
    EXPECT_EQ(fitted.changed, (std::vector<std::uint8_t>{1, 1, 0, 1}));
    // In ECM each blank cell keeps the background it stood on.
    const CharsSetup ecm{true, CharMode::ecm, {0, 6, 2, 5}};
    const std::vector<CharCell> on_slots{{pixel(0, 0), 2, 1, 1}, {pixel(3, 3), 1, 1, 7}, {0, 3, 0, 0}};
    const FittedChars blank = fit_charset(ecm, lab(), on_slots, 0);
    EXPECT_EQ(blank.cells, (std::vector<CharCell>{{0, 2, 0, 0}, {0, 1, 0, 0}, {0, 3, 0, 0}}));
    EXPECT_EQ(blank.changed, (std::vector<std::uint8_t>{1, 1, 0}));
}

// Four characters and the blank fit a budget of four unchanged; a budget of three merges one.
TEST(FitCharset, ThePictureThatFitsComesBackUnchanged) {
    const CharsSetup hires{false, CharMode::hires, {0, 0, 0, 0}};
    const std::vector<CharCell> cells{
        {pixel(0, 0), 0, 1, 1}, {pixel(1, 0), 0, 1, 1}, {}, {pixel(2, 0), 0, 1, 1}, {pixel(3, 0), 0, 1, 1}};
    const FittedChars same = fit_charset(hires, lab(), cells, 4);
    EXPECT_EQ(same.cells, cells);
    EXPECT_EQ(same.changed, none_changed(5));
    const FittedChars fewer = fit_charset(hires, lab(), cells, 3);
    EXPECT_EQ(std::ranges::count(fewer.changed, 1), 1);
    EXPECT_EQ(chars_table(hires, fewer.cells).chars.size(), 4u);
}

// Two lone pixels cost the same to drop: the character met first goes, the other stays.
TEST(FitCharset, OfEqualMergeCostsTheLowerIndexMergesFirst) {
    const CharsSetup hires{false, CharMode::hires, {0, 0, 0, 0}};
    const CharCell a{pixel(0, 0), 0, 1, 1}, b{pixel(1, 1), 0, 1, 1};
    const FittedChars ab = fit_charset(hires, lab(), std::vector<CharCell>{a, b}, 1);
    EXPECT_EQ(ab.cells, (std::vector<CharCell>{CharCell{}, b}));
    EXPECT_EQ(ab.changed, (std::vector<std::uint8_t>{1, 0}));
    const FittedChars ba = fit_charset(hires, lab(), std::vector<CharCell>{b, a}, 1);
    EXPECT_EQ(ba.cells, (std::vector<CharCell>{CharCell{}, a}));
}

// In multicolour with shared colours 1 and 0 alike, a glyph's %01 pairs read back as %00: the
// nearer survivor draws as another glyph, which the fitted set doesn't hold, so the cell goes blank.
TEST(FitCharset, ACellWhoseTrialsDontReadBackAsTheFittedSetGoesBlank) {
    const CharsSetup mc{false, CharMode::multicolor, {0, 0, 2, 0}};
    const CharCell a{0x55555555555555D5ull, 0, 1, 3};  // %01 everywhere but a %11 top left
    const CharCell b{0x55555555555555F5ull, 0, 1, 3};  // and one more %11 beside it
    const FittedChars fitted = fit_charset(mc, lab(), std::vector<CharCell>{a, a, a, b}, 1);
    EXPECT_EQ(fitted.cells, (std::vector<CharCell>{a, a, a, CharCell{}}));
    EXPECT_EQ(fitted.changed, (std::vector<std::uint8_t>{0, 0, 0, 1}));
}

// With one colour a character in ECM, a survivor offers a cell only the colour it has for the cell's
// background. The full glyph has blue on red alone: it isn't offered to the cell on green, which it
// would have turned into a blue blank; the cell keeps its green background, blank.
TEST(FitCharset, AnEcmSurvivorWithoutAColourForTheCellsBackgroundIsNotOffered) {
    const CharsSetup ecm{true, CharMode::ecm, {0, 6, 2, 5}};
    const std::uint64_t bars = 0x00FF0000FFFFFF00ull, full = ~std::uint64_t{0};
    const CharCell lone{0x00FF00FFFF00FFFFull, 3, 1, 6};
    const std::vector<CharCell> cells{{bars, 0, 1, 7}, {bars, 0, 1, 7}, {bars, 0, 1, 5}, {full, 2, 1, 6},
                                      {full, 2, 1, 6}, lone,           {bars, 2, 1, 5}};
    const FittedChars fitted = fit_charset(ecm, lab(), cells, 2);
    EXPECT_EQ(fitted.cells[5], (CharCell{0, 3, 0, 0}));
    EXPECT_EQ(fitted.changed[5], 1);
    EXPECT_EQ(fitted.cells[3], cells[3]);
}

// Over random pictures of every mode: the fitted cells hold at most budget + 1 characters, a cell
// that kept its character is untouched, every changed one shows a kept character or the blank, and
// one worker gives what eight give.
TEST(FitCharset, TheFittedPictureKeepsToItsBudget) {
    for (const CharMode mode : {CharMode::hires, CharMode::multicolor, CharMode::ecm})
        for (const bool per_char : {false, true}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(mode) << " " << per_char);
            const CharsSetup setup{per_char, mode, {0, 11, 12, 6}};
            const std::vector<CharCell> cells = random_cells(setup, 300, 5 + static_cast<std::uint32_t>(mode), 40);
            const CharTable before = chars_table(setup, cells);
            ASSERT_GT(before.chars.size(), 20u);
            for (const std::size_t budget : {std::size_t{0}, std::size_t{7}, std::size_t{19}}) {
                FittedChars one;
                {
                    const ThreadCap cap(1);
                    one = fit_charset(setup, lab(), cells, budget);
                }
                const FittedChars fitted = fit_charset(setup, lab(), cells, budget);
                EXPECT_EQ(one.cells, fitted.cells);
                EXPECT_EQ(one.changed, fitted.changed);
                const CharTable after = chars_table(setup, fitted.cells);
                EXPECT_LE(after.chars.size(), budget + 1);
                for (std::size_t i = 0; i < cells.size(); ++i) {
                    if (!fitted.changed[i]) {
                        EXPECT_EQ(fitted.cells[i], cells[i]);
                        continue;
                    }
                    EXPECT_NE(before.codes[i], 0u);
                    if (fitted.cells[i].glyph == 0) continue;
                    // A refitted glyph is one some unchanged cell still shows.
                    bool kept = false;
                    for (std::size_t j = 0; j < cells.size() && !kept; ++j)
                        kept = !fitted.changed[j] && cells[j].glyph == fitted.cells[i].glyph;
                    EXPECT_TRUE(kept) << i;
                }
            }
        }
}

TEST(FitCharset, RoleOverlapsCountPixelsByTheirRolesInBothGlyphs) {
    const auto hires = role_overlaps(CharMode::hires, 0xFF, 0x0F);
    EXPECT_EQ(hires[1][1], 4u);
    EXPECT_EQ(hires[1][0], 4u);
    EXPECT_EQ(hires[0][1], 0u);
    EXPECT_EQ(hires[0][0], 56u);
    // Row 0 as pairs %00 %01 %10 %11 against %11 %11 %00 %00.
    const auto mc = role_overlaps(CharMode::multicolor, 0x1B, 0xF0);
    EXPECT_EQ(mc[0][3], 1u);
    EXPECT_EQ(mc[1][3], 1u);
    EXPECT_EQ(mc[2][0], 1u);
    EXPECT_EQ(mc[3][0], 1u);
    EXPECT_EQ(mc[0][0], 28u);
}

}  // namespace
}  // namespace kelvorin::core
