/*
 * Checks how a finished conversion is shown once a person has painted on it, and which of its
 * cells then hold too many colours. Small pictures and conversions are filled in by hand, so no
 * solver runs and each expected cell can be worked out from a few pixels. cells_over_limit is
 * tested by itself first, then through resolve_painted_pixels, which lays the edits over the
 * pixels before counting. The last test covers edits that stand for a background and have to
 * follow it when it changes.
 */
#include "core/convert/painted.hpp"
#include "core/formats/painted.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

using Cells = std::vector<std::array<std::size_t, 2>>;

// Cell width, cell height and colour limit. A free cell counts each colour it holds; a background
// cell leaves the background out, so koala's 3 come on top of it.
const CellRule HIRES{CellRule::Kind::free, 8, 8, 2};
const CellRule KOALA{CellRule::Kind::background, 4, 8, 3};

// Sets only what the tests here need: format, size and flat pixels. Background and line
// backgrounds stay unset until a test fills them in.
Conversion conversion_of(Format format, std::size_t w, std::size_t h, std::uint8_t fill = 0) {
    Conversion c;
    c.settings.format = format;
    c.settings.w = w;
    c.settings.h = h;
    c.pixels = IndexImage(w, h, fill);
    return c;
}

// A koala picture whose cell (1, 0) holds `colours`, everything else colour 0.
IndexImage koala_cell(std::initializer_list<std::uint8_t> colours) {
    // Three cells across and two down. The colours go to x = 4 to 7 of the top line, and a fifth
    // would overwrite the first.
    IndexImage p(12, 16, 0);
    std::size_t i = 0;
    for (const std::uint8_t c : colours) p.at(4 + i++ % 4, 0) = c;
    return p;
}

TEST(CellsOverLimit, CountsAsTheRuleSays) {
    EXPECT_EQ(cells_over_limit(IndexImage(16, 16, 3), HIRES, std::nullopt, std::nullopt, std::nullopt), Cells{});
    IndexImage hires(16, 16, 3);
    hires.at(9, 9) = 4;
    EXPECT_EQ(cells_over_limit(hires, HIRES, std::nullopt, std::nullopt, std::nullopt), Cells{});
    // Cell (1, 1) now holds 3, 4 and 5, one more than the two hires allows.
    hires.at(10, 10) = 5;
    EXPECT_EQ(cells_over_limit(hires, HIRES, std::nullopt, std::nullopt, std::nullopt), (Cells{{1, 1}}));
    // Only the low four bits count.
    IndexImage high(8, 8, 0x13);
    high.at(0, 0) = 0x03;
    EXPECT_EQ(cells_over_limit(high, HIRES, std::nullopt, std::nullopt, std::nullopt), Cells{});

    EXPECT_EQ(cells_over_limit(koala_cell({0, 1, 2, 3}), KOALA, 0, std::nullopt, std::nullopt), Cells{});
    EXPECT_EQ(cells_over_limit(koala_cell({0, 1, 2, 5}), KOALA, 0, 5, std::nullopt), Cells{});
    // The reserved colour takes a place even where it is not drawn: 1, 2, 3 and the reserved 5
    // make four against a limit of three. In the line above, 5 is both drawn and reserved and
    // counts once.
    EXPECT_EQ(cells_over_limit(koala_cell({0, 1, 2, 3}), KOALA, 0, 5, std::nullopt), (Cells{{1, 0}}));
    EXPECT_EQ(cells_over_limit(koala_cell({6, 1, 2, 3}), KOALA, 0, std::nullopt, std::nullopt), (Cells{{1, 0}}));

    // A partial cell at the right or bottom edge is left out.
    IndexImage partial(12, 12, 0);
    partial.at(9, 9) = 1;
    partial.at(10, 10) = 2;
    EXPECT_EQ(cells_over_limit(partial, HIRES, std::nullopt, std::nullopt, std::nullopt), Cells{});

    // hires still has its overfull cell (1, 1), but neither this kind of rule nor an empty one
    // counts colours, so nothing is reported.
    EXPECT_EQ(cells_over_limit(hires, CellRule{CellRule::Kind::special, 8, 8, 2}, std::nullopt, std::nullopt,
                               std::nullopt),
              Cells{});
    EXPECT_EQ(cells_over_limit(hires, CellRule{}, std::nullopt, std::nullopt, std::nullopt), Cells{});
}

TEST(CellsOverLimit, APixelInItsLinesBackgroundNeverCounts) {
    IndexImage p(4, 16, 1);
    p.at(0, 10) = 2;
    p.at(1, 10) = 3;
    p.at(2, 10) = 9;  // line 10's own background
    std::vector<std::uint8_t> lines(16, 0);
    lines[10] = 9;
    EXPECT_EQ(cells_over_limit(p, KOALA, 0, std::nullopt, lines), Cells{});
    lines[10] = 4;
    EXPECT_EQ(cells_over_limit(p, KOALA, 0, std::nullopt, lines), (Cells{{0, 1}}));
}

