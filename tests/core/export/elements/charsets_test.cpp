/*
 * Checks the openers that turn charset files back into pictures: .chr charsets, CharPad files, and
 * the raw data of logos and character pictures. Each opener returns either an error text or an
 * opened file with its format, its pixels, the encoder settings it implies and sometimes a note on
 * what was changed in reading. Some CharPad files come from the export's own writers, which makes
 * those tests round trips; others are built byte by byte for headers the writers don't make. Logos
 * come back as a mask of letter 1 and ink 0, character pictures as colour indices.
 */
#include "core/export/elements/charsets.hpp"

#include "tests/core/export/elements/ctm_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using testing::ctm7_plain;
using Bytes = std::vector<std::uint8_t>;

// Gives a success a text of its own, so that a file opened by mistake fails the comparison with a
// readable message instead of reading an error that isn't there.
std::string error_of(const Result<OpenedFile>& opened) {
    return opened ? std::string("opened") : opened.error().display();
}

// A charset of `n` glyphs, glyph k's rows all k + 1 (so no two are equal and none is blank).
Bytes numbered_charset(std::size_t n) {
    // The row value is one byte, so the promise of distinct glyphs without a blank holds up to 255
    // of them; glyph 255 would wrap to 0.
    Bytes charset;
    for (std::size_t k = 0; k < n; ++k) charset.insert(charset.end(), 8, static_cast<std::uint8_t>(k + 1));
    return charset;
}

// The letter mask a logo of `map` (`across` cells a row) shows.
IndexImage mask_of(const Bytes& charset, const Bytes& map, std::size_t across) {
    // The map's length has to be a multiple of `across`: the division drops a partial last row,
    // but the loop below would still write its cells.
    const std::size_t down = map.size() / across;
    IndexImage mask(across * 8, down * 8);
    // Bit 7 is the leftmost pixel, and the bit is inverted because ink is 0 in the mask. A row of
    // %00000001 gives 1 in columns 0 to 6 and 0 in column 7.
    for (std::size_t k = 0; k < map.size(); ++k)
        for (std::size_t y = 0; y < 8; ++y)
            for (std::size_t x = 0; x < 8; ++x)
                mask.at((k % across) * 8 + x, (k / across) * 8 + y) = 1 - ((charset[8 * map[k] + y] >> (7 - x)) & 1);
    return mask;
}

// A length is valid as 8 bytes a glyph, with or without two bytes of load address: 10 is 2 + 8 and
// 2050 is 2 + 2048. 2056 would be 257 glyphs, and 2 is an address with nothing after it. At 40
// across, 256 glyphs need 7 rows, six full and one of 16, so the picture is 56 high.
TEST(ChrOpen, LengthsAndLayout) {
    const struct {
        std::size_t size;
        std::size_t w, h;
        std::string result;
    } cases[] = {
        {10, 8, 8, "A .chr has no screen map: its 1 glyph shown in order, 1 across."},
        {16, 16, 8, "A .chr has no screen map: its 2 glyphs shown in order, 2 across."},
        {2048, 320, 56, "A .chr has no screen map: its 256 glyphs shown in order, 40 across."},
        {2050, 320, 56, "A .chr has no screen map: its 256 glyphs shown in order, 40 across."},
        {2056, 0, 0, "A .chr is a charset of 1 to 256 glyphs, 8 bytes each: 2056 bytes isn't."},
        {0, 0, 0, "A .chr is a charset of 1 to 256 glyphs, 8 bytes each: 0 bytes isn't."},
        {2, 0, 0, "A .chr is a charset of 1 to 256 glyphs, 8 bytes each: 2 bytes isn't."},
        {13, 0, 0, "A .chr is a charset of 1 to 256 glyphs, 8 bytes each: 13 bytes isn't."},
    };
    for (const auto& c : cases) {
        auto opened = open_chr(Bytes(c.size, 0xFF));
        // `result` holds the error text for the sizes that are refused and the note for the
        // others, so a case that goes the wrong way fails on its text.
        if (!opened) {
            EXPECT_EQ(opened.error().display(), c.result) << c.size;
            continue;
        }
        EXPECT_EQ(opened->note, c.result) << c.size;
        EXPECT_EQ(opened->picture.w, c.w) << c.size;
        EXPECT_EQ(opened->picture.h, c.h) << c.size;
        EXPECT_EQ(opened->format, Format::ecm);
        EXPECT_EQ(opened->read_as, "a charset (.chr)");
        ASSERT_TRUE(opened->ecm);
        EXPECT_EQ(opened->ecm->mode, EcmMode::charset);
        EXPECT_EQ(opened->ecm->limit, 256u);
        EXPECT_EQ(opened->ecm->reserved, 0u);
    }
}

