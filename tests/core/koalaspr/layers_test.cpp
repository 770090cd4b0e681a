#include "core/koalaspr/layers.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/color/palette.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

const CanvasGeometry PLAIN = canvas_geometry(Format::koalaspr);
const CanvasGeometry FULL = canvas_geometry(Format::hiresfull);
const LabPalette PALETTE = palette_to_lab(builtin_palette("colodore"));

PlacedSprite sprite(std::int32_t x, std::int32_t y, std::uint8_t own, bool multicolor) {
    return {std::nullopt, x, y, multicolor, own};
}

// Paints the wide pixels (k, y) .. of a Koala canvas: both canvas pixels of each.
void paint_wide(IndexImage& p, std::size_t k, std::size_t y, std::uint8_t c) {
    p.at(2 * k, y) = c;
    p.at(2 * k + 1, y) = c;
}

const std::vector<std::uint8_t>& wide_of(const SpriteLayers& l) { return std::get<KoalaLayer>(l.bitmap_data).wide_pixels; }

TEST(KoalaSplit, ACellKeepsWhatItsBytesCanHoldAndTheNearestOfItTakesTheRest) {
    // Cell (0, 0): background 0 and colours 2 (10 wide pixels), 5 (8) and 7 (4).
    IndexImage p(320, 200, 0);
    for (std::size_t i = 0; i < 22; ++i) paint_wide(p, i % 4, i / 4, i < 10 ? 2 : i < 18 ? 5 : 7);
    SpriteLayers plain = split_koala_sprite_layers(p, {}, {1, 3}, 0, std::nullopt, PALETTE, PLAIN);
    EXPECT_EQ(plain.shown, p);
    EXPECT_TRUE(std::ranges::all_of(plain.unshown, [](std::uint8_t u) { return u == 0; }));
    // With a reserve colour the cell keeps 2 and 5; 7 takes the nearest of 2, 5, the background and the reserve.
    const SpriteLayers reserved = split_koala_sprite_layers(p, {}, {1, 3}, 0, std::uint8_t{15}, PALETTE, PLAIN);
    std::vector<std::uint8_t> kept{2, 5, 0, 15};
    std::uint8_t want = 2;
    float best = squared_distance(PALETTE[7], PALETTE[2]);
    for (const std::uint8_t k : kept)
        if (squared_distance(PALETTE[7], PALETTE[k]) < best) best = squared_distance(PALETTE[7], PALETTE[k]), want = k;
    EXPECT_EQ(wide_of(reserved)[4 * 160 + 2], want);  // the 21st wide pixel, one of colour 7
    EXPECT_EQ(wide_of(reserved)[0], 2);
    EXPECT_EQ(wide_of(reserved)[2 * 160 + 2], 5);
    EXPECT_EQ(reserved.unshown[4 * 320 + 4], want != 7);

    // A tied last slot goes to the lower colour: 2 (12), then 9 and 4 with 8 each.
    IndexImage tie(320, 200, 0);
    for (std::size_t i = 0; i < 28; ++i) paint_wide(tie, i % 4, i / 4, i < 12 ? 2 : i < 20 ? 9 : 4);
    const SpriteLayers tied = split_koala_sprite_layers(tie, {}, {1, 3}, 0, std::uint8_t{15}, PALETTE, PLAIN);
    EXPECT_EQ(wide_of(tied)[5 * 160], 4);  // 4 keeps the slot
    EXPECT_NE(wide_of(tied)[3 * 160], 9);
}

