/*
 * Checks dither_hand_shaded on small pictures whose right answer can be worked out by hand. The
 * colours come from known mixes of two palette colours, the masks often narrow the choice to that
 * pair, and the helper hand() fills in the settings. The tests then compare exact patterns:
 * checkerboards, flat areas, seams and quarter mixes, including how small regions are cleaned up.
 */
#include "core/dither/hand.hpp"

#include "core/dither/pair_mix.hpp"

#include "tests/core/dither/colodore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace kelvorin::core {
namespace {

// Runs the dither with the shared palette and never passes edge marks. pw and ph are the shape of
// a pixel; x0 and y0 shift the origin of the pattern, as for a picture cut out of a larger one.
std::vector<std::uint8_t> hand(const RgbImage& picture, DitherMethod method, float strength, float spread,
                               OptionalMasks masks = std::nullopt, std::size_t pw = 1, std::size_t ph = 1,
                               std::int64_t x0 = 0, std::int64_t y0 = 0) {
    Dither dither;
    dither.method = method;
    dither.strength = strength;
    dither.spread = spread;
    return dither_hand_shaded(picture, colodore_lab(), masks, std::nullopt, dither, pw, ph, x0, y0);
}

// The sRGB colour of a linear-light mix of two palette colours.
Rgb mix_of(std::uint8_t a, std::uint8_t b, std::size_t level, std::size_t levels) {
    // level counts the share of b, so level 1 of 4 is three parts a and one part b. Callers pass a
    // < b, the order in which the pair table lists its pairs. A new table is built on each call,
    // which is fine for a few colours but not per pixel.
    return lab_to_rgb(build_pair_mix_table(colodore_lab(), levels, 0).mix(ColorPairTable::index(a, b), level));
}

// Moves in L* and not in linear light: share 0 has the lightness of colour 11, share 1 that of 12,
// and below 0.5 colour 11 is the nearer.
Rgb grey_between(float share) {
    const float l11 = colodore_lab()[11].l, l12 = colodore_lab()[12].l;
    return lab_to_rgb({l11 + share * (l12 - l11), 0, 0});
}

const ColorMask BLACK_WHITE = 1 << 0 | 1 << 1;

// The pattern must follow x0 + x + y0 + y, so that pieces dithered apart join without a break.
// Spread is 0, so black and white are not charged for lying far apart.
TEST(DitherHandShaded, HalfMixIsACheckerboardInPhaseWithTheOrigin) {
    const RgbImage picture(8, 8, mix_of(0, 1, 1, 2));
    const std::vector<ColorMask> masks(64, BLACK_WHITE);
    // hand4 too: black and white are too far apart for a quarter mix.
    for (DitherMethod method : {DitherMethod::hand2, DitherMethod::hand4})
        for (std::int64_t x0 : {0, 1, -3}) {
            const auto out = hand(picture, method, 1, 0, masks, 1, 1, x0, 2);
            for (std::size_t y = 0; y < 8; ++y)
                for (std::size_t x = 0; x < 8; ++x) {
                    // C++ keeps the sign of the dividend in a remainder, hence the second step.
                    // With x0 = -3 and x + y = 0 the sum is -1, its remainder -1, and adding 2 and
                    // reducing again gives 1, so the pixel is white.
                    const bool odd = ((static_cast<std::int64_t>(x + y) + x0 + 2) % 2 + 2) % 2 == 1;
                    EXPECT_EQ(out[y * 8 + x], odd ? 1 : 0) << method.name() << " " << x0;
                }
        }
}

// The half mix lies near L* 76, about 24 from white and 76 from black, so the flat choice is
// white.
TEST(DitherHandShaded, StrengthZeroIsFlat) {
    const RgbImage picture(8, 8, mix_of(0, 1, 1, 2));
    const std::vector<ColorMask> masks(64, BLACK_WHITE);
    for (std::uint8_t c : hand(picture, DitherMethod::hand2, 0, 0, masks)) EXPECT_EQ(c, 1);
}

// Noise at full strength must still respect a mask of one colour, and an empty mask gives 0. The
// lists hold 120 entries for the 12 x 10 pixels.
TEST(DitherHandShaded, OneColourOrNone) {
    std::mt19937 random(4);
    RgbImage picture(12, 10);
    for (auto& p : picture.data)
        p = {static_cast<float>(random() % 256), static_cast<float>(random() % 256), static_cast<float>(random() % 256)};
    for (DitherMethod method : {DitherMethod::hand2, DitherMethod::hand4}) {
        for (std::uint8_t c : hand(picture, method, 1, 0.15f, std::vector<ColorMask>(120, 1 << 9))) EXPECT_EQ(c, 9);
        for (std::uint8_t c : hand(picture, method, 1, 0.15f, std::vector<ColorMask>(120, 0))) EXPECT_EQ(c, 0);
    }
}

TEST(DitherHandShaded, SmallMixedRegionsGoFlat) {
    const std::vector<ColorMask> masks(64, BLACK_WHITE);
    // Puts a block of the half mix on white with its corner at (2, 2). The coordinates there add
    // up to an even number, so the checkerboard shows black exactly when the block stays mixed.
    const auto with_block = [&](std::size_t bw, std::size_t bh) {
        RgbImage picture(8, 8, Rgb{255, 255, 255});
        for (std::size_t y = 2; y < 2 + bh; ++y)
            for (std::size_t x = 2; x < 2 + bw; ++x) picture.at(x, y) = mix_of(0, 1, 1, 2);
        return picture;
    };
    // A mixed pixel would show black at (2, 2); flat, it is white.
    EXPECT_EQ(hand(with_block(1, 1), DitherMethod::hand2, 1, 0, masks)[2 * 8 + 2], 1);
    EXPECT_EQ(hand(with_block(2, 2), DitherMethod::hand2, 1, 0, masks)[2 * 8 + 2], 1);  // 4 pixels, 8 needed
    // 4 x 2 is exactly the 8 pixels needed, so the limit itself counts as large enough.
    EXPECT_EQ(hand(with_block(4, 2), DitherMethod::hand2, 1, 0, masks)[2 * 8 + 2], 0);
    EXPECT_EQ(hand(with_block(2, 2), DitherMethod::hand2, 1, 0, masks, 4, 4)[2 * 8 + 2], 0);  // any size on 4 x 4
    EXPECT_EQ(hand(with_block(1, 1), DitherMethod::hand2, 1, 0, masks, 4, 4)[2 * 8 + 2], 1);  // still isolated
}

// With strength 0 the picture is flat before the cleanup, so what is tested is only whether a row
// of three odd pixels survives it.
TEST(DitherHandShaded, TinyFlatSpecksTakeTheSurroundingColour) {
    const auto with_speck = [](const Rgb& speck) {
        RgbImage picture(8, 8, palette_rgb(BUILTIN_PALETTES[0].rgb, 12));
        for (std::size_t x = 3; x < 6; ++x) picture.at(x, 4) = speck;
        return picture;
    };
    // At share 0.45 the speck is nearest to 11, but 12 is hardly worse, so it joins its
    // surroundings and all 64 pixels become 12.
    const auto near_eleven = hand(with_speck(grey_between(0.45f)), DitherMethod::hand4, 0, 0.15f);
    EXPECT_EQ(std::ranges::count(near_eleven, 12), 64);
    const auto eleven = hand(with_speck(palette_rgb(BUILTIN_PALETTES[0].rgb, 11)), DitherMethod::hand4, 0, 0.15f);
    EXPECT_EQ(std::ranges::count(eleven, 11), 3);  // much worse in grey: it stays
}

TEST(DitherHandShaded, SmoothGradientsGetACheckeredSeam) {
    RgbImage ramp(16, 4);
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 0; x < 16; ++x) ramp.at(x, y) = grey_between(static_cast<float>(x) / 15.0f);
    // A strength of 0.1 keeps the areas flat, so the checkering can only come from the seam.
    // Column 7 has share 7/15, nearest to 11, and column 8 has 8/15, nearest to 12.
    const auto out = hand(ramp, DitherMethod::hand2, 0.1f, 0.15f);
    // Flat 11 up to column 7, flat 12 from column 8; the two columns where they meet are checkered.
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 0; x < 16; ++x) {
            // Odd sums take 12 in both columns: in row 0, column 7 shows 12 and column 8 shows 11,
            // so each side borrows the other's colour.
            const std::uint8_t expected = x < 7 ? 11 : x > 8 ? 12 : (x + y) % 2 == 1 ? 12 : 11;
            EXPECT_EQ(out[y * 16 + x], expected) << x << "," << y;
        }
    // The same two colours with a hard step at column 8. There is no gradient to smooth, so the
    // border must stay straight.
    RgbImage sharp(16, 4, palette_rgb(BUILTIN_PALETTES[0].rgb, 11));
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 8; x < 16; ++x) sharp.at(x, y) = palette_rgb(BUILTIN_PALETTES[0].rgb, 12);
    const auto sharp_out = hand(sharp, DitherMethod::hand2, 0.1f, 0.15f);
    for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(sharp_out[i], i % 16 < 8 ? 11 : 12);
}

