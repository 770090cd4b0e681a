/*
 * Tests the split of a picture into an FLI bitmap layer with its cell colours and a layer of
 * sprites, in hires and in multicolour. The whole split is judged by what its layers show and by
 * single values read back out of the band sprites. The FlisprSplitSteps tests call the stages by
 * themselves: pair matrices of half cells go into a SplitCellContext, from which cell cost
 * matrices and the cells of a row pair are worked out. Several pictures make two or more choices
 * cost the same, which pins down how ties are settled.
 */
#include "core/flispr/split.hpp"

#include "core/color/quantize.hpp"
#include "core/error.hpp"
#include "core/flispr/grid.hpp"
#include "core/flispr/picture.hpp"
#include "core/parallel.hpp"
#include "tests/core/flispr/split_pictures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

namespace kelvorin::core {
namespace {

using testing::FlisprColors;

const PaletteColors& colodore() { return builtin_palette("colodore"); }
PaletteDistances distances() { return palette_distances(palette_to_lab(colodore())); }

std::size_t width_of(FlisprKind kind) { return flispr_width(kind); }

// first and last bound the lines to split, last not included; the defaults take the whole picture.
// Only the pixels and the colours go in, never the layers a test made the picture from.
FlisprLayers split(const IndexImage& pixels, FlisprKind kind, const FlisprColors& colors, std::size_t first = 0,
                   std::size_t last = 200) {
    return split_flispr_layers(pixels.data, kind, colors.shared, colors.bands, colors.line_backgrounds, colodore(), first,
                               last);
}

// The lines on which any pixel shows a colour other than 0.
std::vector<std::size_t> lines_showing(const FlisprLayers& l) {
    std::vector<std::size_t> out;
    for (std::size_t y = 0; y < FLISPR_LINES; ++y)
        if (std::ranges::any_of(l.shown.row(y), [](std::uint8_t c) { return c != 0; })) out.push_back(y);
    return out;
}

std::vector<std::size_t> lines(std::size_t first, std::size_t end) {
    std::vector<std::size_t> out;
    for (std::size_t y = first; y < end; ++y) out.push_back(y);
    return out;
}

// The sprite values of the sprite pixel cells of sprites 1-6, out of the band sprites.
std::vector<std::uint8_t> cell_values(const FlisprLayers& l) {
    // Undoes assemble_band_sprites for sprites 1-6: a value goes to r * 72 + 12 * (sprite - 1) +
    // p, with 72 sprite pixels to a row pair. Sprite rows above or below the picture have no row
    // pair and are left out.
    std::vector<std::uint8_t> out(SPRITE_CELLS);
    for (std::size_t j = 0; j < SPRITE_BAND_COUNT; ++j) {
        const SpriteBand& band = SPRITE_BANDS[j];
        if (band.sprite == 0) continue;
        for (std::size_t row = 0; row < BAND_SPRITE_ROWS; ++row) {
            const std::optional<std::size_t> r = band_row_pair(band, row);
            if (!r) continue;
            for (std::size_t p = 0; p < SPRITE_PIXELS_ACROSS; ++p)
                out[sprite_cell(*r, band.sprite, p)] = l.band_sprites[j][row * SPRITE_PIXELS_ACROSS + p];
        }
    }
    return out;
}

// Any layers the C64 can hold split back into layers that show the same picture, with nothing
// unshown, the last two lines too.
TEST(FlisprSplitProperty, WhatLayersShowSplitsToItself) {
    for (const FlisprKind kind : {FlisprKind::hires, FlisprKind::multicolor})
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            // Seed 2 leaves out the line backgrounds, so the multicolour background is 0 on every
            // line there. In hires random_layers never makes any.
            const bool backgrounds = seed != 2;
            SCOPED_TRACE(::testing::Message() << (kind == FlisprKind::hires ? "hires" : "multicolour") << " seed " << seed);
            const testing::MadeLayers made = testing::random_layers(kind, seed, backgrounds);
            const IndexImage pixels = testing::shown_by(made.layers, made.colors);
            // The layers found need not equal the made ones, since different layers can show one
            // picture; only the picture is compared.
            const FlisprLayers l = split(pixels, kind, made.colors);
            EXPECT_EQ(std::ranges::count(l.unshown, 1), 0);
            EXPECT_EQ(l.shown, pixels);
            EXPECT_EQ(testing::shown_by(l, made.colors), pixels) << "the layers show what the split says";
            EXPECT_EQ(l.kind, kind);
            EXPECT_EQ(l.color_ram.has_value(), kind == FlisprKind::multicolor);
        }
}

TEST(FlisprSplit, TheSameWhateverTheNumberOfWorkers) {
    for (const FlisprKind kind : {FlisprKind::hires, FlisprKind::multicolor}) {
        const IndexImage photo = testing::dithered_photo(kind);
        FlisprColors colors;
        colors.shared = 0x0B0C;
        for (std::size_t b = 0; b < colors.bands.size(); ++b) colors.bands[b] = static_cast<std::uint8_t>((3 * b + 1) % 16);
        if (kind == FlisprKind::multicolor) {
            colors.line_backgrounds.emplace();
            for (std::size_t y = 0; y < FLISPR_LINES; ++y) (*colors.line_backgrounds)[y] = static_cast<std::uint8_t>(y / 50 * 3);
        }
        FlisprLayers one, eight;
        {
            const ThreadCap cap(1);
            one = split(photo, kind, colors);
        }
        {
            const ThreadCap cap(8);
            eight = split(photo, kind, colors);
        }
        EXPECT_EQ(one, eight);
        EXPECT_GT(std::ranges::count(one.unshown, 1), 0) << "a photo the layers can't show exactly";
    }
}

TEST(FlisprSplit, LinesWidenedToWholeRows) {
    struct Case {
        FlisprKind kind;
        std::size_t first, last, want_first, want_end;
    };
    const std::vector<Case> cases{
        {FlisprKind::hires, 0, 0, 0, 2},          {FlisprKind::hires, 0, 1, 0, 2},
        {FlisprKind::hires, 199, 200, 196, 200},  {FlisprKind::hires, 101, 102, 100, 102},
        {FlisprKind::hires, 100, 100, 0, 0},      {FlisprKind::hires, 150, 100, 0, 0},
        {FlisprKind::hires, 0, 197, 0, 200},      {FlisprKind::hires, 196, 197, 196, 200},
        {FlisprKind::hires, 195, 196, 194, 196},  {FlisprKind::hires, 3, 9000, 2, 200},
        {FlisprKind::multicolor, 0, 0, 0, 8},     {FlisprKind::multicolor, 199, 200, 192, 200},
        {FlisprKind::multicolor, 101, 102, 96, 104}, {FlisprKind::multicolor, 100, 100, 96, 104},
        {FlisprKind::multicolor, 150, 100, 0, 0}, {FlisprKind::multicolor, 8, 8, 0, 0},
        {FlisprKind::multicolor, 9, 9, 8, 16},    {FlisprKind::multicolor, 500, 600, 192, 200},
    };
    // Only sprite 0's bands can show the picture's colour.
    FlisprColors colors;
    colors.shared = 0x0202;
    colors.bands.fill(2);
    // The first five bands are sprite 0's. They get the picture's colour 1, so sprite 0's pixels
    // must come out with value 2, the band colour.
    std::fill_n(colors.bands.begin(), 5, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.kind == FlisprKind::hires ? "hires " : "multicolour ") << c.first << "-" << c.last);
        const IndexImage pixels(width_of(c.kind), FLISPR_LINES, 1);
        const FlisprLayers l = split(pixels, c.kind, colors, c.first, c.last);
        EXPECT_EQ(lines_showing(l), lines(c.want_first, c.want_end));
        EXPECT_EQ(std::ranges::count(l.unshown, 1), 0);
        for (std::size_t y = 0; y < FLISPR_LINES; ++y) {
            const bool inside = y >= c.want_first && y < c.want_end;
            const auto bits = std::span(l.bitmap_bits).subspan(y * width_of(c.kind), width_of(c.kind));
            if (!inside) {
                ASSERT_TRUE(std::ranges::all_of(bits, [](std::uint8_t b) { return b == 0; })) << y;
            }
            if (y % 2 != 0) continue;
            const auto cells = std::span(l.cell_colors).subspan(y / 2 * FLISPR_COLUMNS, FLISPR_COLUMNS);
            if (c.kind == FlisprKind::hires) {
                // 0x0100 holds the 1-colour 0 in its low byte and the 0-colour 1 in its high byte,
                // the first pair that shows colour 1. Sprite 0 covers 24 hires pixels, three of
                // the 40 columns, which leaves 37.
                ASSERT_EQ(std::ranges::count(cells, std::uint16_t{0x0100}), inside ? 37 : 0) << y;
            } else {
                ASSERT_EQ((*l.color_ram)[y / 8 * FLISPR_COLUMNS + 20], inside ? 1 : 0) << y;
            }
        }
        // Sprite 0 is chosen over every row pair, whatever the range; the others stay transparent.
        for (std::size_t j = 0; j < SPRITE_BAND_COUNT; ++j) {
            const SpriteBand& band = SPRITE_BANDS[j];
            for (std::size_t row = 0; row < BAND_SPRITE_ROWS; ++row) {
                const bool set = band.sprite == 0 && band_row_pair(band, row).has_value();
                for (std::size_t p = 0; p < SPRITE_PIXELS_ACROSS; ++p)
                    ASSERT_EQ(l.band_sprites[j][row * SPRITE_PIXELS_ACROSS + p], set ? 2 : 0) << j << " " << row;
            }
        }
    }
}

