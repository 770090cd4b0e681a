/*
 * Builds small CharPad files of versions 5, 6 and 7 as bytes, reads them with read_ctm, and checks
 * the fields of the result or the exact text of the refusal. The files come from the fixture's
 * CtmBytes chain, whose calls append in order, so the order of the calls is the file's layout. The
 * writer tests compare the output of write_logo_ctm and write_ctm byte by byte at fixed offsets,
 * and one feeds it back through read_ctm. The last group states huge counts in files of about 100
 * bytes, or a little over 64 KB for endless names, to check that sizes are compared with the bytes
 * present. The tests share two error sentences and small_v7, a one-glyph file that several cases
 * damage.
 */
#include "core/export/elements/ctm.hpp"

#include "tests/core/export/elements/ctm_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using testing::ctm7_header;
using testing::ctm7_plain;
using testing::CtmBytes;
using Bytes = std::vector<std::uint8_t>;

// Folds both outcomes into one string, so a table can hold "read" next to error sentences. A file
// that opens where a refusal is expected then fails the comparison and prints "read", and error()
// is not called on a success.
std::string error_of(const Bytes& bytes) {
    auto file = read_ctm(bytes);
    return file ? std::string("read") : file.error().display();
}

const std::string too_soon = "This CharPad file ends too soon.";
const std::string misplaced = "This CharPad file's blocks aren't where its version puts them.";

// One glyph, a 2 x 1 map of character 0.
Bytes small_v7() { return ctm7_plain({0, 1, 2, 3}, 5, 2, 0, 1, 0x81, 7, 2, 1, {0, 0}); }

TEST(CtmRead, RefusesWhatIsNoCharPadFileOfItsVersions) {
    Bytes nine = small_v7();
    // The version 7 header is 12 bytes: signature and version, four colours, character colour,
    // method, mode, flags. Nine bytes stop right after the character colour.
    nine.resize(9);
    Bytes cell_short = small_v7();
    // small_v7 is 37 bytes and ends in two map words. Dropping 2 bytes loses one whole cell;
    // odd_cell drops 1 and leaves half a word.
    cell_short.resize(cell_short.size() - 2);
    Bytes version4 = small_v7();
    // Byte 3 is the version. The rest stays a complete version 7 file, so the refusal can come
    // from the version alone.
    version4[3] = 4;
    Bytes version8 = small_v7();
    version8[3] = 8;
    Bytes odd_cell = small_v7();
    odd_cell.pop_back();
    const struct {
        const char* name;
        Bytes bytes;
        std::string error;
    } cases[] = {
        {"just CTM", {'C', 'T', 'M'}, "Not a CharPad file."},
        {"another signature", {'C', 'T', 'X', 7, 0, 0, 0, 0}, "Not a CharPad file."},
        {"CTM and a version", {'C', 'T', 'M', 7}, too_soon},
        {"v7 of nine bytes", nine, too_soon},
        {"a map cell short", cell_short, too_soon},
        {"half a map cell short", odd_cell, too_soon},
        {"version 4", version4,
         "This is a CharPad file of version 4: Kelvorin reads versions 5 to 7 (CharPad 2.0 on). Save it as one of "
         "those."},
        {"version 8", version8,
         "This is a CharPad file of version 8: Kelvorin reads versions 5 to 7 (CharPad 2.0 on). Save it as one of "
         "those."},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.bytes), c.error) << c.name;
}

TEST(CtmRead, BlockMarksAreDaAndAnyBxByte) {
    // The attribute block's mark stands at 16 + 8n.
    const std::size_t at = 16 + 8;
    // The second byte counts by its high half: $B7 and $BF pass where the fixture wrote $B1, so
    // the low digit isn't compared with the block's number. $DB fails on the first byte and $C1 on
    // the high half.
    const struct {
        std::uint8_t first;
        std::uint8_t second;
        std::string result;
    } cases[] = {{0xDA, 0xB7, "read"}, {0xDB, 0xB1, misplaced}, {0xDA, 0xC1, misplaced}, {0xDA, 0xBF, "read"}};
    for (const auto& c : cases) {
        Bytes bytes = small_v7();
        // Guards the offset: if the fixture's layout moved, the edits below would hit some other
        // byte and the results would mean nothing.
        ASSERT_EQ(bytes[at], 0xDA);
        bytes[at] = c.first;
        bytes[at + 1] = c.second;
        EXPECT_EQ(error_of(bytes), c.result) << int(c.first) << " " << int(c.second);
    }
}

