/*
 * Checks how a placed sprite gets its own colour: gains are summed over the sprite's box, and the
 * allowed colour with the greatest sum wins, unless a pin fixes the colour. It also checks the
 * raised gains of multicolour sprites and the list of colours a sprite can show.
 * choose_sprite_colors writes its choice into the sprites it is given, so the tests build new ones
 * for each call and read own afterwards.
 */
#include "core/koalaspr/sprite_colors.hpp"

#include "tests/core/koalaspr/gain_maps.hpp"
#include "tests/core/koalaspr/solver_fixtures.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

using testing::flat_gains;
using testing::set_block;

constexpr std::size_t W = 64, H = 32;

TEST(MulticolorSpriteGains, EachColourAtLeastTheBetterSharedOne) {
    std::vector<float> hires(32, 0.0f);
    for (std::size_t k = 0; k < 16; ++k) hires[k] = static_cast<float>(k);  // pixel 0: colour k gains k
    hires[16 + 2] = 7.0f;                                                   // pixel 1: only 2 and 9 gain
    hires[16 + 9] = 1.5f;
    // The shared colours 2 and 5 gain 5 at best on pixel 0, so colours 0 to 4 rise to 5 there. On
    // pixel 1 colour 2 gains 7, which lifts even colour 9 from 1.5.
    const std::vector<float> mc = multicolor_sprite_gains(hires, {2, 5});
    for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(mc[k], std::max(static_cast<float>(k), 5.0f)) << k;
    for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(mc[16 + k], 7.0f) << k;
}

// The own colour starts as 0, which no case below expects, so a sprite left unchanged would fail.
std::vector<PlacedSprite> one(bool multicolor, std::optional<std::size_t> pin = std::nullopt, std::uint8_t own = 0) {
    return {PlacedSprite{pin, 8, 4, multicolor, own}};
}

TEST(ChooseSpriteColors, TheColourThatGainsMostOverTheBox) {
    SpriteGainMaps gains = flat_gains(W, H);
    // Columns count in steps of two canvas pixels: a sprite at x 8, 24 wide, covers 12 columns
    // from column 4.
    set_block(gains, W, 4, 4, 12, 21, 3, 2.0f);  // the whole box wants 3: 12 x 21 x 2 = 504
    set_block(gains, W, 4, 4, 6, 21, 11, 5.0f);  // half of it wants 11 more: 6 x 21 x 5 = 630
    // 4 x 4 x 50 = 800 would beat the 630 of colour 11 if the sum reached past the box.
    set_block(gains, W, 0, 0, 4, 4, 12, 50.0f);  // outside the box: never counted
    const std::vector<Pin> no_pins;
    struct Case {
        const char* name;
        bool multicolor;
        ColorMask allowed;
        SharedColors shared;
        std::uint8_t own;
    };
    // A mask of 0 allows every colour. Where only 4 and 11 are allowed and both are shared, the
    // lowest wins even though 11 gains more; 6 and 9 tie because neither has a block.
    const Case cases[]{
        {"hires: the greatest sum", false, 0, {1, 2}, 11},
        {"hires: a colour not allowed never", false, 0xFFFF & ~(1u << 11), {1, 2}, 3},
        {"hires may take a shared colour", false, 0, {11, 4}, 11},
        {"multicolour: never a shared colour while another is allowed", true, 0, {11, 4}, 3},
        {"multicolour: the one colour left, gaining nothing", true, (1u << 11) | (1u << 4) | (1u << 8), {11, 4}, 8},
        {"every allowed colour shared: the lowest allowed", true, (1u << 11) | (1u << 4), {11, 4}, 4},
        {"equal sums: the lower colour", false, (1u << 6) | (1u << 9), {1, 2}, 6},
    };
    for (const Case& c : cases) {
        std::vector<PlacedSprite> sprites = one(c.multicolor);
        choose_sprite_colors(no_pins, sprites, gains, c.allowed, c.shared, W / 2);
        EXPECT_EQ(sprites[0].own, c.own) << c.name;
    }
    // 11 cut to 6 x 21 x 2 = 252: 3 wins again.
    set_block(gains, W, 4, 4, 6, 21, 11, 2.0f);
    std::vector<PlacedSprite> sprites = one(false);
    choose_sprite_colors(no_pins, sprites, gains, 0, {1, 2}, W / 2);
    EXPECT_EQ(sprites[0].own, 3);
}

TEST(ChooseSpriteColors, APinsOwnColourStays) {
    SpriteGainMaps gains = flat_gains(W, H);
    set_block(gains, W, 4, 4, 12, 21, 3, 2.0f);
    // A sprite's pin is an index into this list: pin 0 fixes colour 14, pin 1 leaves the choice
    // open.
    const std::vector<Pin> pins{testing::pin_at(8, 4, PinKind::automatic, 14), testing::pin_at(8, 4)};
    for (const bool multicolor : {false, true}) {
        // Both sprites start with 14, so only the pin can make the difference: the 14 already in a
        // sprite doesn't protect it.
        std::vector<PlacedSprite> fixed = one(multicolor, 0, 14), free = one(multicolor, 1, 14);
        choose_sprite_colors(pins, fixed, gains, 0, {1, 2}, W / 2);
        choose_sprite_colors(pins, free, gains, 0, {1, 2}, W / 2);
        EXPECT_EQ(fixed[0].own, 14);
        EXPECT_EQ(free[0].own, 3);  // a pin without its own colour gets the best one
    }
}

TEST(SpriteColorsOf, OwnAloneOrBothSharedToo) {
    EXPECT_EQ(sprite_colors_of(PlacedSprite{std::nullopt, 0, 0, false, 9}, {1, 2}), (std::vector<std::uint8_t>{9}));
    // The order counts in this comparison: the shared colours come first, then the sprite's own.
    EXPECT_EQ(sprite_colors_of(PlacedSprite{std::nullopt, 0, 0, true, 9}, {1, 2}), (std::vector<std::uint8_t>{1, 2, 9}));
}

}  // namespace
}  // namespace kelvorin::core