TEST(FlisprSplit, APictureOfColourZero) {
    // All colours are left at 0, so the sprites, the cells and the background can each show the
    // picture, and the rules for ties alone decide the layers.
    FlisprColors colors;
    for (const FlisprKind kind : {FlisprKind::hires, FlisprKind::multicolor}) {
        const FlisprLayers l = split(IndexImage(width_of(kind), FLISPR_LINES, 0), kind, colors);
        EXPECT_EQ(std::ranges::count(l.unshown, 1), 0);
        EXPECT_TRUE(std::ranges::all_of(l.shown.data, [](std::uint8_t c) { return c == 0; }));
        EXPECT_TRUE(std::ranges::all_of(l.cell_colors, [](std::uint16_t c) { return c == 0; }));
        for (std::size_t y = 0; y < FLISPR_LINES; ++y)
            for (std::size_t x = 0; x < width_of(kind); ++x) {
                // Hires: a pixel as near its cell's 1-colour as the colour behind shows the 1-colour.
                // Multicolour: without line backgrounds every line's background is 0.
                const std::uint8_t want = kind == FlisprKind::hires && x >= 24 ? 1 : 0;
                ASSERT_EQ(l.bitmap_bits[y * width_of(kind) + x], want) << x << ", " << y;
            }
        // Hires sprites 1-6 add nothing; multicolour ones cover all but the FLI layer's last 4 columns.
        const std::uint8_t sprite = kind == FlisprKind::hires ? 0 : 1;
        EXPECT_TRUE(std::ranges::all_of(cell_values(l), [&](std::uint8_t v) { return v == sprite; }));
        EXPECT_TRUE(std::ranges::all_of(l.band_sprites[1], [](std::uint8_t v) { return v == 1; })) << "sprite 0 in $D025";
        if (kind == FlisprKind::multicolor) {
            EXPECT_TRUE(std::ranges::all_of(*l.color_ram, [](std::uint8_t c) { return c == 1; }))
                << "never the background every line shares";
        }
    }
}