TEST(CtmRead, Version7HeaderAsStored) {
    auto file = read_ctm(ctm7_plain({0x21, 0x12, 3, 4}, 0x35, 2, 1, 2, 0x0F, 0x17, 2, 1, {1, 5}));
    ASSERT_TRUE(file) << file.error().display();
    EXPECT_EQ(file->version, 7);
    EXPECT_EQ(file->mode, 1);
    // The stored colours keep their high halves, $21 and $12, and so does the character colour
    // $35. Masking to 0-15 shows up in cell_colors, where $17 gives 7 and $35 gives 5.
    EXPECT_EQ(file->colors, (std::array<std::uint8_t, 4>{0x21, 0x12, 3, 4}));
    EXPECT_EQ(file->char_color, 0x35);
    EXPECT_EQ(file->glyphs.size(), 2u);
    EXPECT_EQ(file->cells, (std::vector<std::uint16_t>{1, 5}));
    // Character 1's attribute & 15; character 5 is past the charset and takes the character colour.
    EXPECT_EQ(file->cell_colors, (Bytes{7, 5}));
}

TEST(CtmRead, Version7ModeByteAboveOneIsEcm) {
    // Values past 2 clamp to 2 instead of being refused, so a caller never sees 5 or 255 as a mode
    // here.
    for (const int mode : {2, 5, 255}) {
        auto file = read_ctm(ctm7_plain({0, 0, 0, 0}, 0, 0, mode, 1, 0, 0, 1, 1, {0}));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->mode, 2) << mode;
    }
}

// Version 5: no block marks; flags 3 are tiles whose data is their own entry numbers.
TEST(CtmRead, Version5ExpandedTilesNumberTheirCells) {
    CtmBytes b;
    // After the version come three colours, character colour, method and flags, 10 bytes in all.
    // Version 5 stores no fourth colour, and the reader fills it with 0.
    b.u8({'C', 'T', 'M', 5, 6, 2, 3, 9, 0, 3});
    b.u16({15}).u16({1}).u8({2, 2}).u16({2, 1});  // 16 glyphs, 2 tiles of 2 x 2, map 2 x 1
    // The attributes are 4 but must not show: method 0 colours the cells with the character colour
    // 9.
    b.fill(16 * 8, 0).fill(16, 4);
    b.u16({1, 0});  // the map: tile 1, tile 0
    auto file = read_ctm(b.bytes);
    ASSERT_TRUE(file) << file.error().display();
    EXPECT_EQ(file->version, 5);
    EXPECT_EQ(file->mode, 0);
    EXPECT_EQ(file->colors, (std::array<std::uint8_t, 4>{6, 2, 3, 0}));
    EXPECT_EQ(file->char_color, 9);
    EXPECT_EQ(file->width, 4u);
    EXPECT_EQ(file->height, 2u);
    // A cell's character is tile * 4 + y * 2 + x. Tile 1 on the left gives 4, 5 over 6, 7 and tile
    // 0 on the right gives 0, 1 over 2, 3; the list runs row by row across both tiles.
    EXPECT_EQ(file->cells, (std::vector<std::uint16_t>{4, 5, 0, 1, 6, 7, 2, 3}));
    EXPECT_EQ(file->cell_colors, Bytes(8, 9));  // method 0: the character colour
}

TEST(CtmRead, Version5MulticolourFlagAndStoredTilesWithColours) {
    CtmBytes b;
    // Flags 5 is 1 (tiles) plus 4 (multicolour). Without the 2 of the expanded form, the tile data
    // is stored in the file.
    b.u8({'C', 'T', 'M', 5, 0, 0, 0, 3, 1, 5});  // method 1 (per tile), flags: tiles, multicolour
    b.u16({0}).u16({1}).u8({1, 1}).u16({3, 1});  // 1 glyph, 2 tiles of 1 x 1, map 3 x 1
    b.fill(8, 0).fill(1, 0);
    b.u16({7, 8});     // tile data: tile 0 shows 7, tile 1 shows 8
    b.u8({0x1C, 13});  // tile colours
    b.u16({1, 0, 9});  // tile 9 is past the tiles
    auto file = read_ctm(b.bytes);
    ASSERT_TRUE(file) << file.error().display();
    EXPECT_EQ(file->mode, 1);
    // The map 1, 0, 9 becomes 8, 7 and, for the tile that doesn't exist, 0. Characters 7 and 8 lie
    // past the single glyph, and the reader still keeps them.
    EXPECT_EQ(file->cells, (std::vector<std::uint16_t>{8, 7, 0}));
    // Tile 1 has 13, tile 0 has $1C & 15 = 12, and the missing tile falls back to the character
    // colour 3.
    EXPECT_EQ(file->cell_colors, (Bytes{13, 12, 3}));
}