TEST(KoalaSplit, AMulticolourSpriteCoversAPairOnlyWhenBothHalvesHaveOneSpriteColour) {
    IndexImage p(320, 200, 0);
    p.at(40, 10) = 4;  // the sprite's own colour on both halves
    p.at(41, 10) = 4;
    p.at(42, 10) = 4;  // halves that differ
    p.at(43, 10) = 9;
    const std::vector<PlacedSprite> sprites{sprite(40, 10, 4, true)};
    const SpriteLayers l = split_koala_sprite_layers(p, sprites, {1, 3}, 0, std::nullopt, PALETTE, PLAIN);
    EXPECT_EQ(l.sprite_pixels[0][0], 2);
    EXPECT_EQ(l.sprite_pixels[0][1], 0);
    EXPECT_EQ(wide_of(l)[10 * 160 + 20], 0);  // under the sprite the bitmap is free: the background
    EXPECT_EQ(wide_of(l)[10 * 160 + 21], 4);  // not covered: the left pixel's colour
    EXPECT_EQ(l.shown.at(40, 10), 4);
    EXPECT_EQ(l.shown.at(43, 10), 4);
    EXPECT_EQ(l.unshown[10 * 320 + 43], 1);
    // $D025 codes 1, $D026 3; $D025 first when both are one colour.
    p.at(44, 10) = p.at(45, 10) = 1;
    p.at(46, 10) = p.at(47, 10) = 3;
    const SpriteLayers shared = split_koala_sprite_layers(p, sprites, {1, 3}, 0, std::nullopt, PALETTE, PLAIN);
    EXPECT_EQ(shared.sprite_pixels[0][2], 1);
    EXPECT_EQ(shared.sprite_pixels[0][3], 3);
    EXPECT_EQ(split_koala_sprite_layers(p, sprites, {3, 3}, 0, std::nullopt, PALETTE, PLAIN).sprite_pixels[0][3], 1);
    // A hires sprite covers each canvas pixel of its colour; a wide pixel half covered takes the other half.
    const SpriteLayers hires = split_koala_sprite_layers(p, std::vector<PlacedSprite>{sprite(40, 10, 4, false)},
                                                         {1, 3}, 0, std::nullopt, PALETTE, PLAIN);
    EXPECT_EQ(hires.sprite_pixels[0][2], 1);
    EXPECT_EQ(hires.sprite_pixels[0][3], 0);
    EXPECT_EQ(wide_of(hires)[10 * 160 + 21], 9);
    EXPECT_EQ(hires.shown.at(43, 10), 9);
}

TEST(KoalaSplit, OpenBordersShowTheBackgroundWhereNoSpriteDoes) {
    const CanvasGeometry bdr = canvas_geometry(Format::koalabdr);
    IndexImage p(320, 264, 6);
    for (std::size_t x = 0; x < 320; ++x) p.at(x, 5) = 2;
    p.at(100, 4) = p.at(101, 4) = 3;
    const SpriteLayers l =
        split_koala_sprite_layers(p, std::vector<PlacedSprite>{sprite(100, 0, 3, true)}, {1, 7}, 6, std::nullopt, PALETTE, bdr);
    EXPECT_EQ(l.shown.at(10, 5), 6);
    EXPECT_EQ(l.shown.at(100, 4), 3);
    EXPECT_EQ(l.shown.at(100, 5), 6);
    EXPECT_EQ(l.bitmap.at(100, 4), 6);
}

TEST(HiresSplit, TheBordersOfAFullScreenAndTheBitRules) {
    // Line 40's last window cell (column 43) has background 5, as have the borders its lines' right
    // border and the next lines' left border show: the cell takes it as its background.
    IndexImage p(384, 264, 0);
    for (std::size_t y = 40; y < 48; ++y) {
        for (std::size_t x = 344; x < 352; ++x) p.at(x, y) = x < 346 ? 2 : 5;
        for (std::size_t x = 352; x < 384; ++x) p.at(x, y) = 5;
        for (std::size_t x = 0; x < 32; ++x) p.at(x, y + 1) = 5;
    }
    const SpriteLayers l = split_hires_sprite_layers(p, {}, {1, 3}, PaletteCosts{PALETTE}, FULL);
    const auto& layer = std::get<HiresLayer>(l.bitmap_data);
    EXPECT_EQ(layer.cell_colors[40 / 8 * 48 + 43], (std::pair<std::uint8_t, std::uint8_t>{2, 5}));
    EXPECT_EQ(bitmap_colors_at(360, 40, FULL, layer.cell_colors), (std::pair<std::uint8_t, std::uint8_t>{5, 5}));
    EXPECT_EQ(bitmap_colors_at(10, 41, FULL, layer.cell_colors), (std::pair<std::uint8_t, std::uint8_t>{5, 5}));
    EXPECT_EQ(bitmap_colors_at(10, 40, FULL, layer.cell_colors).second, 0);  // line 39's last cell is black
    EXPECT_EQ(bitmap_colors_at(10, 32, FULL, layer.cell_colors), (std::pair<std::uint8_t, std::uint8_t>{0, 0}));
    EXPECT_EQ(bitmap_colors_at(100, 10, FULL, layer.cell_colors), (std::pair<std::uint8_t, std::uint8_t>{0, 0}));
    EXPECT_EQ(l.shown.at(10, 41), 5);
    EXPECT_EQ(l.shown.at(370, 47), 5);
    EXPECT_EQ(l.shown.at(10, 49), 0);
    EXPECT_EQ(l.shown.at(100, 10), 0);
    EXPECT_EQ(l.shown.at(344, 40), 2);
    // Black on the right border, 5 on the left: the two orders score alike (256 each), and the
    // first candidate, 5, becomes the foreground as in any cell.
    IndexImage dark = p;
    for (std::size_t y = 40; y < 48; ++y)
        for (std::size_t x = 352; x < 384; ++x) dark.at(x, y) = 0;
    const SpriteLayers d = split_hires_sprite_layers(dark, {}, {1, 3}, PaletteCosts{PALETTE}, FULL);
    EXPECT_EQ(std::get<HiresLayer>(d.bitmap_data).cell_colors[40 / 8 * 48 + 43], (std::pair<std::uint8_t, std::uint8_t>{5, 0}));
    // A cell of one colour twice: equal costs set the bit.
    EXPECT_EQ(layer.pixel_bits[100 * 384 + 100], 1);
    EXPECT_EQ(layer.cell_colors[100 / 8 * 48 + 100 / 8], (std::pair<std::uint8_t, std::uint8_t>{0, 0}));
}