TEST(FlisprSplit, MulticolourSpritesOnlyWhereAllFourPixelsAreOneOfTheirColours) {
    FlisprColors colors;
    colors.shared = 0x0705;  // $D025 5, $D026 7
    colors.bands.fill(9);
    std::fill_n(colors.bands.begin(), 5, 0);  // sprite 0 shows the picture's 0
    IndexImage pixels(160, FLISPR_LINES, 0);
    const auto cell = [&](std::size_t k, std::array<std::uint8_t, 4> c) {
        const std::size_t x = 12 + 2 * (k % 72), y = 2 * (k / 72);
        pixels.at(x, y) = c[0], pixels.at(x + 1, y) = c[1], pixels.at(x, y + 1) = c[2], pixels.at(x + 1, y + 1) = c[3];
    };
    cell(0, {5, 5, 5, 5});
    cell(1, {7, 7, 7, 7});
    cell(2, {9, 9, 9, 9});
    cell(3, {5, 5, 5, 6});
    cell(73, {9, 5, 9, 9});
    // Sprite 6's last pixel before its band changes can't show its band colour.
    cell(14 * 72 + 71, {9, 9, 9, 9});
    cell(15 * 72 + 71, {9, 9, 9, 9});
    const FlisprLayers l = split(pixels, FlisprKind::multicolor, colors);
    const std::vector<std::uint8_t> values = cell_values(l);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 3);
    EXPECT_EQ(values[2], 2);
    EXPECT_EQ(values[3], 0);
    EXPECT_EQ(values[73], 0);
    EXPECT_EQ(values[14 * 72 + 71], 0);
    EXPECT_EQ(values[15 * 72 + 71], 2);
    EXPECT_EQ(std::ranges::count_if(values, [](std::uint8_t v) { return v != 0; }), 4);
    EXPECT_EQ(std::ranges::count(l.unshown, 1), 0) << "the FLI layer shows the cells the sprites leave";
    EXPECT_EQ(l.shown, pixels);
}

