/*
 * Tests the SpritePad and .spr writers, the reader for the SpritePad header forms, and the
 * functions that turn such files, or raw sheet data, into an opened picture. spd_body makes
 * 64-byte sprite blocks and spd_v1 puts a version 1 header before them; most tests of opening
 * start from these two. read_spd is checked for counts, colours and refusals, and the open
 * functions for what follows from them: the grid, the colour of each role, and the notes shown to
 * the user. A sheet keeps one own colour per column, so several tests check how colours stored per
 * sprite are reduced to that.
 */
#include "core/export/elements/spd.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

// `n` multicolour sprites, sprite i all role 2 in its first byte, in colour colors[i].
Bytes spd_body(const Bytes& colors) {
    Bytes body;
    for (const std::uint8_t c : colors) {
        Bytes block(64, 0);
        // $AA is 10 10 10 10 in binary: four double-wide pixels of role 2. The rest of the sprite
        // stays 0, the background role, so pixel 0 and pixel 4 of the top row tell the two apart.
        block[0] = 0xAA;
        // The last byte of a block holds the attributes: bit 7 marks multicolour and the low half
        // is the colour. The colour isn't masked here, so callers pass 0 to 15.
        block[63] = static_cast<std::uint8_t>(0x80 | c);
        body.insert(body.end(), block.begin(), block.end());
    }
    return body;
}

Bytes spd_v1(const Bytes& colors, std::array<std::uint8_t, 3> shared = {0, 1, 2}) {
    // The count byte holds the number of sprites less one, so it covers 1 to 256 and can't say 0;
    // an empty list would wrap to 255. The shared colours stand at 6 to 8 and the sprites start at
    // 9.
    Bytes file{'S', 'P', 'D', 1, static_cast<std::uint8_t>(colors.size() - 1), 0, shared[0], shared[1], shared[2]};
    const Bytes body = spd_body(colors);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Gives "opened" for a success, so a file that should have been refused fails the comparison with
// a readable text.
std::string error_of(const Result<OpenedFile>& opened) {
    return opened ? std::string("opened") : opened.error().display();
}

TEST(SpdWrite, Version1Layout) {
    Bytes block(64, 0);
    for (std::size_t i = 0; i < 64; ++i) block[i] = static_cast<std::uint8_t>(i);
    auto one = write_spd(block, Bytes{0x17}, {0x14, 0x20, 3});
    ASSERT_TRUE(one);
    // 9 header bytes, one block of 64 and 4 closing bytes.
    ASSERT_EQ(one->size(), 77u);
    // The shared colours are masked to 0-15: $14 becomes 4 and $20 becomes 0.
    EXPECT_EQ(Bytes(one->begin(), one->begin() + 9), (Bytes{'S', 'P', 'D', 1, 0, 0, 4, 0, 3}));
    EXPECT_EQ(Bytes(one->begin() + 9, one->begin() + 72), Bytes(block.begin(), block.begin() + 63));
    // The block's own byte 63 is replaced by the attributes: $80 for multicolour plus $17 & 15 =
    // 7.
    EXPECT_EQ((*one)[72], 0x87);
    EXPECT_EQ(Bytes(one->end() - 4, one->end()), (Bytes{0, 0, 1, 0}));

    // 256 is the most that the count byte can state, as 255. One more would wrap to 0 and read as
    // a single sprite, so the writer refuses 257.
    auto full = write_spd(Bytes(256 * 64, 0), Bytes(256, 1), {0, 0, 0});
    ASSERT_TRUE(full);
    EXPECT_EQ((*full)[4], 255);
    EXPECT_EQ(full->size(), 9u + 256 * 64 + 4);
    EXPECT_EQ(write_spd(Bytes(257 * 64, 0), Bytes(257, 1), {0, 0, 0}).error().display(),
              "a SpritePad file holds 1 to 256 sprites, not 257");
    EXPECT_EQ(write_spd(Bytes{}, Bytes{}, {0, 0, 0}).error().display(),
              "a SpritePad file holds 1 to 256 sprites, not 0");
}

TEST(SprBytes, BlocksWithMulticolourAttributes) {
    const Bytes blocks(128, 0x55);
    const Bytes spr = spr_bytes(blocks, Bytes{0x12, 7});
    ASSERT_EQ(spr.size(), 128u);
    EXPECT_EQ(spr[62], 0x55);
    // A .spr has no header: the output is as long as the blocks, and byte 63 of each block changes
    // from $55 to its attributes. Byte 62, still $55, shows that the shape data is left alone.
    EXPECT_EQ(spr[63], 0x82);
    EXPECT_EQ(spr[127], 0x87);
}

TEST(SpdRead, HeaderForms) {
    // SpritePad 1.8: three colours, then the sprites.
    Bytes headerless{0x13, 5, 6};
    const Bytes body = spd_body({7, 7, 7});
    headerless.insert(headerless.end(), body.begin(), body.end());
    auto old = read_spd(headerless);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->sprites.size(), 3u);
    EXPECT_EQ(old->colors, (std::array<std::uint8_t, 3>{3, 5, 6}));

    Bytes v2 = spd_v1({9});
    // Version 2 is read with version 1's layout, so changing the version byte is enough.
    v2[3] = 2;
    ASSERT_TRUE(read_spd(v2));
    EXPECT_EQ(read_spd(v2)->sprites.size(), 1u);

    // Version 3: count at 5-6, colours at 13-15, sprites from 16; versions 4 and 5 from 20.
    Bytes v3{'S', 'P', 'D', 3, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
    const Bytes two = spd_body({4, 5});
    v3.insert(v3.end(), two.begin(), two.end());
    auto three = read_spd(v3);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->sprites.size(), 2u);
    EXPECT_EQ(three->colors, (std::array<std::uint8_t, 3>{1, 2, 3}));
    // Checks the start of the sprites as well as the colour: with any other offset, byte 63 of the
    // second block would be one of the zeros around it.
    EXPECT_EQ(three->sprites[1][63], 0x85);

    Bytes v4{'S', 'P', 'D', 4, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0};
    v4.insert(v4.end(), two.begin(), two.end());
    // 20 header bytes and two blocks of 64. Exactly this size must pass, and one byte less must be
    // refused.
    ASSERT_EQ(v4.size(), 148u);
    EXPECT_TRUE(read_spd(v4));
    v4.pop_back();
    EXPECT_EQ(read_spd(v4).error().display(), "This SpritePad file says it has 2 sprites but is too short for them.");
}