TEST(ChrOpen, FortyOneGlyphsFillTheSecondRowWithLetter) {
    // The load address is skipped: glyph 0 is the third byte on.
    Bytes file{0x00, 0x30};
    // One glyph more than a row of 40 holds, which leaves 39 empty places in the second row.
    const Bytes charset = Bytes(41 * 8, 0xFF);
    file.insert(file.end(), charset.begin(), charset.end());
    auto opened = open_chr(file);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->picture.w, 320u);
    EXPECT_EQ(opened->picture.h, 16u);
    std::size_t letter = 0;
    // Letter is 1 and ink 0, so the sum counts the letter pixels of the second row.
    for (std::size_t y = 8; y < 16; ++y)
        for (std::size_t x = 0; x < 320; ++x) letter += opened->picture.at(x, y);
    EXPECT_EQ(letter, 39u * 64);  // all-ink glyphs show 0; the 39 empty places are letter
}

TEST(CharPadOpen, TheLogoExportOpensAsTheSameLogo) {
    // The glyphs all differ, so a wrong glyph, order or row length in writing or reading would
    // change the mask. Six cells at 3 across make two rows.
    const Bytes charset = numbered_charset(3);
    const Bytes map{0, 1, 2, 2, 1, 0};
    // A plain logo comes back with the full 256 glyphs as its limit; the other kind is ECM, whose
    // charset has 64.
    for (const bool plain : {true, false}) {
        auto file = write_logo_ctm(charset, map, 3, plain);
        ASSERT_TRUE(file);
        auto opened = open_charpad(*file);
        ASSERT_TRUE(opened) << opened.error().display();
        EXPECT_EQ(opened->format, Format::ecm);
        EXPECT_EQ(opened->read_as, "CharPad (version 7)");
        EXPECT_EQ(opened->picture, mask_of(charset, map, 3));
        ASSERT_TRUE(opened->ecm);
        EXPECT_EQ(opened->ecm->mode, plain ? EcmMode::charset : EcmMode::ecm);
        EXPECT_EQ(opened->ecm->limit, plain ? 256u : 64u);
        EXPECT_FALSE(opened->note);
    }
}

// A file is read as a logo when its background is 1, its character colour 0, one colour serves all
// characters and the mode is hires or ECM. Hires ignores the other three colours, so 5, 6 and 7
// pass, while ECM needs them to be 1 as well. Files that miss a condition still open, as character
// pictures.
TEST(CharPadOpen, LogoByItsHeaderAlone) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        bool logo;
    } cases[] = {
        {"another program's hires logo", ctm7_plain({1, 5, 6, 7}, 0, 0, 0, 1, 0, 9, 1, 1, {0}), true},
        {"ECM with the other colours 1", ctm7_plain({1, 1, 1, 1}, 0, 0, 2, 1, 0, 0, 1, 1, {0}), true},
        {"ECM with another colour", ctm7_plain({1, 1, 2, 1}, 0, 0, 2, 1, 0, 0, 1, 1, {0}), false},
        {"multicolour", ctm7_plain({1, 1, 1, 1}, 0, 0, 1, 1, 0, 0, 1, 1, {0}), false},
        {"background 0", ctm7_plain({0, 1, 1, 1}, 0, 0, 0, 1, 0, 0, 1, 1, {0}), false},
        {"character colour 1", ctm7_plain({1, 1, 1, 1}, 1, 0, 0, 1, 0, 0, 1, 1, {0}), false},
        {"colour per character", ctm7_plain({1, 1, 1, 1}, 0, 2, 0, 1, 0, 0, 1, 1, {0}), false},
    };
    for (const auto& c : cases) {
        auto opened = open_charpad(c.file);
        ASSERT_TRUE(opened) << c.name << ": " << opened.error().display();
        EXPECT_EQ(opened->format == Format::ecm, c.logo) << c.name;
    }
}