TEST(DitherHandShaded, QuarterMixesFollowTheStrokeClass) {
    // A 25 % mix with lightness rising slowly down the picture: class 0, structures running across.
    const Rgb quarter = mix_of(11, 12, 1, 4);
    RgbImage picture(16, 16);
    for (std::size_t y = 0; y < 16; ++y)
        for (std::size_t x = 0; x < 16; ++x) {
            // The rise adds up to 0.3 of a channel step over 16 rows: enough to give the lightness
            // a direction, too little to move the colour off the quarter mix.
            const float up = 0.02f * static_cast<float>(y);
            picture.at(x, y) = {quarter.r + up, quarter.g + up, quarter.b + up};
        }
    const std::vector<ColorMask> masks(256, 1 << 11 | 1 << 12);
    const auto wide = hand(picture, DitherMethod::hand4, 2, 0, masks, 2, 1);
    const auto square = hand(picture, DitherMethod::hand4, 2, 0, masks, 1, 1);
    for (std::size_t y = 0; y < 16; ++y)
        for (std::size_t x = 0; x < 16; ++x) {
            // On 2 x 1 pixels single pixels of 12 run along diagonals, one in four.
            EXPECT_EQ(wide[y * 16 + x], (x + y) % 4 == 0 ? 12 : 11) << x << "," << y;
            // On square pixels they form dashes of two on even rows: columns 0 and 1 in row 0,
            // then 2 and 3 in row 2. Half the rows times half the columns is again a quarter.
            EXPECT_EQ(square[y * 16 + x], y % 2 == 0 && (x + y) % 4 < 2 ? 12 : 11) << x << "," << y;
        }
}

}  // namespace
}  // namespace kelvorin::core