TEST(SpdRead, Refusals) {
    // Version 3's sprites start at 16, yet 19 bytes are refused as too short for the header and
    // not for the missing sprite. The header check comes first and asks for more than 16 bytes.
    const Bytes v3_short{'S', 'P', 'D', 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0};
    // The cases sit on the edges of the checks. A version 1 file of 8 bytes fails the header
    // check; with 9 it passes, and its count byte 0, meaning one sprite, then finds no data.
    const struct {
        const char* name;
        Bytes bytes;
        std::string error;
    } cases[] = {
        {"SPD of 8 bytes", {'S', 'P', 'D', 1, 0, 0, 0, 0}, "This SpritePad file is too short for its header."},
        {"version 3 of 19 bytes", v3_short, "This SpritePad file is too short for its header."},
        {"version 0",
         {'S', 'P', 'D', 0, 0, 0, 0, 0, 0},
         "This is a SpritePad file of version 0: Kelvorin reads versions 1 to 5 and SpritePad 1.8's."},
        {"version 6",
         {'S', 'P', 'D', 6, 0, 0, 0, 0, 0},
         "This is a SpritePad file of version 6: Kelvorin reads versions 1 to 5 and SpritePad 1.8's."},
        {"version 1 without its sprite",
         {'S', 'P', 'D', 1, 0, 0, 0, 0, 0},
         "This SpritePad file says it has 1 sprites but is too short for them."},
        {"headerless of 2 bytes", {1, 2}, "This SpritePad file is too short for its header."},
    };
    for (const auto& c : cases) {
        auto file = read_spd(c.bytes);
        ASSERT_FALSE(file) << c.name;
        EXPECT_EQ(file.error().display(), c.error) << c.name;
    }
}