TEST(HiresSplit, ASpriteShowsOnlyWhereStrictlyCheaperThanTheForeground) {
    // Cell (0, 0): colour 2 on its four columns left of the sprite, 9 under the sprite but for the
    // sprite's colour 2 on line 0. The cell's foreground is 2, so the bitmap shows (4, 0), not the sprite.
    IndexImage p(320, 200, 9);
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < 4; ++x) p.at(x, y) = 2;
    for (std::size_t x = 4; x < 8; ++x) p.at(x, 0) = 2;
    p.at(20, 0) = 2;  // in the next cell, of 9 alone: only the sprite can show it
    const SpriteLayers l =
        split_hires_sprite_layers(p, std::vector<PlacedSprite>{sprite(4, 0, 2, false)}, {1, 3}, PaletteCosts{PALETTE}, PLAIN);
    const auto& layer = std::get<HiresLayer>(l.bitmap_data);
    EXPECT_EQ(layer.cell_colors[0], (std::pair<std::uint8_t, std::uint8_t>{2, 9}));
    EXPECT_EQ(l.sprite_pixels[0][0], 0);
    EXPECT_EQ(layer.pixel_bits[4], 1);
    EXPECT_EQ(l.sprite_pixels[0][16], 1);
    EXPECT_EQ(layer.pixel_bits[20], 0);
    EXPECT_EQ(l.shown, p);
    // Every pixel of a cell under a sprite in its colour, no weights: the cell is one colour twice,
    // its most frequent.
    IndexImage under(320, 200, 0);
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 8; x < 16; ++x) under.at(x, y) = x < 13 ? 4 : 6;
    std::vector<PlacedSprite> two{sprite(0, 0, 4, false)};
    const SpriteLayers u = split_hires_sprite_layers(under, two, {1, 3}, PaletteCosts{PALETTE}, PLAIN);
    const auto cells = std::get<HiresLayer>(u.bitmap_data).cell_colors;
    EXPECT_EQ(cells[1].first, cells[1].second);
}

TEST(ColorsByCount, LargestFirstEqualCountsInColourOrder) {
    std::array<std::uint32_t, 16> counts{};
    counts[3] = 5;
    counts[9] = 7;
    counts[1] = 5;
    const auto order = colors_by_count(counts);
    EXPECT_EQ(order[0], 9);
    EXPECT_EQ(order[1], 1);
    EXPECT_EQ(order[2], 3);
    EXPECT_EQ(order[3], 0);
    EXPECT_EQ(order[15], 15);
}

TEST(LayerSplit, InputsOutsideTheirRangesAreProgrammingErrors) {
    IndexImage p(320, 200, 0);
    p.data[5] = 16;
    EXPECT_THROW(split_koala_sprite_layers(p, {}, {1, 3}, 0, std::nullopt, PALETTE, PLAIN), Panic);
    EXPECT_THROW(split_hires_sprite_layers(IndexImage(320, 199, 0), {}, {1, 3}, PaletteCosts{PALETTE}, PLAIN), Panic);
    EXPECT_THROW(split_hires_sprite_layers(IndexImage(320, 200, 0), std::vector<PlacedSprite>{sprite(300, 0, 1, false)},
                                           {1, 3}, PaletteCosts{PALETTE}, PLAIN),
                 Panic);
}

}  // namespace
}  // namespace kelvorin::core