TEST(ResolvePaintedPixels, EditsLaidOverTheConversion) {
    Conversion c = conversion_of(Format::hires, 16, 8, 1);
    PictureView plain = resolve_painted_pixels(c, nullptr);
    EXPECT_EQ(plain.shown, c.pixels);
    EXPECT_TRUE(plain.cells.empty());
    EXPECT_TRUE(plain.report.is_null());

    EditLayer edits(16, 8);
    // The layer is stored line by line, so 9 and 10 are columns of the top line, both in cell 1.
    // With the fill colour 1 that cell shows three colours.
    edits.data[9] = 2;
    edits.data[10] = 3;
    const PictureView painted = resolve_painted_pixels(c, &edits);
    EXPECT_EQ(painted.shown.at(9, 0), 2);
    EXPECT_EQ(painted.shown.at(10, 0), 3);
    EXPECT_EQ(painted.cells, (Cells{{1, 0}}));
}

TEST(ResolvePaintedPixels, KoalaCountsAgainstItsLineBackgrounds) {
    Conversion c = conversion_of(Format::koala, 8, 16, 1);
    c.background = 0;
    c.settings.lines.bg.assign(16, std::nullopt);
    c.settings.lines.bg[10] = 9;
    EditLayer edits(8, 16);
    edits.data[10 * 8 + 0] = 2;
    edits.data[10 * 8 + 1] = 3;
    edits.data[10 * 8 + 2] = 9;  // line 10's own background never counts
    EXPECT_TRUE(resolve_painted_pixels(c, &edits).cells.empty());
    edits.data[10 * 8 + 3] = 4;
    EXPECT_EQ(resolve_painted_pixels(c, &edits).cells, (Cells{{0, 1}}));
    // Without a set line the background is the single colour that never counts.
    c.settings.lines.bg.clear();
    // Colour 0 is now the background and drops out, which leaves 1, 2 and 3, just within the
    // limit.
    edits.data[10 * 8 + 2] = 0;
    edits.data[10 * 8 + 3] = 2;
    EXPECT_TRUE(resolve_painted_pixels(c, &edits).cells.empty());
}

TEST(ResolvePaintedPixels, Hires240ShowsOneColourInEachPairOfColumns) {
    Conversion c = conversion_of(Format::hires240, 8, 2, 1);
    c.pixels.at(3, 1) = 7;  // the conversion's own pairs are evened too
    EXPECT_EQ(resolve_painted_pixels(c, nullptr).shown.at(3, 1), 1);

    EditLayer right(8, 2);
    // A painted right column wins over an unpainted left one; where both are painted, as further
    // down, the left one wins.
    right.data[3] = 5;
    IndexImage shown = resolve_painted_pixels(c, &right).shown;
    EXPECT_EQ(shown.at(2, 0), 5);
    EXPECT_EQ(shown.at(3, 0), 5);

    EditLayer both(8, 2);
    both.data[6] = 4;
    both.data[7] = 9;
    shown = resolve_painted_pixels(c, &both).shown;
    EXPECT_EQ(shown.at(6, 0), 4);
    EXPECT_EQ(shown.at(7, 0), 4);
    EXPECT_EQ(shown.at(0, 0), 1);
}

TEST(ResolvePaintedPixels, BackgroundEditsFollowTheColourTheyStandFor) {
    Conversion c = conversion_of(Format::koala, 8, 8, 1);
    c.background = 6;
    EditLayer edits(8, 8);
    // The low bits hold the colour the background had when painted, here an outdated 3. The flag
    // decides, so the pixel is shown in the present background, 6.
    edits.data[0] = EDIT_PICTURE_BG | 3;
    edits.data[1] = 4;
    EXPECT_EQ(resolve_painted_pixels(c, &edits).shown.at(0, 0), 6);
    EXPECT_EQ(resolve_painted_pixels(c, &edits).shown.at(1, 0), 4);

    const auto moved = apply_line_color_edits(c, edits);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->data[0], EDIT_PICTURE_BG | 6);
    EXPECT_EQ(moved->data[1], 4);
    EXPECT_FALSE(apply_line_color_edits(c, *moved));  // nothing left to change

    c.settings.lines.bg.assign(8, std::nullopt);
    c.settings.lines.bg[2] = 11;
    EditLayer line(8, 8);
    line.data[2 * 8 + 1] = EDIT_LINE_BG | 0;
    line.data[3 * 8 + 1] = EDIT_LINE_BG | 0;
    const auto lined = apply_line_color_edits(c, line);
    ASSERT_TRUE(lined);
    EXPECT_EQ(lined->data[2 * 8 + 1], EDIT_LINE_BG | 11);
    EXPECT_EQ(lined->data[3 * 8 + 1], EDIT_LINE_BG | 6);

    // Without a background there is no colour to follow, so no new layer comes back.
    c.background.reset();
    EXPECT_FALSE(apply_line_color_edits(c, edits));
}

}  // namespace
}  // namespace kelvorin::core