TEST(CharPadOpen, LogoCellsTheCharsetLacksAndEcmSelectors) {
    // 100 glyphs all ink; the map names glyph 300.
    auto opened = open_charpad(ctm7_plain({1, 1, 1, 1}, 0, 0, 0, 100, 0xFF, 0, 2, 1, {5, 300}));
    ASSERT_TRUE(opened);
    // Cell 0 names glyph 5 of the 100, all ink. Glyph 300 is past the end, so its cell becomes
    // letter and is counted in the note instead of refusing the file.
    EXPECT_EQ(opened->picture.at(0, 0), 0);
    EXPECT_EQ(opened->picture.at(8, 0), 1);  // blank: all letter
    EXPECT_EQ(opened->note, "1 map cell(s) named a character the file doesn't have: read as blank.");

    // ECM: 70 is glyph 6 with a background selector.
    auto ecm = open_charpad(ctm7_plain({1, 1, 1, 1}, 0, 0, 2, 64, 0xFF, 0, 1, 1, {70}));
    ASSERT_TRUE(ecm);
    // 70 & 63 is 6, an ink glyph, so the cell reads as ink. The selector, 70 >> 6 = 1, has no
    // place in a two-valued mask, which is what the note reports.
    EXPECT_EQ(ecm->picture.at(0, 0), 0);
    EXPECT_EQ(ecm->note, "Its ECM background colors are left out: the logo is its letters (the 0 bits) and ink.");
}

TEST(CharPadOpen, MapsLargerThanAScreen) {
    testing::CtmBytes logo = testing::ctm7_header({1, 1, 1, 1}, 0, 0, 0, 0);
    // A map cell takes two bytes, so 41 x 1 cells need 82 and the 1 x 26 map below needs 52. The
    // maps are complete, so it is their size that gets them refused.
    logo.mark(0).u16({0}).fill(8, 0).mark(1).fill(1, 0).mark(2).u16({41, 1}).fill(82, 0);
    EXPECT_EQ(error_of(open_charpad(logo.bytes)),
              "The CharPad map is 41 × 1 characters: a charset logo is at most 40 × 25 (a screen).");
    // Background 0 makes this a character picture and not a logo, which is why the limit is
    // reported in other words. A map of 0 x 0 gets the same message.
    testing::CtmBytes chars = testing::ctm7_header({0, 1, 1, 1}, 0, 2, 0, 0);
    chars.mark(0).u16({0}).fill(8, 0).mark(1).fill(1, 0).mark(2).u16({1, 26}).fill(52, 0);
    EXPECT_EQ(error_of(open_charpad(chars.bytes)),
              "The CharPad map is 1 × 26 characters: Kelvorin opens up to 40 × 25 (a screen).");
    EXPECT_EQ(error_of(open_charpad(ctm7_plain({0, 1, 1, 1}, 0, 2, 0, 1, 0, 0, 0, 0, {}))),
              "The CharPad map is 0 × 0 characters: Kelvorin opens up to 40 × 25 (a screen).");
}

