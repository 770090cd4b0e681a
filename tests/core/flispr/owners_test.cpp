/*
 * Pins down where the sprites lie over the FLI layer and which of them, if any, shows a given
 * screen pixel. The first two tests check the shared lookup tables by row pair and sprite pixel:
 * the colour band a cell belongs to, and whether the cell counts as usable. The others start from
 * blank layers, set bitmap bits and sprite values, run map_flispr_pixel_owners and compare its
 * codes with screen positions worked out by hand. A code is a band number, a shared colour's slot
 * or FLI_OWNER. Those positions rest on bands of 42 lines with a staggered start per sprite, and
 * on sprite pixels two lines high.
 */
#include "core/flispr/owners.hpp"

#include "core/flispr/pixel_tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace kelvorin::core {
namespace {

// The bitmap holds one value per pixel, so its size follows the kind: 320 or 160 across by 200
// lines. It starts at 0 because in hires a 1 bit would hide sprites 1-6 behind it.
FlisprLayers blank_layers(FlisprKind kind) {
    FlisprLayers l;
    l.kind = kind;
    l.bitmap_bits.assign(flispr_width(kind) * FLISPR_LINES, 0);
    return l;
}

// `row` counts sprite rows from the band's own start, not from the top of the screen, and `p` is
// one of the 12 multicolour pixels across.
void set_sprite_pixel(FlisprLayers& l, std::size_t band, std::size_t row, std::size_t p, std::uint8_t value) {
    l.band_sprites[band][row * SPRITE_PIXELS_ACROSS + p] = value;
}

// `at` catches an index past the end, but an x beyond the kind's width would land on the next
// line, so callers keep x within it.
std::uint8_t owner_at(const std::vector<std::uint8_t>& owners, FlisprKind kind, std::size_t x, std::size_t y) {
    return owners.at(y * flispr_width(kind) + x);
}

TEST(SpritePixelTables, BandsOfCellsAndRowPairs) {
    const SpritePixelTables& t = sprite_pixel_tables();
    const auto cell = sprite_cell;
    EXPECT_EQ(t.band_of_cell[cell(99, 6, 0)], 35);
    EXPECT_EQ(t.band_of_cell[cell(99, 6, 11)], 35);
    EXPECT_EQ(t.band_of_cell[cell(99, 5, 3)], 29);
    EXPECT_EQ(t.band_of_cell[cell(0, 1, 0)], 5);
    EXPECT_EQ(t.band_of_cell[cell(20, 1, 0)], 5) << "lines 40-41: sprite 1's band 0 still";
    EXPECT_EQ(t.band_of_cell[cell(21, 1, 0)], 6);
    // Sprite 0 has a table of its own, by row pair alone. It starts at line -2, so row pair 19
    // gives (38 + 2) / 42 = 0 and row pair 20 gives 42 / 42 = 1.
    for (const auto& [r, band] : std::vector<std::pair<std::size_t, int>>{{0, 0}, {19, 0}, {20, 1}, {40, 1}, {41, 2}, {83, 4}, {99, 4}})
        EXPECT_EQ(t.sprite0_band[r], band) << "row pair " << r;
    // Every cell's band is the one the staggered starts give: 5 s + floor((2r - F(s)) / 42).
    const std::array<int, 7> start{-2, 0, -4, -6, -8, -10, -12};
    // The integer division equals the floor here because no start is above 0, which keeps 2r -
    // start from going negative.
    for (std::size_t k = 0; k < SPRITE_CELLS; ++k) {
        const int r = static_cast<int>(k / SPRITE_CELL_COLUMNS), s = 1 + static_cast<int>(k % SPRITE_CELL_COLUMNS / 12);
        ASSERT_EQ(t.band_of_cell[k], 5 * s + (2 * r - start[static_cast<std::size_t>(s)]) / 42) << "cell " << k;
    }
}

TEST(SpritePixelTables, SpriteSixsLastTwoPixelsBeforeItsBandChanges) {
    const SpritePixelTables& t = sprite_pixel_tables();
    const auto usable = [&](std::size_t r, std::size_t p) { return t.usable[r * SPRITE_CELL_COLUMNS + 60 + p]; };
    EXPECT_EQ(usable(14, 10), 0);
    EXPECT_EQ(usable(14, 11), 0);
    EXPECT_EQ(usable(15, 10), 1);
    EXPECT_EQ(usable(13, 10), 1);
    std::set<std::size_t> unusable;
    for (std::size_t k = 0; k < SPRITE_CELLS; ++k)
        if (t.usable[k] == 0) unusable.insert(k);
    // The last rows repeat every 21 row pairs, 14 to 98, and pixels 10 and 11 of sprite 6 are
    // columns 60 + 10 and 60 + 11. Comparing whole sets also catches a cell marked unusable by
    // mistake.
    std::set<std::size_t> want;
    for (const std::size_t r : {14, 35, 56, 77, 98})
        for (const std::size_t c : {70, 71}) want.insert(r * SPRITE_CELL_COLUMNS + c);
    EXPECT_EQ(unusable, want) << "pixel 9 and every other sprite's pixels always usable";
}

TEST(FlisprOwners, SpriteZeroFromItsFirstBandsSecondRow) {
    FlisprLayers l = blank_layers(FlisprKind::hires);
    set_sprite_pixel(l, 0, 0, 4, 3);  // lines -2 and -1: never shown
    set_sprite_pixel(l, 0, 1, 4, 1);
    set_sprite_pixel(l, 0, 2, 4, 2);
    const std::vector<std::uint8_t> owners = map_flispr_pixel_owners(l);
    for (const std::size_t x : {8, 9}) {
        EXPECT_EQ(owner_at(owners, l.kind, x, 0), SLOT_D025);
        EXPECT_EQ(owner_at(owners, l.kind, x, 1), SLOT_D025);
        EXPECT_EQ(owner_at(owners, l.kind, x, 2), 0) << "row 2, band 0's own colour";
    }
    EXPECT_EQ(owner_at(owners, l.kind, 7, 0), FLI_OWNER);
    EXPECT_EQ(owner_at(owners, l.kind, 10, 0), FLI_OWNER);
    EXPECT_EQ(std::ranges::count_if(owners, [](std::uint8_t o) { return o != FLI_OWNER; }), 2 * 2 + 2 * 2);
}

// Sprite 3 begins at x 24 + 2 * 48 = 120 and its double-width pixels are four hires pixels wide,
// so pixel 0 covers x 120-123.
TEST(FlisprOwners, TheCodesOfEachValue) {
    // Band 17 is sprite 3's band 2, from line 78: its row 5 covers lines 88-89.
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> cases{{0, FLI_OWNER}, {1, SLOT_D025}, {2, 17}, {3, SLOT_D026}};
    for (const auto& [value, owner] : cases) {
        FlisprLayers l = blank_layers(FlisprKind::hires);
        set_sprite_pixel(l, 17, 5, 0, value);
        const std::vector<std::uint8_t> owners = map_flispr_pixel_owners(l);
        for (const std::size_t y : {88, 89})
            for (std::size_t x = 120; x < 124; ++x) EXPECT_EQ(owner_at(owners, l.kind, x, y), owner) << int(value);
        EXPECT_EQ(owner_at(owners, l.kind, 124, 88), FLI_OWNER);
        EXPECT_EQ(owner_at(owners, l.kind, 120, 90), FLI_OWNER);
    }
}

// Band 35 starts at line -12 + 5 * 42 = 198, so just the first of its rows reaches the screen
// although the whole sprite is filled.
TEST(FlisprOwners, TheLastBandOnlyOnTheLastTwoLines) {
    FlisprLayers l = blank_layers(FlisprKind::hires);
    l.band_sprites[35].fill(2);
    const std::vector<std::uint8_t> owners = map_flispr_pixel_owners(l);
    for (std::size_t y = 0; y < FLISPR_LINES; ++y)
        for (std::size_t x = 0; x < 320; ++x)
            ASSERT_EQ(owner_at(owners, l.kind, x, y), y >= 198 && x >= 264 && x < 312 ? 35 : FLI_OWNER) << x << ", " << y;
}

TEST(FlisprOwners, HiresSpritesBehindTheOneBitsAndNothingRightOfThem) {
    FlisprLayers l = blank_layers(FlisprKind::hires);
    for (BandSprite& s : l.band_sprites) s.fill(3);
    // Since 320 isn't a multiple of 3, the 1 bits shift from line to line and meet the sprite
    // pixels at different offsets.
    for (std::size_t i = 0; i < l.bitmap_bits.size(); i += 3) l.bitmap_bits[i] = 1;
    const std::vector<std::uint8_t> owners = map_flispr_pixel_owners(l);
    for (std::size_t y = 0; y < FLISPR_LINES; ++y)
        for (std::size_t x = 0; x < 320; ++x) {
            const std::size_t i = y * 320 + x;
            // Sprite 0 in front of the FLI bug, sprites 1-6 behind the 1 bits, nothing at x 312-319.
            const std::uint8_t want = x < 24 ? SLOT_D026 : x >= 312 || l.bitmap_bits[i] == 1 ? FLI_OWNER : SLOT_D026;
            ASSERT_EQ(owners[i], want) << x << ", " << y;
        }
}

// The bitmap is filled with 3 to show that no bit value hides a sprite in multicolour. Sprite 2
// begins at column 12 + 24 = 36, so its pixel 5 covers columns 46 and 47, while a pixel of sprite
// 0 stays one column wide.
TEST(FlisprOwners, MulticolourSpritesInFrontTwoWidePixelsEach) {
    FlisprLayers l = blank_layers(FlisprKind::multicolor);
    std::ranges::fill(l.bitmap_bits, 3);
    // Band 10 is sprite 2's band 0, from line -4: its row 3 covers lines 2-3.
    set_sprite_pixel(l, 10, 3, 5, 2);
    set_sprite_pixel(l, 0, 1, 11, 1);
    const std::vector<std::uint8_t> owners = map_flispr_pixel_owners(l);
    ASSERT_EQ(owners.size(), 32'000u);
    // Collected line by line, then by column, so `want` has to list its positions in that order.
    std::vector<std::pair<std::size_t, std::size_t>> owned;
    for (std::size_t y = 0; y < FLISPR_LINES; ++y)
        for (std::size_t x = 0; x < 160; ++x)
            if (owner_at(owners, l.kind, x, y) != FLI_OWNER) owned.emplace_back(x, y);
    const std::vector<std::pair<std::size_t, std::size_t>> want{{11, 0}, {11, 1}, {46, 2}, {47, 2}, {46, 3}, {47, 3}};
    EXPECT_EQ(owned, want);
    EXPECT_EQ(owner_at(owners, l.kind, 46, 2), 10);
    EXPECT_EQ(owner_at(owners, l.kind, 11, 0), SLOT_D025);
}

}  // namespace
}  // namespace kelvorin::core