// Version 6 byte 9 = 3: multicolour, tiles. Tile 2 of 2 stored reads character 0 and, per tile,
// the character colour.
TEST(CtmRead, Version6TilesAndATilePastTheData) {
    CtmBytes b;
    // The last byte is 3, as in the version 5 file with expanded tiles, but here it means mode 1
    // with stored tile data. The meaning of the flags depends on the version.
    b.u8({'C', 'T', 'M', 6, 0, 1, 2, 14, 1, 3});
    b.mark(0).u16({0}).fill(8, 0xAA);
    b.mark(1).fill(1, 0);
    b.mark(2).u16({1}).u8({2, 1}).u16({3, 4, 5, 6});  // 2 tiles of 2 x 1
    b.mark(3).u8({0x25, 0x26});                       // tile colours
    b.mark(4).u8({0, 0});                             // skipped
    b.mark(5).u8({'a', 0, 0});                        // names "a" and ""
    // Two cells, tiles 1 and 2. Tile 1 reads words 5 and 6 and colour $26 & 15 = 6; tile 2 is the
    // first past the data.
    b.mark(6).u16({2, 1}).u16({1, 2});
    auto file = read_ctm(b.bytes);
    ASSERT_TRUE(file) << file.error().display();
    EXPECT_EQ(file->mode, 1);
    EXPECT_EQ(file->width, 4u);
    EXPECT_EQ(file->height, 1u);
    EXPECT_EQ(file->cells, (std::vector<std::uint16_t>{5, 6, 0, 0}));
    EXPECT_EQ(file->cell_colors, (Bytes{6, 6, 14, 14}));
}

TEST(CtmRead, TileSizeZeroGivesAnEmptyMap) {
    CtmBytes b = ctm7_header({0, 0, 0, 0}, 0, 0, 0, 1);
    b.mark(0).u16({0}).fill(8, 0).mark(1).fill(1, 0);
    b.mark(2).u16({0}).u8({0, 3});  // one tile 0 x 3: no tile data
    // With method 0 the block of tile colours is absent, so mark 4 follows the tile sizes
    // directly. Its one byte and the one empty name belong to the single tile.
    b.mark(4).fill(1, 0).mark(5).u8({0});
    b.mark(6).u16({2, 2}).u16({0, 0, 0, 0});
    auto file = read_ctm(b.bytes);
    ASSERT_TRUE(file) << file.error().display();
    // Two tiles of width 0 make 0 cells across, which reads as an empty map and not as an error.
    EXPECT_EQ(file->width, 0u);
    EXPECT_TRUE(file->cells.empty());
}

TEST(CtmWrite, LogoFileLayout) {
    Bytes charset(24);
    // Bytes 1 to 24 all differ, so a glyph written at the wrong place or in the wrong order would
    // show.
    for (std::size_t i = 0; i < charset.size(); ++i) charset[i] = static_cast<std::uint8_t>(i + 1);
    const Bytes map{0, 1, 2, 2, 1, 0};
    auto written = write_logo_ctm(charset, map, 3, false);
    ASSERT_TRUE(written);
    // 12 header bytes, 4 for the first mark and glyph count, 24 of glyphs, 5 for the mark and
    // attributes, 6 for the mark and map size, 12 for six map words: 63.
    ASSERT_EQ(written->size(), 63u);
    const Bytes header{'C', 'T', 'M', 7, 1, 1, 1, 1, 0, 0, 2, 0, 0xDA, 0xB0, 2, 0};
    EXPECT_EQ(Bytes(written->begin(), written->begin() + 16), header);
    EXPECT_EQ(Bytes(written->begin() + 16, written->begin() + 40), charset);
    const Bytes rest{0xDA, 0xB1, 0, 0, 0, 0xDA, 0xB2, 3, 0, 2, 0, 0, 0, 1, 0, 2, 0, 2, 0, 1, 0, 0, 0};
    EXPECT_EQ(Bytes(written->begin() + 40, written->end()), rest);
    // Byte 10 is the mode: 0 for a plain charset logo, 2 for an ECM one as in the header above.
    EXPECT_EQ((*write_logo_ctm(charset, map, 3, true))[10], 0);

    // Three glyphs allow codes 0 to 2, so 3 is the first code refused.
    const Bytes bad_code{0, 1, 3, 2, 1, 0};
    EXPECT_EQ(write_logo_ctm(charset, bad_code, 3, false).error().display(), "the charset and map don't fit together");
    EXPECT_FALSE(write_logo_ctm(Bytes(7), Bytes{0}, 1, false));  // no whole glyph
    EXPECT_FALSE(write_logo_ctm(charset, map, 0, false));
    // Six cells don't divide into rows of 4.
    EXPECT_FALSE(write_logo_ctm(charset, map, 4, false));
}