TEST(FlisprSplit, HiresSpriteSixNeverInItsBandColourBeforeTheBandChanges) {
    FlisprColors colors;
    colors.shared = 0x0201;
    colors.bands.fill(9);
    IndexImage pixels(320, FLISPR_LINES, 0);
    // Column 38's left sprite pixel (x 304-307) in the band colour, the right one in 3 and 4: only
    // a sprite can show the third colour.
    for (const std::size_t y : {28, 29, 30, 31, 196, 197, 198, 199})
        for (std::size_t x = 304; x < 312; ++x) pixels.at(x, y) = x < 308 ? 9 : x % 2 == 0 ? 3 : 4;
    const FlisprLayers l = split(pixels, FlisprKind::hires, colors);
    const std::vector<std::uint8_t> values = cell_values(l);
    EXPECT_EQ(values[15 * 72 + 70], 2);
    EXPECT_EQ(values[99 * 72 + 70], 2) << "band 35 has no band after it";
    // These row pairs are the last ones before sprite 6's band changes, 21 apart because a sprite
    // has 21 rows. Sprite pixels 70 and 71 are the two over column 38.
    for (const std::size_t r : {14, 35, 56, 77, 98})
        for (const std::size_t c : {70, 71}) EXPECT_NE(values[r * 72 + c], 2) << r;
    for (const std::size_t y : {30, 31})
        for (std::size_t x = 304; x < 312; ++x) EXPECT_EQ(l.unshown[y * 320 + x], 0);
    EXPECT_EQ(l.cell_colors[99 * 40 + 38], l.cell_colors[98 * 40 + 38]) << "lines 198-199 repeat row pair 98's cells";
    // With 9 left to the sprite, the cell needs 3 and 4. (3, 4) and (4, 3) cost the same, and the
    // smaller 1-colour, in the low byte, wins.
    EXPECT_EQ(l.cell_colors[15 * 40 + 38], 0x0403);
}

TEST(FlisprSplitSteps, CellsTakeTheFirstCheapestEntry) {
    // Column 39, which no sprite reaches: a cell of 5 and 9 is (5, 9), the smaller 1-colour; a cell
    // of 7 alone is (0, 7), the smaller 1-colour and then the smaller 0-colour.
    IndexImage pixels(320, FLISPR_LINES, 0);
    for (std::size_t x = 312; x < 320; ++x) {
        pixels.at(x, 0) = pixels.at(x, 1) = x % 2 == 0 ? 9 : 5;
        pixels.at(x, 2) = pixels.at(x, 3) = 7;
    }
    const PaletteDistances d = distances();
    std::vector<PairCostMatrix> matrices(2 * SPRITE_CELL_COLUMNS);
    // One matrix for each half cell, four pixels by two lines, right of sprite 0, row pair after
    // row pair. k starts at 0, so the context below names 0 as its first row pair.
    for (std::size_t k = 0; k < matrices.size(); ++k) matrices[k] = split_cell_pair_matrix(pixels.data, 320, d, k);
    const SpriteCellLayers layers = sprite_cell_layers(0, {});
    const SplitCellContext context{matrices, 0, layers, pixels.data, d};
    const CellRow first = split_row_cells(context, 0), second = split_row_cells(context, 1);
    // A CellRow holds the 40 1-colours and then the 40 0-colours, so column 39 has its two at 39
    // and 79.
    EXPECT_EQ(first[39], 5);
    EXPECT_EQ(first[79], 9);
    EXPECT_EQ(second[39], 0);
    EXPECT_EQ(second[79], 7);
    // Under sprite 0 every entry is 0, and the cell (0, 0).
    EXPECT_EQ(split_cell_cost_matrix(context, 0, 1), CellCostMatrix{});
    EXPECT_EQ(first[2], 0);
    EXPECT_EQ(first[42], 0);
    EXPECT_THROW(split_cell_cost_matrix(context, 2, 5), Panic) << "a row pair whose cells weren't measured";
    EXPECT_THROW(split_row_cells(context, 99), Panic);
}