TEST(CharPadOpen, CharacterPictureFromWriteCtm) {
    // Two glyphs, a map of 2 x 2 cells and one colour for each glyph: cells of glyph 0 show colour
    // 3 and cells of glyph 1 colour 14, on the shared background 6.
    const Bytes charset = numbered_charset(2);
    auto file = write_ctm(0, charset, 2, Bytes{0, 1, 1, 0}, 2, Bytes{3, 14}, {6, 0, 0, 0});
    ASSERT_TRUE(file);
    auto opened = open_charpad(*file);
    ASSERT_TRUE(opened) << opened.error().display();
    EXPECT_EQ(opened->format, Format::hireschars);
    EXPECT_EQ(opened->picture.w, 16u);
    EXPECT_EQ(opened->picture.h, 16u);
    // Glyph 0's rows are %00000001: the rightmost pixel ink (colour 3), the rest background 6.
    EXPECT_EQ(opened->picture.at(7, 0), 3);
    EXPECT_EQ(opened->picture.at(0, 0), 6);
    // Glyph 1's rows %00000010 in colour 14.
    EXPECT_EQ(opened->picture.at(14, 0), 14);
    ASSERT_TRUE(opened->chars);
    // Hires characters share only the background, so the other three colours of the file are not
    // taken over as fixed.
    EXPECT_EQ(opened->chars->colors, (std::array<OptionalColor, 4>{6, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(opened->chars->limit, 256u);
    EXPECT_FALSE(opened->chars->per_char);  // method 2 outside ECM: whether a glyph repeats
    // Glyph 0 already has ink, so there are no blank glyphs at the start to reserve.
    EXPECT_EQ(opened->chars->reserved, 0u);
}

TEST(CharPadOpen, MulticolourHiresCellsShowInPairs) {
    // Glyph %01000000 in every row: one pair 01 on the left.
    Bytes charset(16, 0x40);
    auto file = write_ctm(1, charset, 2, Bytes{0, 1}, 2, Bytes{1, 9}, {0, 2, 3, 0});
    ASSERT_TRUE(file);
    auto opened = open_charpad(*file);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->format, Format::mcchars);
    // Two cells of four double-width pixels each.
    EXPECT_EQ(opened->picture.w, 8u);
    // Cell 0 (colour 1, bit 3 clear) is hires: its pair 01 becomes 11, in colour 1.
    EXPECT_EQ(opened->picture.at(0, 0), 1);
    // Cell 1 (colour 9) is multicolour: pair 01 shows $D022, its colour is 9 & 7 = 1.
    EXPECT_EQ(opened->picture.at(4, 0), 2);
    EXPECT_EQ(opened->picture.at(5, 0), 0);
    // The fourth colour stays open because pair 11 takes the cell's own colour and not a shared
    // one.
    EXPECT_EQ(opened->chars->colors, (std::array<OptionalColor, 4>{0, 2, 3, std::nullopt}));
    EXPECT_TRUE(opened->chars->per_char);  // glyphs 0 and 1 are the same
    EXPECT_EQ(opened->note,
              "1 hires cell(s) of the multicolor map read as multicolor (their pixels in pairs): "
              "Kelvorin's multicolor characters are all multicolor.");
}

TEST(CharPadOpen, EcmCharactersAndPerCharFromTheMethod) {
    Bytes charset(512, 0);
    // Eight bytes a glyph, so index 8 is the top row of glyph 1.
    charset[8] = 0x80;  // glyph 1: the top-left pixel ink
    // 65 is glyph 1 on the $D022 background.
    auto file = write_ctm(2, charset, 256, Bytes{65, 0}, 2, Bytes(256, 5), {6, 7, 8, 9});
    ASSERT_TRUE(file);
    auto opened = open_charpad(*file);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->format, Format::ecmchars);
    // Code 65 is 64 + 1: selector 1 and glyph 1. Its one ink pixel shows colour 5 and the pixel
    // beside it the second background, 7. The next cell, code 0, has selector 0 and shows the
    // first background, 6.
    EXPECT_EQ(opened->picture.at(0, 0), 5);
    EXPECT_EQ(opened->picture.at(1, 0), 7);
    EXPECT_EQ(opened->picture.at(8, 0), 6);
    EXPECT_EQ(opened->chars->limit, 64u);
    // In ECM the colour method alone decides this: method 2 gives true, and method 0 in the file
    // below gives false.
    EXPECT_TRUE(opened->chars->per_char);
    EXPECT_EQ(opened->chars->reserved, 0u);  // glyph 1 is the first that isn't blank
    EXPECT_FALSE(opened->note);

    auto one_color = open_charpad(ctm7_plain({0, 7, 8, 9}, 3, 0, 2, 1, 0x18, 0, 1, 1, {0}));
    ASSERT_TRUE(one_color);
    EXPECT_FALSE(one_color->chars->per_char);
    // The row 0x18 is %00011000, so column 3 is the first ink pixel.
    EXPECT_EQ(one_color->picture.at(3, 0), 3);  // method 0: the character colour
}

TEST(LogoDataOpen, SizesMapsAndReserved) {
    // The data is a charset of 2048 or 512 bytes followed by one byte for each map cell, here 40 x
    // 25. The charset's size chooses between a plain logo and ECM. The glyphs are all blank, so
    // the whole picture is letter.
    Bytes data(2048 + 1000, 0);
    auto screen = open_logo_data(data, 40, 25);
    ASSERT_TRUE(screen) << screen.error().display();
    EXPECT_EQ(screen->read_as, "charset logo data (.bin)");
    EXPECT_EQ(screen->ecm->mode, EcmMode::charset);
    EXPECT_EQ(screen->ecm->limit, 256u);
    EXPECT_EQ(screen->picture, IndexImage(320, 200, 1));
    EXPECT_FALSE(screen->note);
    // 1513 bytes are one too many for an ECM charset with this map and far too few for a plain
    // one.
    EXPECT_EQ(error_of(open_logo_data(Bytes(1000 + 513, 0), 40, 25)),
              "the charset logo's data isn't the size its name says");
    EXPECT_EQ(error_of(open_logo_data(Bytes(10, 0), 40, 25)), "the charset logo's data isn't the size its name says");
    // The map's shape is checked before the length: this data doesn't have the size for 41 x 25
    // either, yet the map is what gets reported.
    EXPECT_EQ(error_of(open_logo_data(data, 41, 25)),
              "The file name's map (41x25) isn't a charset logo's (at most 40 × 25 cells).");
    EXPECT_EQ(error_of(open_logo_data(data, 40, 0)),
              "The file name's map (40x0) isn't a charset logo's (at most 40 × 25 cells).");

    // 64 glyphs, the first full one glyph 3, a 2 x 1 map of glyphs 3 and 0.
    Bytes ecm(512 + 2, 0);
    // Glyph 3 starts at 3 x 8 = 24, and the map follows the 512 bytes of the charset.
    std::fill_n(ecm.begin() + 24, 8, 0xFF);
    ecm[512] = 3;
    auto logo = open_logo_data(ecm, 2, 1);
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->ecm->mode, EcmMode::ecm);
    EXPECT_EQ(logo->ecm->limit, 64u);
    // Glyph 3 is the first full one, and the count is one less than its number.
    EXPECT_EQ(logo->ecm->reserved, 2u);
    EXPECT_EQ(logo->picture.at(0, 0), 0);
    EXPECT_EQ(logo->picture.at(8, 0), 1);
    // 64 is the first number past the charset. Logo data refuses it, where a CharPad file would
    // have it read as a selector.
    ecm[513] = 64;
    EXPECT_EQ(error_of(open_logo_data(ecm, 2, 1)), "the charset logo's map names glyph 64: an ECM charset has 64");
}