TEST(GridTag, WholeNumbersAfterSpr) {
    using Grid = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
    // The parser judges the form and not the size: 0x12 and the largest 64-bit number pass, and
    // limits are left to the functions that open a sheet. One above that number gives no grid
    // instead of wrapping to 0. A single plus sign before a number is accepted; a space, a second
    // plus or a third number is not.
    const struct {
        const char* tag;
        Grid grid;
    } cases[] = {
        {"spr-4x3", std::pair<std::uint64_t, std::uint64_t>{4, 3}},
        {"spr-+4x+3", std::pair<std::uint64_t, std::uint64_t>{4, 3}},
        {"spr-0x12", std::pair<std::uint64_t, std::uint64_t>{0, 12}},
        {"spr-18446744073709551615x1", std::pair<std::uint64_t, std::uint64_t>{18446744073709551615ull, 1}},
        {"spr-18446744073709551616x1", std::nullopt},
        {"spr-4x3x2", std::nullopt},
        {"spr-4x", std::nullopt},
        {"spr-x3", std::nullopt},
        {"spr-++4x3", std::nullopt},
        {"spr-+x3", std::nullopt},
        {"spr- 4x3", std::nullopt},
        {"spr-4", std::nullopt},
        {"ks-4x3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_grid_tag(c.tag), c.grid) << c.tag;
}

TEST(SpritePadOpen, HeaderlessFileIsThreeAcrossInItsColours) {
    Bytes file{0x10, 5, 6};
    const Bytes body = spd_body({7, 7, 7});
    file.insert(file.end(), body.begin(), body.end());
    auto opened = open_spritepad(file, "");
    ASSERT_TRUE(opened) << opened.error().display();
    EXPECT_EQ(opened->format, Format::sprites);
    EXPECT_EQ(opened->read_as, "SpritePad");
    // A multicolour sprite is 12 double-wide pixels across and 21 down, so three make 36 x 21.
    EXPECT_EQ(opened->picture.w, 36u);
    EXPECT_EQ(opened->picture.h, 21u);
    ASSERT_TRUE(opened->sheet);
    // The order changes on the way: the file has background, $D025, $D026, while the sheet puts
    // the first column's own colour third, by role number. So 0, 5, 6 with own colour 7 becomes 0,
    // 5, 7, 6.
    EXPECT_EQ(opened->sheet->colors, (std::array<std::uint8_t, 4>{0, 5, 7, 6}));
    EXPECT_FALSE(opened->sheet->auto_);
    EXPECT_EQ(opened->picture.at(0, 0), 7);  // role 2: the column's own colour
    EXPECT_EQ(opened->picture.at(4, 0), 0);  // role 0: the background
    EXPECT_FALSE(opened->note);
}

TEST(SpritePadOpen, SheetShapeWithoutAGrid) {
    // Up to 8 sprites go in one row, and more wrap at 8: 17 need three rows, 63 pixels high. The
    // note appears for 9 and 17, whose last row isn't full, and not for 16 or 72, which fill
    // theirs.
    const struct {
        std::size_t n;
        std::size_t w;
        std::size_t h;
        bool width_note;
    } cases[] = {{1, 12, 21, false},  {8, 96, 21, false}, {9, 96, 42, true},
                 {16, 96, 42, false}, {17, 96, 63, true}, {72, 96, 189, false}};
    for (const auto& c : cases) {
        auto opened = open_spritepad(spd_v1(Bytes(c.n, 7)), "");
        ASSERT_TRUE(opened) << c.n << ": " << opened.error().display();
        EXPECT_EQ(opened->picture.w, c.w) << c.n;
        EXPECT_EQ(opened->picture.h, c.h) << c.n;
        const std::string note = "SpritePad files don't keep a sheet's width: read as 8 across.";
        EXPECT_EQ(opened->note == note, c.width_note) << c.n << ": " << opened->note.value_or("");
    }
    // 73 can't be laid out.
    std::vector<SpriteBlock> many(73);
    for (auto& s : many) s[63] = 0x87;
    // The count's low byte comes first, 73 then 0. It is one more than the 8 * 9 places of the
    // largest sheet.
    Bytes v3{'S', 'P', 'D', 3, 0, 73, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2};
    for (const auto& s : many) v3.insert(v3.end(), s.begin(), s.end());
    EXPECT_EQ(error_of(open_spritepad(v3, "")), "73 sprites: a sprite sheet holds at most 72 (8 across, 9 down).");
}

TEST(SpritePadOpen, TheNamesGrid) {
    // Two separate reasons give the same sentence: too few places, as here with 9 for 10 sprites,
    // or a side over its limit, as with 9 across or 10 down, even if the sprite would fit.
    EXPECT_EQ(error_of(open_spritepad(spd_v1(Bytes(10, 7)), "spr-3x3")),
              "The file name's grid (spr-3x3) doesn't fit its 10 sprites (at most 8 across, 9 down).");
    EXPECT_EQ(error_of(open_spritepad(spd_v1(Bytes(1, 7)), "spr-9x1")),
              "The file name's grid (spr-9x1) doesn't fit its 1 sprites (at most 8 across, 9 down).");
    EXPECT_EQ(error_of(open_spritepad(spd_v1(Bytes(1, 7)), "spr-1x10")),
              "The file name's grid (spr-1x10) doesn't fit its 1 sprites (at most 8 across, 9 down).");
    auto nine = open_spritepad(spd_v1(Bytes(9, 7)), "spr-3x3");
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->picture.w, 36u);
    EXPECT_EQ(nine->picture.h, 63u);
    // The name gives the width, so the note about reading 8 across isn't needed.
    EXPECT_FALSE(nine->note);
    // Places past the last sprite are empty sprites: all transparent.
    auto four = open_spritepad(spd_v1(Bytes(3, 7)), "spr-2x2");
    ASSERT_TRUE(four);
    // Pixel (12, 21) is the first of the fourth place, column 1 of row 1. Sprites of spd_body show
    // role 2 there, so a repeated sprite in the empty place would fail.
    EXPECT_EQ(four->picture.at(12, 21), four->sheet->colors[0]);
}

TEST(SpritePadOpen, NoSprites) {
    // Version 5 stores the count itself, so it can say 0, which version 1's count less one can't.
    const Bytes empty{'S', 'P', 'D', 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 2, 0, 0, 0, 0};
    EXPECT_EQ(error_of(open_spritepad(empty, "")), "This SpritePad file holds no sprites.");
    auto gridded = open_spritepad(empty, "spr-2x1");
    ASSERT_TRUE(gridded) << gridded.error().display();
    // A grid in the name makes a sheet even without sprites: two empty places, 24 x 21 pixels of
    // the file's background 3.
    EXPECT_EQ(gridded->picture, IndexImage(24, 21, 3));
}

TEST(SpritePadOpen, NotesOfHiresSpritesAndMixedColumns) {
    // Sprites fill the grid row by row, so column 0 gets sprites 0 and 3, column 1 gets 1 and 4,
    // and column 2 gets sprite 2 alone.
    Bytes file = spd_v1({5, 5, 7, 5, 9});
    file[9 + 63] &= 0x7F;  // sprite 0 hires
    auto opened = open_spritepad(file, "spr-3x2");
    ASSERT_TRUE(opened);
    // Column 0: 5, 5 → 5; column 1: 5, 9 → 5 (the lower on a tie) and mixed; column 2: 7.
    EXPECT_EQ(opened->sheet->owns, (Bytes{5, 5, 7, 7, 7, 7, 7, 7}));
    EXPECT_EQ(opened->note,
              "1 hires sprite(s) read as multicolor: Kelvorin's sprite sheets are multicolor. 1 sprite "
              "column(s) had sprites of different colors: a sheet's column shares one (the one most of "
              "its sprites have).");
    auto column = open_spritepad(spd_v1({5, 5, 7}), "spr-1x3");
    ASSERT_TRUE(column);
    EXPECT_EQ(column->sheet->owns[0], 5);
}

TEST(RolesFromFileColors, KeepsTheRolesApart) {
    // Roles must have different colours, or a picture couldn't tell them apart. $D026 gives way to
    // $D025 first, then a column gives way to both, and the background gives way last and without
    // a note. In these cases the replacement is the lowest free number: background 0 beside 0, 1,
    // 2 and 3 becomes 4. In the second case the new $D026 takes 1 although the column has it, and
    // the column then moves to 2.
    const struct {
        const char* name;
        std::uint8_t background, d025, d026;
        Bytes columns;
        std::array<std::uint8_t, 4> colors;
        Bytes owns;
        std::vector<std::string> notes;
    } cases[] = {
        {"distinct", 6, 0, 1, {5, 7}, {6, 0, 5, 1}, {5, 7, 7, 7, 7, 7, 7, 7}, {}},
        {"equal multicolours, a column of the new $D026",
         6,
         0,
         0,
         {1},
         {6, 0, 2, 1},
         Bytes(8, 2),
         {"Its two multicolors were the same color: $D026 shows 1 here.",
          "1 sprite column(s) had a multicolor as their own color: they show another here."}},
        {"equal multicolours other than 0",
         6,
         9,
         9,
         {3},
         {6, 9, 3, 0},
         Bytes(8, 3),
         {"Its two multicolors were the same color: $D026 shows 0 here."}},
        {"background on $D025", 0, 0, 1, {2, 3}, {4, 0, 2, 1}, {2, 3, 3, 3, 3, 3, 3, 3}, {}},
        {"background on a column", 12, 0, 1, {12}, {2, 0, 12, 1}, Bytes(8, 12), {}},
        {"colours masked", 0x16, 0x20, 0x31, {0x45}, {6, 0, 5, 1}, Bytes(8, 5), {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> notes;
        const SheetRoles roles = roles_from_file_colors(c.background, c.d025, c.d026, c.columns, notes);
        EXPECT_EQ(roles.colors, c.colors) << c.name;
        EXPECT_EQ(Bytes(roles.owns.begin(), roles.owns.end()), c.owns) << c.name;
        EXPECT_EQ(notes, c.notes) << c.name;
    }
}

TEST(SprOpen, SpritesInTheDefaultColours) {
    // spd_body alone is a valid .spr, since the format is just blocks with their attribute bytes.
    auto two = open_spr(spd_body({3, 3}), "");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->read_as, "sprites (.spr)");
    EXPECT_EQ(two->picture.w, 24u);
    // The file gives only the own colour 3; background 4, $D025 0 and $D026 1 are the defaults.
    EXPECT_EQ(two->sheet->colors, (std::array<std::uint8_t, 4>{4, 0, 3, 1}));
    EXPECT_EQ(two->note,
              "Read as 2 sprites 2 across; a .spr keeps no shared colors, so $D025 and $D026 are the "
              "defaults (Format panel).");
    auto one = open_spr(spd_body({3}), "");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->note,
              "Read as 1 sprite 1 across; a .spr keeps no shared colors, so $D025 and $D026 are the "
              "defaults (Format panel).");
    // Zero is a multiple of 64, so the empty file needs its own check besides the division.
    EXPECT_EQ(error_of(open_spr(Bytes{}, "")), "A .spr is sprites of 64 bytes each: 0 bytes isn't.");
    EXPECT_EQ(error_of(open_spr(Bytes(65, 0), "")), "A .spr is sprites of 64 bytes each: 65 bytes isn't.");
    auto gridded = open_spr(spd_body(Bytes(4, 3)), "spr-1x4");
    ASSERT_TRUE(gridded);
    EXPECT_EQ(gridded->picture.h, 84u);
}

TEST(SheetDataOpen, SizeByTheNamesGrid) {
    // 2 blocks of 64, then $D025, $D026 and one own colour for each of the 2 columns: 132 bytes.
    Bytes data(132, 0);
    data[0] = 0x40;   // sprite 0's first pixel $D025
    data[64] = 0x80;  // sprite 1's own colour
    data[128] = 2;
    data[129] = 3;
    data[130] = 5;
    data[131] = 6;
    auto opened = open_sheet_data(data, 2, 1);
    ASSERT_TRUE(opened) << opened.error().display();
    EXPECT_EQ(opened->read_as, "sprite sheet data (.bin)");
    EXPECT_EQ(opened->picture.at(0, 0), 2);
    // Pixel 12 is the first of sprite 1, whose $80 begins with role 2, so it shows the second
    // column's own colour 6. The first column's 5 would mean that the columns were mixed up.
    EXPECT_EQ(opened->picture.at(12, 0), 6);
    EXPECT_EQ(opened->picture.at(1, 0), 4);  // the default transparent colour
    EXPECT_EQ(opened->sheet->colors, (std::array<std::uint8_t, 4>{4, 2, 5, 3}));
    EXPECT_EQ(opened->note, "A .bin keeps no transparent color: the sheet's default shows (Format panel).");

    // One byte less than the grid asks for. The data has no header, so its size is what can be
    // checked against the name.
    EXPECT_EQ(error_of(open_sheet_data(std::span(data).first(131), 2, 1)),
              "the sprite sheet's data isn't the size its name says");
    EXPECT_EQ(error_of(open_sheet_data(data, 9, 1)),
              "The file name's grid (9x1) isn't a sprite sheet's (at most 8 across, 9 down).");
    EXPECT_EQ(error_of(open_sheet_data(data, 1, 0)),
              "The file name's grid (1x0) isn't a sprite sheet's (at most 8 across, 9 down).");
    // The limits must be checked before the sizes are multiplied: in 64 bits this product wraps to
    // 1, which would look like a grid of one sprite.
    EXPECT_EQ(error_of(open_sheet_data(data, 18446744073709551615ull, 18446744073709551615ull)),
              "The file name's grid (18446744073709551615x18446744073709551615) isn't a sprite sheet's (at most 8 "
              "across, 9 down).");
}

}  // namespace
}  // namespace kelvorin::core