TEST(FlisprSplitSteps, ACellsSpritePixelsStandInForItsZeroColourWhereTheyMay) {
    const PaletteDistances d = distances();
    // Eight pixels of one colour, each costing the nearer of two distances, added one by one.
    const auto eight = [](float a, float b) {
        // Added in a loop, not multiplied by 8, so that rounding matches the sums it is compared
        // with exactly.
        float sum = 0;
        for (int i = 0; i < 8; ++i) sum += std::min(a, b);
        return sum;
    };
    IndexImage pixels(320, FLISPR_LINES, 0);
    // Row pairs 14 and 15, column 38's left sprite pixel (cell 70) in 9, the band colour.
    for (std::size_t y = 28; y < 32; ++y)
        for (std::size_t x = 304; x < 308; ++x) pixels.at(x, y) = 9;
    std::vector<PairCostMatrix> matrices(2 * SPRITE_CELL_COLUMNS);
    // The matrices start at row pair 14, the number the context is given, so cell 70 of that row
    // pair is matrices[70].
    for (std::size_t k = 0; k < matrices.size(); ++k)
        matrices[k] = split_cell_pair_matrix(pixels.data, 320, d, 14 * SPRITE_CELL_COLUMNS + k);
    FlisprBandColors bands{};
    bands.fill(9);
    for (const std::uint16_t shared : {std::uint16_t{0x0201}, std::uint16_t{0x0209}}) {
        const SpriteCellLayers layers = sprite_cell_layers(shared, bands);
        const SplitCellContext context{matrices, 14, layers, pixels.data, d};
        // At row pair 14 column 38 is under sprite 6 just before its band changes, where the band
        // colour may not be used; at row pair 15 it may.
        const CellCostMatrix usable = split_cell_cost_matrix(context, 15, 38), not_usable = split_cell_cost_matrix(context, 14, 38);
        // Entry 16 * 0 + 5 is 1-colour 0 with 0-colour 5. The cell's right half is all 0 and costs
        // nothing, so the entry is the cost of the left half's eight pixels of 9.
        EXPECT_EQ(usable[16 * 0 + 5], 0.0f) << "the band colour behind 1-colour 0";
        if (shared == 0x0201)
            EXPECT_EQ(not_usable[16 * 0 + 5], std::min({eight(d[9][0], d[9][5]), eight(d[9][0], d[9][1]), eight(d[9][0], d[9][2])}))
                << "the cheapest of the 0-colour and the shared colours behind it";
        else
            EXPECT_EQ(not_usable[16 * 0 + 5], 0.0f) << "$D025 can still show it";
    }
    // The pair matrix: each pixel's distance to the nearer colour of the pair.
    EXPECT_EQ(matrices[70][16 * 0 + 9], 0.0f);
    EXPECT_EQ(matrices[70][16 * 1 + 2], eight(d[9][1], d[9][2]));
    EXPECT_EQ(matrices[70][16 * 2 + 1], matrices[70][16 * 1 + 2]);
}

