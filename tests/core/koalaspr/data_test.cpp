#include "core/koalaspr/data.hpp"

#include "core/catalogue/catalogue.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

const LabPalette PALETTE = palette_to_lab(builtin_palette("colodore"));

TEST(KoalaPacking, CellsOfTheBackgroundOneColourAndTheReserve) {
    std::vector<std::uint8_t> wide(32000, 6);
    for (std::size_t y = 0; y < 8; ++y) wide[y * 160 + 4] = 2;  // cell 1: the background and 2
    const auto data = pack_koala_bitmap(wide, 6, std::nullopt, PALETTE);
    ASSERT_EQ(data.size(), 10001u);
    EXPECT_EQ(data[8000], 0x66);
    EXPECT_EQ(data[9000], 6);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[8001], 0x22);  // both screen slots
    EXPECT_EQ(data[9001], 2);
    EXPECT_EQ(data[8], 0x40);  // code 01 leftmost
    EXPECT_EQ(data[10000], 6);
    // With a reserve colour every cell's colour byte is it, and a cell without it codes with three colours.
    const auto reserved = pack_koala_bitmap(wide, 6, std::uint8_t{11}, PALETTE);
    EXPECT_EQ(reserved[9000], 11);
    EXPECT_EQ(reserved[9001], 11);
    EXPECT_EQ(reserved[8001], 0x22);
    EXPECT_EQ(reserved[8], 0x40);
    // A pixel no candidate equals takes the nearest: not code 11 where the cell holds no reserve.
    std::vector<std::uint8_t> odd(32000, 6);
    odd[0] = 11;
    EXPECT_EQ(pack_koala_bitmap(odd, 6, std::uint8_t{11}, PALETTE)[0] >> 6, 3);
    odd[0] = 12;
    const auto coded = pack_koala_bitmap(odd, 6, std::uint8_t{11}, PALETTE)[0] >> 6;
    EXPECT_EQ(coded, 1);  // 12 is the cell's own colour there
}

TEST(HiresPacking, BitsLeftmostFirstAndTheColoursInTheirNybbles) {
    std::vector<std::uint8_t> bits(64000, 0);
    bits[0] = 1;
    bits[7] = 1;
    bits[320 * 9 + 8] = 1;  // cell (row 1, column 1), its line 1
    std::vector<std::pair<std::uint8_t, std::uint8_t>> cells(1000, {1, 0});
    cells[41] = {14, 6};
    const auto data = pack_hires_bitmap(bits, cells);
    ASSERT_EQ(data.size(), 9000u);
    EXPECT_EQ(data[0], 0x81);
    EXPECT_EQ(data[320 + 8 + 1], 0x80);
    EXPECT_EQ(data[8000], 0x10);
    EXPECT_EQ(data[8041], 0xE6);
}

TEST(SpriteSection, RecordsAndBlocks) {
    const CanvasGeometry full = canvas_geometry(Format::koalafull);
    const CanvasGeometry full_ntsc = canvas_geometry(Format::koalafull_ntsc);
    const CanvasGeometry bdr = canvas_geometry(Format::koalabdr);
    const std::vector<PlacedSprite> sprites{{std::nullopt, 32, 0, true, 5}, {std::nullopt, 2, 240, false, 9}};
    std::vector<std::vector<std::uint8_t>> pixels{std::vector<std::uint8_t>(252, 0), std::vector<std::uint8_t>(504, 0)};
    pixels[0][0] = 2;
    pixels[0][1] = 3;
    pixels[0][251] = 1;
    pixels[1][0] = 1;
    pixels[1][503] = 1;
    std::vector<std::uint8_t> data(10001, 0);
    append_sprite_section(data, sprites, pixels, {1, 7}, std::vector<std::uint8_t>{4}, false, full);
    ASSERT_EQ(data.size(), 10001u + 3 + 2 * 6 + 2 * 64);
    const std::size_t r = 10001;
    EXPECT_EQ(data[r], 1);
    EXPECT_EQ(data[r + 1], 7);
    EXPECT_EQ(data[r + 2], 2);
    // At bitmap_x the X register is 24; 30 pixels left of it 498 on PAL.
    EXPECT_EQ(data[r + 3] | data[r + 4] << 8, 24);
    EXPECT_EQ(data[r + 5], 18);
    EXPECT_EQ(data[r + 6], 5);
    EXPECT_EQ(data[r + 7], 1);  // multicolour, a Koala, Y under 256
    EXPECT_EQ(data[r + 8], 4);
    EXPECT_EQ(data[r + 9] | data[r + 10] << 8, 498);
    EXPECT_EQ(data[r + 11], (240 + 19 - 1) & 0xFF);
    EXPECT_EQ(data[r + 13], 4);  // hires, Y 258 past 255
    EXPECT_EQ(data[r + 14], 0);  // no slot
    const std::size_t blocks = r + 15;
    EXPECT_EQ(data[blocks], 0xB0);
    EXPECT_EQ(data[blocks + 62], 0x01);
    EXPECT_EQ(data[blocks + 63], 0);
    EXPECT_EQ(data[blocks + 64], 0x80);
    EXPECT_EQ(data[blocks + 64 + 62], 0x01);

    std::vector<std::uint8_t> ntsc;
    append_sprite_section(ntsc, sprites, pixels, {1, 7}, {}, true, full_ntsc);
    EXPECT_EQ(ntsc[3 + 6] | ntsc[3 + 7] << 8, 506);
    EXPECT_EQ(ntsc[3 + 4] & 2, 2);  // hires picture
    std::vector<std::uint8_t> pal;
    append_sprite_section(pal, sprites, pixels, {1, 7}, {}, false, bdr);
    EXPECT_EQ(pal[3 + 6] | pal[3 + 7] << 8, 26);
}

}  // namespace
}  // namespace kelvorin::core