TEST(LogoDataOpen, ReservedFromTheFirstFullGlyph) {
    // The reserved count is the number of the first full glyph less one, but not below 0, so
    // glyphs 0 and 1 both give 0. Without a full glyph it is 0 too.
    for (const auto& [full, reserved] : std::vector<std::pair<std::optional<std::size_t>, std::uint64_t>>{
             {0, 0}, {1, 0}, {3, 2}, {63, 62}, {std::nullopt, 0}}) {
        Bytes data(512 + 1, 0);
        if (full) std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(8 * *full), 8, 0xFF);
        auto logo = open_logo_data(data, 1, 1);
        ASSERT_TRUE(logo);
        // 99 only labels a failure of the case that has no full glyph.
        EXPECT_EQ(logo->ecm->reserved, reserved) << full.value_or(99);
    }
}

Bytes chars_data(std::size_t charset, const Bytes& screen, const Bytes& colors, std::array<std::uint8_t, 4> shared) {
    // The order the opener reads: charset, screen codes, one colour a cell, then the four shared
    // colours. The charset starts blank, and tests that need ink write it into the front
    // afterwards.
    Bytes data(charset, 0);
    data.insert(data.end(), screen.begin(), screen.end());
    data.insert(data.end(), colors.begin(), colors.end());
    data.insert(data.end(), shared.begin(), shared.end());
    return data;
}