TEST(FlisprSplitSteps, SpriteZeroTies) {
    const PaletteDistances d = distances();
    FlisprBandColors bands{};
    bands.fill(1);
    const std::uint16_t shared = 0x0700;  // $D025 0 (black), band colour 1 (white), $D026 7 (yellow)
    // Hires: sprite 0 pixel p covers x 2p and 2p + 1 of the row pair's two lines.
    IndexImage pixels(320, FLISPR_LINES, 0);
    const auto fill = [&](std::size_t p, std::array<std::uint8_t, 4> c) {
        pixels.at(2 * p, 0) = c[0], pixels.at(2 * p + 1, 0) = c[1], pixels.at(2 * p, 1) = c[2], pixels.at(2 * p + 1, 1) = c[3];
    };
    fill(0, {0, 1, 1, 0});  // as far from $D025 as from the band colour: $D025
    fill(1, {1, 7, 7, 1});  // as far from the band colour as from $D026: the band colour
    fill(2, {7, 7, 7, 7});
    fill(3, {1, 1, 1, 1});
    fill(4, {0, 7, 7, 0});  // as far from $D025 as from $D026: $D025
    // Each colour is judged by the sum of its distances to the pixels that a sprite 0 pixel
    // covers. Pixel 0 has two of 0 and two of 1, so $D025 and the band colour both come to twice
    // the distance between 0 and 1, and the lower sprite value wins.
    const Sprite0Pixels s = split_sprite0_pixels(pixels.data, d, 320, shared, bands, 2);
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> want{{1, 0}, {2, 1}, {3, 7}, {2, 1}, {1, 0}, {1, 0}};
    for (std::size_t p = 0; p < want.size(); ++p) {
        EXPECT_EQ(s.values[p], want[p].first) << p;
        EXPECT_EQ(s.colors[p], want[p].second) << p;
    }
    EXPECT_EQ(std::ranges::count(s.values, 0), 0) << "sprite 0 is never transparent";
    // Multicolour: one wide pixel a sprite 0 pixel; the band over each row pair, band 1 from row pair 20.
    bands.fill(0);
    bands[1] = 4;
    // Band 1 has the picture's colour 4 and the other sprite colours are 0. So row pairs 20 to 40
    // take value 2, while at 19 and 41 the three colours tie, all being 0, and give value 1.
    const Sprite0Pixels mc = split_sprite0_pixels(IndexImage(160, 200, 4).data, d, 160, 0, bands, 1);
    EXPECT_EQ(mc.values[19 * 12], 1);
    EXPECT_EQ(mc.values[20 * 12], 2);
    EXPECT_EQ(mc.values[40 * 12 + 11], 2);
    EXPECT_EQ(mc.values[41 * 12], 1);
    bands[1] = 16;
    EXPECT_THROW(split_sprite0_pixels(IndexImage(160, 200, 4).data, d, 160, 0, bands, 1), Panic);
}

TEST(FlisprSplitSteps, BandSpritesFromTheRowPairsTheyCover) {
    std::vector<std::uint8_t> sprite0(SPRITE0_PIXELS), cells(SPRITE_CELLS);
    // Values 1 to 3, never 0, so a row of zeros in one of sprite 0's bands can only be one that no
    // row pair fills.
    for (std::size_t i = 0; i < sprite0.size(); ++i) sprite0[i] = static_cast<std::uint8_t>(1 + i / 12 % 3);
    for (std::size_t k = 0; k < cells.size(); ++k) cells[k] = static_cast<std::uint8_t>(k * 7 % 4);
    const BandSprites b = assemble_band_sprites(sprite0, cells);
    const auto row = [&](std::size_t band, std::size_t r) { return std::span(b[band]).subspan(12 * r, 12); };
    const auto all_zero = [](std::span<const std::uint8_t> s) { return std::ranges::all_of(s, [](std::uint8_t v) { return v == 0; }); };
    EXPECT_TRUE(all_zero(row(0, 0))) << "band 0 of sprite 0 starts on line -2";
    EXPECT_TRUE(std::ranges::equal(row(0, 1), std::span(sprite0).subspan(0, 12)));
    EXPECT_TRUE(all_zero(row(4, 20))) << "lines 206-207";
    // Band 4 starts at row pair 83 (20 + 3 * 21), so its row 16 is row pair 99, the last of the
    // picture.
    EXPECT_TRUE(std::ranges::equal(row(4, 16), std::span(sprite0).subspan(12 * 99, 12)));
    // Band 35 is sprite 6's last. Its first row is row pair 99, where sprite 6's values start at
    // 60 of the 72, and its other 20 rows fall below the picture.
    EXPECT_TRUE(std::ranges::equal(row(35, 0), std::span(cells).subspan(99 * 72 + 60, 12)));
    for (std::size_t r = 1; r < BAND_SPRITE_ROWS; ++r) EXPECT_TRUE(all_zero(row(35, r))) << r;
    // Band 8 is sprite 1's band 3, from line 126: row pair 63 on.
    EXPECT_TRUE(std::ranges::equal(row(8, 0), std::span(cells).subspan(63 * 72, 12)));
    EXPECT_TRUE(std::ranges::equal(row(8, 20), std::span(cells).subspan(83 * 72, 12)));
    EXPECT_THROW(assemble_band_sprites(std::span(sprite0).first(100), cells), Panic);
}

