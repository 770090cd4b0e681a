/*
 * Follows a charset logo from its mask to the glyph table, the charset bytes, the report and the
 * viewer program. Each 8 x 8 cell is read as a 64-bit glyph of its ink; blank and full cells are
 * kept apart and the other glyphs form a sorted table. Codes are handed out in a fixed order: the
 * glyphs kept free, blank, full, then the table, so a logo needs reserved + 2 + table size glyphs.
 * That sum is held against the charset's capacity, which is a hard failure, and against the user's
 * limit, which only warns. EcmPicture runs the same steps on whatever pixels it is given.
 */
#include "core/ecm/picture.hpp"

#include "tests/core/ecm/logo_fixtures.hpp"
#include "tests/core/prg/element_viewers/built.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kelvorin::core {
namespace {

using testing::mask_of_glyphs;
using Cells = std::vector<LogoCell>;

// Builds the limits as given, without the fitting that logo_limits does, so a case can set a limit
// or reserve freely.
LogoLimits limits(EcmMode mode, std::size_t reserved, std::size_t limit) {
    return {mode == EcmMode::ecm ? std::size_t{64} : std::size_t{256}, reserved, limit, mode};
}

// The data is the whole charset, eight bytes for each of capacity glyphs whether used or not,
// followed by one code per cell.
std::vector<std::uint8_t> screen_codes(const std::vector<std::uint8_t>& data, const LogoLimits& l) {
    return {data.begin() + static_cast<std::ptrdiff_t>(l.capacity * 8), data.end()};
}

TEST(EcmGlyphs, TheGlyphOfACellIsItsInkRowZeroLowestBitSevenLeftmost) {
    IndexImage mask(16, 8, 1);
    mask.at(0, 0) = 0;
    // Black is ink and sets a bit: x = 0 in row 0 is bit 7 of the lowest byte, 0x80. Pixel (15, 7)
    // is the rightmost of row 7 in cell 1, bit 0 of the highest byte.
    EXPECT_EQ(ecm_cell_glyph(mask, 0, 0), 0x80u);
    mask.at(15, 7) = 0;
    EXPECT_EQ(ecm_cell_glyph(mask, 1, 0), 0x0100000000000000u);
    // Any colour but black is letter.
    mask.at(3, 2) = 7;
    EXPECT_EQ(ecm_cell_glyph(mask, 0, 0), 0x80u);
    IndexImage back(8, 8, 9);
    // Writing a glyph replaces all 64 pixels: ink becomes 0 and the rest 1, so none of the old 9s
    // survive.
    put_cell_glyph(back, 0, 0, 0x0100000000000080u);
    EXPECT_EQ(ecm_cell_glyph(back, 0, 0), 0x0100000000000080u);
    EXPECT_EQ(back.at(0, 0), 0);
    EXPECT_EQ(back.at(7, 7), 0);
    EXPECT_EQ(back.at(1, 0), 1);
}

TEST(EcmGlyphs, TheTableSortsItsGlyphsAsUnsignedNumbersAndCountsTheirUses) {
    const IndexImage mask = mask_of_glyphs(5, 1, {0x8000000000000000u, 1, FULL_GLYPH, 1, BLANK_GLYPH});
    const EcmGlyphs table = ecm_glyphs(mask);
    // A signed comparison would put 0x8000000000000000 first, as a negative number. The map holds
    // indices into this sorted order, with the two marker values for full and blank cells.
    EXPECT_EQ(table.glyphs, (std::vector<std::uint64_t>{1, 0x8000000000000000u}));
    EXPECT_EQ(table.map, (std::vector<std::int32_t>{1, 0, FULL_CELL, 0, BLANK_CELL}));
    EXPECT_EQ(table.uses, (std::vector<std::size_t>{2, 1}));
    EXPECT_EQ(table.across, 5u);
    EXPECT_EQ(table.down, 1u);
    // Cell 0 alone shows a table glyph used once. The full and the blank cell also occur once but
    // are not counted as lone.
    EXPECT_EQ(ecm_lone_cells(table), (Cells{{0, 0}}));
}

TEST(EcmData, AnAllInkMaskIsFullGlyphsAndAnAllLetterMaskBlankOnes) {
    const LogoLimits l = limits(EcmMode::ecm, 3, 64);
    const IndexImage ink(24, 16, 0), letter(24, 16, 1);

    const auto data = ecm_charset_bytes(ink, l);
    ASSERT_TRUE(data) << data.error().display();
    ASSERT_EQ(data->size(), 512u + 6);
    // With three glyphs kept free, codes 0 to 2 are unused, blank is 3 and full is 4.
    EXPECT_EQ(screen_codes(*data, l), std::vector<std::uint8_t>(6, 4));
    // Only the full glyph's eight bytes are set: the free glyphs and the blank stay zero.
    for (std::size_t i = 0; i < 512; ++i) EXPECT_EQ((*data)[i], i / 8 == 4 ? 0xFF : 0) << i;
    const json::Value report = ecm_report(ink, l, {}, EcmShape::dark, {});
    EXPECT_EQ(report["patterns"], 0);
    // Blank and full always count, even if no cell shows them: 3 free + 2 + 0 patterns = 5.
    EXPECT_EQ(report["glyphs"], 5);
    EXPECT_EQ(report["letter_cells"], 0);

    EXPECT_EQ(screen_codes(ecm_charset_bytes(letter, l).value(), l), std::vector<std::uint8_t>(6, 3));
    EXPECT_EQ(ecm_report(letter, l, {}, EcmShape::dark, {})["letter_cells"], 6);
}

TEST(EcmData, TheTablesGlyphsFollowBlankAndFullInOrder) {
    const LogoLimits l = limits(EcmMode::charset, 0, 256);
    const IndexImage mask = mask_of_glyphs(4, 1, {0x0102030405060708u, FULL_GLYPH, 0x11u, BLANK_GLYPH});
    const auto data = ecm_charset_bytes(mask, l);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->size(), 2048u + 4);
    // Nothing is kept free, so blank is 0, full 1 and the table starts at 2: 0x11 sorts first and
    // gets 2, the larger glyph 3.
    EXPECT_EQ(screen_codes(*data, l), (std::vector<std::uint8_t>{3, 1, 2, 0}));
    // Codes 2 and 3 are bytes 16 to 31. Row 0 is the lowest byte of a glyph, so 0x0102030405060708
    // is stored as 8 down to 1.
    EXPECT_EQ(std::vector<std::uint8_t>(data->begin() + 16, data->begin() + 32),
              (std::vector<std::uint8_t>{0x11, 0, 0, 0, 0, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(EcmReport, HoldsItsThirteenKeys) {
    const IndexImage mask = mask_of_glyphs(3, 2, {5, 5, 6, FULL_GLYPH});
    const LogoLimits l = limits(EcmMode::ecm, 2, 30);
    // Six cells less the one full cell give five with letter in them. The glyph count is 2 free +
    // 2 + 2 patterns = 6, and the changed cells are passed through as given.
    const json::Value report = ecm_report(mask, l, Cells{{2, 0}}, EcmShape::light, std::vector<std::string>{"note"});
    EXPECT_EQ(report, json::Value::parse(R"({"mode": "ecm", "max": 64, "glyphs": 6, "patterns": 2, "limit": 30,
        "reserved": 2, "over": 0, "cells": [3, 2], "letter_cells": 5, "lone": [[2, 0]], "changed": [[2, 0]],
        "shape": "light", "warnings": ["note"]})"));
}

// 60 table glyphs with ten free: the ten used once are the rarest, of which the eight of lowest
// value overflow; the cells show them first.
TEST(EcmOverflow, SixtyGlyphsWithTenKeptFreeOverflowAnEcmCharsetByEight) {
    // Glyphs 51 to 60 fill the first ten cells once each, then 1 to 50 twice each: 110 cells. The
    // need is 10 free + 2 + 60 = 72 against 64.
    std::vector<std::uint64_t> glyphs;
    for (std::uint64_t k = 0; k < 10; ++k) glyphs.push_back(51 + k);
    for (std::uint64_t k = 1; k <= 50; ++k) glyphs.insert(glyphs.end(), {k, k});
    const IndexImage mask = mask_of_glyphs(11, 10, glyphs);
    const LogoLimits l = limits(EcmMode::ecm, 10, 64);

    const auto data = ecm_charset_bytes(mask, l);
    ASSERT_FALSE(data);
    EXPECT_EQ(data.error().display(), "the logo needs 72 glyphs: 8 more than an ECM charset holds");
    EXPECT_EQ(ecm_overflow_cells(mask, l), (Cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}));

    EcmPicture picture;
    picture.mask = mask;
    picture.limits = l;
    const PictureView view = picture.show(mask);
    EXPECT_EQ(view.cells, ecm_overflow_cells(mask, l));
    EXPECT_EQ(view.report["glyphs"], 72);
    EXPECT_EQ(view.report["over"], 8);
    EXPECT_EQ(view.report["warnings"].back(),
              "72 glyphs: 8 more than an ECM charset holds. The outlined cells hold the rarest patterns: make them "
              "like other cells' (Snap) or simplify them.");
    EXPECT_EQ(picture.data(mask).error().display(), data.error().display());
    EXPECT_EQ(picture.program(mask, std::nullopt).error().display(), data.error().display());

    // One glyph fewer fits exactly.
    const LogoLimits nine = limits(EcmMode::ecm, 2, 64);
    // 2 free + blank and full + 60 patterns = 64, the whole capacity.
    EXPECT_TRUE(ecm_charset_bytes(mask, nine));
    EXPECT_EQ(ecm_overflow_cells(mask, nine), Cells{});
    const LogoLimits one_over = limits(EcmMode::ecm, 3, 64);
    EXPECT_EQ(ecm_charset_bytes(mask, one_over).error().display(),
              "the logo needs 65 glyphs: 1 more than an ECM charset holds");
    // Of the ten glyphs used once, 51 has the lowest value, and cell (0, 0) shows it.
    EXPECT_EQ(ecm_overflow_cells(mask, one_over), (Cells{{0, 0}}));
}

TEST(EcmReport, OverTheLimitButWithinTheCharsetWarnsAndOutlinesNothing) {
    std::vector<std::uint64_t> glyphs;
    for (std::uint64_t k = 1; k <= 48; ++k) glyphs.push_back(k);
    EcmPicture picture;
    picture.mask = mask_of_glyphs(8, 6, glyphs);
    picture.limits = limits(EcmMode::charset, 0, 40);
    const PictureView view = picture.show(picture.mask);
    EXPECT_TRUE(view.cells.empty());
    // 48 patterns plus blank and full. The overflow is measured against the 256 glyphs of the
    // charset, so it stays 0 and the data can still be built.
    EXPECT_EQ(view.report["glyphs"], 50);
    EXPECT_EQ(view.report["over"], 0);
    EXPECT_EQ(view.report["warnings"], json::Value::array({"50 glyphs, over the limit of 40."}));
    EXPECT_TRUE(picture.data(picture.mask));
    picture.limits.limit = 50;
    // A count equal to the limit is not over it.
    EXPECT_EQ(picture.show(picture.mask).report["warnings"], json::Value::array());
}

TEST(EcmPicture, PaintingInAnyColourButBlackMakesLetter) {
    EcmPicture picture;
    picture.mask = IndexImage(16, 8, 0);
    picture.limits = limits(EcmMode::ecm, 0, 64);
    IndexImage painted = picture.mask;
    painted.at(0, 0) = 5;
    painted.at(9, 3) = 15;
    painted.at(10, 3) = 1;
    const PictureView view = picture.show(painted);
    IndexImage want(16, 8, 0);
    want.at(0, 0) = want.at(9, 3) = want.at(10, 3) = 1;
    // The shown picture is reduced to 0 and 1, whichever colours were painted.
    EXPECT_EQ(view.shown, want);
    EXPECT_EQ(picture.data(painted).value(), ecm_charset_bytes(want, picture.limits).value());
    EXPECT_EQ(view.report["letter_cells"], 2);
    // Showing and encoding painted pixels does not write them back: the picture's own mask is
    // still all ink.
    EXPECT_EQ(picture.base(), picture.mask);
    EXPECT_EQ(picture.background(), std::nullopt);
    EXPECT_EQ(picture_as<EcmPicture>(picture), &picture);
}

TEST(EcmPicture, TheProgramShowsTheDataInBlackOnWhite) {
    EcmPicture picture;
    picture.mask = mask_of_glyphs(3, 2, {0x55u, FULL_GLYPH, 0x55u, 7});
    picture.limits = limits(EcmMode::ecm, 4, 64);
    const auto program = picture.program(picture.mask, std::nullopt);
    ASSERT_TRUE(program) << program.error().display();
    const auto data = picture.data(picture.mask).value();
    EXPECT_EQ(testing::data_of(*program, "charset"), std::vector<std::uint8_t>(data.begin(), data.begin() + 512));
    const std::vector<std::uint8_t>& screen = testing::data_of(*program, "screen");
    // The viewer's screen is the full 40 x 25 cells, unlike the six codes in the logo's data. The
    // map starts at (40 - 3) / 2 = 18 and (25 - 2) / 2 = 11, both rounded down.
    ASSERT_EQ(screen.size(), 1000u);
    EXPECT_EQ(screen[0], 5);  // the fill, the full glyph
    // The 3 x 2 map centred at column 18, row 11: glyph 7 is code 6, $55 code 7.
    EXPECT_EQ(std::vector<std::uint8_t>(screen.begin() + 11 * 40 + 18, screen.begin() + 11 * 40 + 21),
              (std::vector<std::uint8_t>{7, 5, 7}));
    EXPECT_EQ(std::vector<std::uint8_t>(screen.begin() + 12 * 40 + 18, screen.begin() + 12 * 40 + 21),
              (std::vector<std::uint8_t>{6, 4, 4}));
}

TEST(LogoLimits, FollowTheSettingsFittedToTheCharset) {
    Ecm ecm;
    ecm.mode = EcmMode::charset;
    ecm.reserved = 300;
    ecm.limit = 64;
    // Blank and full need two of the 256 glyphs, so at most 254 can be kept free. The limit of 64
    // is then raised to 254 + 2 = 256.
    EXPECT_EQ(logo_limits(ecm), (LogoLimits{256, 254, 256, EcmMode::charset}));
    ecm.mode = EcmMode::ecm;
    ecm.reserved = 10;
    ecm.limit = 5;
    // A limit below what is taken anyway rises to 10 free + 2 = 12; one above the capacity drops
    // to 64.
    EXPECT_EQ(logo_limits(ecm), (LogoLimits{64, 10, 12, EcmMode::ecm}));
    ecm.limit = 100;
    EXPECT_EQ(logo_limits(ecm), (LogoLimits{64, 10, 64, EcmMode::ecm}));
}

}  // namespace
}  // namespace kelvorin::core