TEST(CharsDataOpen, SizesAndShapes) {
    // 2048 + 6 + 6 + 4 = 2064 bytes. The length fixes only the number of cells, so 3 x 2 and 2 x 3
    // both open. Mode 2 expects a charset of 512 bytes, and 6 x 2 would need 12 screen codes and
    // 12 colours.
    const Bytes data = chars_data(2048, Bytes(6, 0), Bytes(6, 1), {0, 0, 0, 0});
    EXPECT_TRUE(open_chars_data(data, 0, 3, 2));
    EXPECT_TRUE(open_chars_data(data, 1, 2, 3));
    EXPECT_EQ(error_of(open_chars_data(data, 2, 3, 2)), "the characters' data isn't the size its name says");
    EXPECT_EQ(error_of(open_chars_data(data, 0, 6, 2)), "the characters' data isn't the size its name says");
    EXPECT_EQ(error_of(open_chars_data(data, 0, 0, 2)),
              "The file name's map (0x2) isn't a screen's (at most 40 × 25 cells).");
    EXPECT_EQ(error_of(open_chars_data(data, 0, 3, 26)),
              "The file name's map (3x26) isn't a screen's (at most 40 × 25 cells).");
    auto ecm = open_chars_data(chars_data(512, Bytes(6, 0xC0), Bytes(6, 1), {0x10, 0x21, 2, 0x33}), 2, 3, 2);
    ASSERT_TRUE(ecm) << ecm.error().display();
    EXPECT_EQ(ecm->format, Format::ecmchars);
    EXPECT_EQ(ecm->read_as, "characters data (.bin)");
    EXPECT_EQ(ecm->picture, IndexImage(24, 16, 3));  // selector 3: $D024 & 15
    // The shared colours keep their low four bits: 0x10, 0x21 and 0x33 become 0, 1 and 3.
    EXPECT_EQ(ecm->chars->colors, (std::array<OptionalColor, 4>{0, 1, 2, 3}));
}

TEST(CharsDataOpen, ReservedAndPerChar) {
    // Every glyph blank, screen codes 5-9: reserved is the lowest code.
    auto blank = open_chars_data(chars_data(2048, Bytes{9, 5, 7, 6, 8}, Bytes(5, 1), {0, 0, 0, 0}), 0, 5, 1);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->chars->reserved, 5u);
    // All the glyphs are equal here, but blank ones don't count as repeats.
    EXPECT_FALSE(blank->chars->per_char);

    // The first glyph that isn't blank is 6; glyph 9 repeats it.
    Bytes data = chars_data(2048, Bytes{6}, Bytes{1}, {0, 0, 0, 0});
    // 48 is 6 x 8, the start of glyph 6, so the reserved count becomes 6 - 1 = 5.
    std::fill_n(data.begin() + 48, 8, 0x3C);
    auto first = open_chars_data(data, 0, 1, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->chars->reserved, 5u);
    EXPECT_FALSE(first->chars->per_char);
    std::fill_n(data.begin() + 72, 8, 0x3C);
    // 72 is 9 x 8, glyph 9. The map names only glyph 6, so the search for repeats covers the whole
    // charset and not just the glyphs in use.
    EXPECT_TRUE(open_chars_data(data, 0, 1, 1)->chars->per_char);
}

TEST(CharsDataOpen, MulticolourHiresCellsAreCountedInTheNote) {
    // Bit 3 of a cell's colour makes it multicolour: only 9 has it, so cells 0 and 2 are the two
    // hires cells of the note.
    Bytes data = chars_data(2048, Bytes{0, 0, 0}, Bytes{1, 9, 2}, {0, 2, 3, 4});
    std::fill_n(data.begin(), 8, 0x80);  // glyph 0: pair 10 on the left
    auto opened = open_chars_data(data, 1, 3, 1);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->format, Format::mcchars);
    EXPECT_EQ(opened->picture.at(0, 0), 1);  // hires: pair 11 in colour 1
    EXPECT_EQ(opened->picture.at(4, 0), 3);  // multicolour: pair 10, $D023
    // Cell 2 is hires in colour 2, so the same pair shows that colour.
    EXPECT_EQ(opened->picture.at(8, 0), 2);
    EXPECT_EQ(opened->chars->colors, (std::array<OptionalColor, 4>{0, 2, 3, std::nullopt}));
    EXPECT_EQ(opened->note,
              "2 hires cell(s) read as multicolor (their pixels in pairs): Kelvorin's multicolor "
              "characters are all multicolor.");
}

TEST(DuplicateGlyph, BlankGlyphsNeverCount) {
    // a and b differ in the last row only, so a match needs all eight rows. The repeat of a below
    // isn't next to the first, which a comparison of neighbours would miss.
    const Glyph a{1, 2, 3, 4, 5, 6, 7, 8};
    const Glyph b{1, 2, 3, 4, 5, 6, 7, 9};
    const Glyph blank{};
    EXPECT_FALSE(has_duplicate_glyph(std::vector<Glyph>{blank, blank, a, b}));
    EXPECT_TRUE(has_duplicate_glyph(std::vector<Glyph>{a, blank, b, a}));
    EXPECT_FALSE(has_duplicate_glyph(std::vector<Glyph>{}));
}

}  // namespace
}  // namespace kelvorin::core