TEST(CtmWrite, CharactersThatDontFitTheMapAreRefused) {
    const Bytes charset(2048, 0);
    // One more colour than the 256 characters a charset has, so that the n = 257 case is refused
    // for its count and not for missing colours.
    const Bytes colors(257, 1);
    const struct {
        const char* name;
        std::size_t n;
        Bytes map;
        std::size_t width;
        std::size_t color_count;
    } cases[] = {
        {"n = 257", 257, {0, 0}, 2, 257},
        {"n = 0", 0, {0, 0}, 2, 1},
        {"7-byte map of width 2", 4, Bytes(7, 0), 2, 4},
        {"width 0", 4, {0, 0}, 0, 4},
        {"a code of n", 4, {0, 4}, 2, 4},
        {"fewer colours than characters", 4, {0, 1}, 2, 3},
        {"a map 65,536 cells wide", 4, Bytes(65'536, 0), 65'536, 4},  // its width word would be 0
    };
    for (const auto& c : cases) {
        // first() needs a count within the span, so color_count may be at most 257 in this table.
        auto written = write_ctm(0, charset, c.n, c.map, c.width, std::span(colors).first(c.color_count), {0, 0, 0, 0});
        ASSERT_FALSE(written) << c.name;
        EXPECT_EQ(written.error().display(), "the characters and map don't fit together") << c.name;
    }
    // The widest map a word holds: width $FFFF, height 1.
    const auto widest = write_ctm(0, charset, 4, Bytes(65'535, 3), 65'535, colors, {0, 0, 0, 0});
    ASSERT_TRUE(widest) << widest.error().display();
    // 24 bytes of header, marks, counts and map size, 9 per character (8 of glyph, 1 of attribute)
    // and 2 per cell. The colours past the fourth are accepted and not written.
    ASSERT_EQ(widest->size(), 24u + 9 * 4 + 2 * 65'535);
    // The map block starts at 16 + 4 * 8 + 2 + 4 = 54.
    EXPECT_EQ(Bytes(widest->begin() + 54, widest->begin() + 60), (Bytes{0xDA, 0xB2, 0xFF, 0xFF, 1, 0}));
}

TEST(CtmWrite, CharactersReadBack) {
    // Three glyphs of a charset that holds two and a half: the third is written as 0.
    Bytes charset(20);
    for (std::size_t i = 0; i < charset.size(); ++i) charset[i] = static_cast<std::uint8_t>(0x40 + i);
    const Bytes map{2, 0, 1, 1, 0, 2};
    const Bytes colors{0x1B, 4, 0x7F};
    auto written = write_ctm(1, charset, 3, map, 3, colors, {0x10, 0x2E, 3, 0xF4});
    ASSERT_TRUE(written);
    EXPECT_EQ(written->size(), 24u + 27 + 12);
    auto file = read_ctm(*written);
    ASSERT_TRUE(file) << file.error().display();
    EXPECT_EQ(file->mode, 1);
    // Colours are cut to 0-15 on writing: $10 becomes 0, $2E becomes 14 and $F4 becomes 4.
    EXPECT_EQ(file->colors, (std::array<std::uint8_t, 4>{0, 14, 3, 4}));
    // Character 0's colour, $1B & 15, stands as the file's character colour.
    EXPECT_EQ(file->char_color, 11);
    EXPECT_EQ(file->color_method, 2);
    ASSERT_EQ(file->glyphs.size(), 3u);
    EXPECT_EQ(Bytes(file->glyphs[1].begin(), file->glyphs[1].end()), Bytes(charset.begin() + 8, charset.begin() + 16));
    // The half glyph has bytes $50 to $53, none of them 0, so a partial copy would fail here.
    EXPECT_EQ(file->glyphs[2], Glyph{});
    EXPECT_EQ(file->cells, (std::vector<std::uint16_t>{2, 0, 1, 1, 0, 2}));
    EXPECT_EQ(file->width, 3u);
    EXPECT_EQ(file->height, 2u);
    // Colours follow the characters in the map: 2 has $7F & 15 = 15, 0 has 11, 1 has 4.
    EXPECT_EQ(file->cell_colors, (Bytes{15, 11, 4, 4, 11, 15}));
}

TEST(CtmWords, LittleEndianPairs) {
    EXPECT_EQ(words_le(Bytes{0x34, 0x12, 0xFF, 0x00}), (std::vector<std::uint16_t>{0x1234, 0x00FF}));
    EXPECT_TRUE(words_le(Bytes{}).empty());
}

// A small file that claims more than it holds gives its sentence at once, with no large allocation.
TEST(CtmHostile, HugeClaimsOfSmallFiles) {
    // Version 5, 65,536 tiles of 255 x 255 stored: the tile data can't be in 100 bytes.
    CtmBytes stored;
    // The tiles would need 65,536 * 255 * 255 * 2 bytes, about 8.5 GB. That product doesn't fit in
    // 32 bits.
    stored.u8({'C', 'T', 'M', 5, 0, 0, 0, 0, 0, 1}).u16({0, 0xFFFF}).u8({255, 255}).u16({1, 1});
    stored.fill(9, 0);
    stored.fill(100 - stored.bytes.size(), 0);
    EXPECT_EQ(error_of(stored.bytes), too_soon);

    // The same tiles "expanded": nothing stored, a 1 x 1 map of tile 65,535 is 255 x 255 cells.
    CtmBytes expanded;
    expanded.u8({'C', 'T', 'M', 5, 0, 0, 0, 0, 0, 3}).u16({0, 0xFFFF}).u8({255, 255}).u16({1, 1});
    expanded.fill(9, 0).u16({0xFFFF});
    expanded.fill(100 - expanded.bytes.size(), 0);
    auto file = read_ctm(expanded.bytes);
    ASSERT_TRUE(file) << file.error().display();
    EXPECT_EQ(file->width, 255u);
    EXPECT_EQ(file->height, 255u);
    // The size is reported but the cells are left out, so cells.size() needn't equal width *
    // height. Code that uses a map must check its size before it indexes the cells.
    EXPECT_TRUE(file->cells.empty());

    // Version 7: 65,536 glyphs, 65,535 x 65,535 map cells.
    CtmBytes glyphs = ctm7_header({0, 0, 0, 0}, 0, 0, 0, 0);
    glyphs.mark(0).u16({0xFFFF}).fill(80, 0);
    EXPECT_EQ(error_of(glyphs.bytes), too_soon);
    CtmBytes map = ctm7_header({0, 0, 0, 0}, 0, 0, 0, 0);
    // 65,535 * 65,535 cells still fit in 32 bits, but their bytes, twice as many, don't.
    map.mark(0).u16({0}).fill(8, 0).mark(1).fill(1, 0).mark(2).u16({0xFFFF, 0xFFFF}).fill(60, 0);
    EXPECT_EQ(error_of(map.bytes), too_soon);
    // Tile names that never end.
    CtmBytes names = ctm7_header({0, 0, 0, 0}, 0, 0, 0, 1);
    // 65,536 tiles of 0 x 0 have no tile data, which lets the reader get as far as the names.
    names.mark(0).u16({0}).fill(8, 0).mark(1).fill(1, 0).mark(2).u16({0xFFFF}).u8({0, 0});
    // Block 4 must be whole, one byte a tile, or the file would end there and the unterminated
    // name would go untested.
    names.mark(4).fill(0x10000, 0).mark(5).fill(50, 'a');
    EXPECT_EQ(error_of(names.bytes), too_soon);
}

}  // namespace
}  // namespace kelvorin::core