TEST(FlisprSplitSteps, BackgroundTablesOfSquaredDistances) {
    const PaletteDistances d = distances();
    // One table serves one background. For each colour RAM value, pixel colour and pair it holds
    // the least squared distance from the pixel's colour to the background, the colour RAM or
    // either colour of the pair, the four things a multicolour pixel can show.
    const std::vector<float> t = background_pair_table(d, 6);
    ASSERT_EQ(t.size(), 16u * 16 * 136);
    const auto q = [&](std::size_t a, std::size_t b) { return d[a][b] * d[a][b]; };
    const auto at = [&](std::size_t ram, std::size_t p, std::uint8_t i, std::uint8_t j) {
        return t[(16 * ram + p) * 136 + ColorPairTable::index(i, j)];
    };
    EXPECT_EQ(at(3, 6, 1, 2), 0.0f) << "the background";
    EXPECT_EQ(at(3, 3, 1, 2), 0.0f) << "the colour RAM";
    EXPECT_EQ(at(3, 2, 1, 2), 0.0f);
    EXPECT_EQ(at(0, 14, 1, 2), std::min({q(14, 6), q(14, 0), q(14, 1), q(14, 2)}));
    EXPECT_EQ(at(9, 15, 12, 12), std::min({q(15, 6), q(15, 9), q(15, 12)}));

    FlisprLineBackgrounds backgrounds{};
    backgrounds[1] = 6;
    std::vector<std::uint8_t> pixels(32'000, 14);
    pixels[160 + 5] = 0x1E;  // only the low four bits count
    SplitPixelCosts costs{{}, backgrounds, pixels};
    costs.tables[6] = t;
    std::vector<float> totals(136, 1.0f);
    add_pixel_pair_costs(costs, 160 + 5, 0, totals);
    EXPECT_EQ(totals[ColorPairTable::index(1, 2)], 1.0f + at(0, 14, 1, 2));
    // A shorter span gets the first pairs only: three entries are (0, 0), (0, 1) and (0, 2), so
    // few[2] is the pair of 0 and 2. A span longer than the 136 pairs is refused.
    std::vector<float> few(3, 0.0f);
    add_pixel_pair_costs(costs, 161, 4, few);
    EXPECT_EQ(few[2], at(4, 14, 0, 2));
    EXPECT_THROW(add_pixel_pair_costs(costs, 5, 0, totals), Panic) << "no table for line 0's background";
    EXPECT_THROW(add_pixel_pair_costs(costs, 32'000, 0, totals), Panic) << "line 200";
    std::vector<float> many(137, 0.0f);
    EXPECT_THROW(add_pixel_pair_costs(costs, 161, 0, many), Panic);
}

TEST(FlisprSplit, TheFliLayerAlone) {
    FlisprLayers l;
    l.kind = FlisprKind::multicolor;
    l.bitmap_bits.assign(32'000, 0);
    // The first four pixels take the values 0 to 3, which read the background, the cell's low
    // byte, its high byte and the colour RAM in turn.
    for (std::uint8_t x = 0; x < 4; ++x) l.bitmap_bits[x] = x;
    l.cell_colors[0] = 0x0905;
    const IndexImage without = render_flispr_bitmap(l, std::nullopt);
    EXPECT_EQ(std::vector<std::uint8_t>(without.data.begin(), without.data.begin() + 4), (std::vector<std::uint8_t>{0, 5, 9, 0}))
        << "no line backgrounds nor colour RAM: 0";
    l.color_ram.emplace();
    (*l.color_ram)[0] = 12;
    FlisprLineBackgrounds backgrounds{};
    backgrounds.fill(3);
    const IndexImage with = render_flispr_bitmap(l, backgrounds);
    EXPECT_EQ(std::vector<std::uint8_t>(with.data.begin(), with.data.begin() + 4), (std::vector<std::uint8_t>{3, 5, 9, 12}));
    // The same cell, 0x0905, is now read as hires: a set bit shows the low byte, 5, and a clear
    // one the high byte, 9. The colour RAM set above stays and changes nothing.
    l.kind = FlisprKind::hires;
    l.bitmap_bits.assign(64'000, 0);
    l.bitmap_bits[1] = 1;
    // Pixel (7, 199) is a clear bit on the last line, so it shows this cell's high byte, 0x0A =
    // 10: row pair 99's cells are read from their own place.
    l.cell_colors[99 * 40] = 0x0A0B;
    const IndexImage hires = render_flispr_bitmap(l, std::nullopt);
    EXPECT_EQ(hires.at(0, 0), 9);
    EXPECT_EQ(hires.at(1, 0), 5);
    EXPECT_EQ(hires.at(7, 199), 10);
}

TEST(FlisprSplit, BrokenInputsAreProgrammingErrors) {
    FlisprColors colors;
    const std::vector<std::uint8_t> hires(64'000), mc(32'000);
    // One input is broken at a time. A shared value of 0x1000 would make $D026 16, and 16 in a
    // band or a line background is no colour either.
    EXPECT_THROW(split_flispr_layers(mc, FlisprKind::hires, 0, colors.bands, std::nullopt, colodore(), 0, 200), Panic);
    EXPECT_THROW(split_flispr_layers(hires, FlisprKind::multicolor, 0, colors.bands, std::nullopt, colodore(), 0, 200), Panic);
    EXPECT_THROW(split_flispr_layers(hires, FlisprKind::hires, 0x1000, colors.bands, std::nullopt, colodore(), 0, 200), Panic);
    colors.bands[20] = 16;
    EXPECT_THROW(split_flispr_layers(hires, FlisprKind::hires, 0, colors.bands, std::nullopt, colodore(), 0, 200), Panic);
    colors.bands[20] = 0;
    FlisprLineBackgrounds backgrounds{};
    backgrounds[199] = 16;
    EXPECT_THROW(split_flispr_layers(mc, FlisprKind::multicolor, 0, colors.bands, backgrounds, colodore(), 0, 200), Panic);
    // Pixels count with their low four bits.
    const FlisprLayers high = split_flispr_layers(std::vector<std::uint8_t>(32'000, 0x30), FlisprKind::multicolor, 0,
                                                  colors.bands, std::nullopt, colodore(), 0, 200);
    // 0x30 has low bits 0, the colour of the background and of the sprites here, so nothing is
    // left unshown.
    EXPECT_EQ(std::ranges::count(high.unshown, 1), 0);
}

TEST(FlisprPicture, SplitsAllLinesWithItsOwnColours) {
    const testing::MadeLayers made = testing::random_layers(FlisprKind::multicolor, 9);
    FlisprPicture picture;
    picture.kind = FlisprKind::multicolor;
    picture.palette = colodore();
    picture.owns = made.colors.bands;
    picture.shared = made.colors.shared;
    picture.bgs = made.colors.line_backgrounds;
    picture.image = testing::shown_by(made.layers, made.colors);
    // The picture carries the colours that split takes separately, and all 200 lines are split, so
    // both ways must give equal layers.
    const FlisprLayers l = split_flispr_picture(picture, picture.image);
    EXPECT_EQ(l, split(picture.image, picture.kind, made.colors));
    EXPECT_EQ(l.shown, picture.image);
    // 320 x 100 has 32000 pixels, as many as 160 x 200, so a check of the pixel count alone would
    // not refuse this image.
    EXPECT_THROW(split_flispr_picture(picture, IndexImage(320, 100)), Panic);
}

}  // namespace
}  // namespace kelvorin::core
