/*
 * Checks the choice of the nearest palette colour under a mask of allowed colours, for one colour
 * and for a whole picture, and the numbering of colour pairs. Bit n of a mask allows colour n. The
 * tests share one Lab palette, and picture pixels are palette colours themselves, so the expected
 * index is known without computing distances.
 */
#include "core/color/quantize.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvorin::core {
namespace {

const LabPalette& colodore_lab() {
    // Converted once, on the first call; being static, it outlives the reference handed out.
    static const LabPalette lab = palette_to_lab(BUILTIN_PALETTES[0].rgb);
    return lab;
}

TEST(NearestAllowedColor, MasksAndTies) {
    const Lab orange = rgb_to_lab({255, 128, 0});
    // A single allowed bit decides the result whatever the distance; an empty mask gives colour 0.
    EXPECT_EQ(nearest_allowed_color(orange, 1 << 6, colodore_lab()), 6);
    EXPECT_EQ(nearest_allowed_color(orange, 0, colodore_lab()), 0);
    LabPalette twins{};
    twins.fill(Lab{50, 0, 0});
    // Bits 11 and 9 are set and all colours are equal, so 9 wins.
    EXPECT_EQ(nearest_allowed_color({40, 0, 0}, 0b1010'0000'0000, twins), 9);  // equal distance: the lower
    // The last colour's bit, alone, beside colour 0 and tied with colour 14.
    EXPECT_EQ(nearest_allowed_color(orange, 1 << 15, colodore_lab()), 15);
    EXPECT_EQ(nearest_allowed_color(colodore_lab()[15], 1 << 15 | 1, colodore_lab()), 15);
    EXPECT_EQ(nearest_allowed_color({40, 0, 0}, 0b1100'0000'0000'0000, twins), 14);
    // A colour no distance is smaller to (NaN) gets colour 0, allowed or not.
    EXPECT_EQ(nearest_allowed_color({std::nanf(""), 0, 0}, 1 << 15 | 1 << 3, colodore_lab()), 0);
    // Holds because no two colours of this palette are equal; a duplicate would lose to its lower
    // index.
    for (std::uint8_t i = 0; i < 16; ++i) EXPECT_EQ(nearest_allowed_color(colodore_lab()[i], ALL_COLORS, colodore_lab()), i);
}

TEST(QuantizeNearest, PerPixelMasks) {
    RgbImage picture(4, 2);
    // The pixels hold colours 2 to 9, so none is white already when the mask below forces colour
    // 1.
    for (std::size_t i = 0; i < 8; ++i) picture.data[i] = palette_rgb(BUILTIN_PALETTES[0].rgb, i + 2);
    const auto free = quantize_nearest(picture, colodore_lab());
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(free[i], i + 2);
    const std::vector<ColorMask> only_white(8, 1 << 1);
    for (std::uint8_t c : quantize_nearest(picture, colodore_lab(), only_white)) EXPECT_EQ(c, 1);
    // Masks go one to a pixel: three for eight pixels must throw, not leave the rest unmasked.
    const std::vector<ColorMask> short_list(3, ALL_COLORS);
    EXPECT_THROW(quantize_nearest(picture, colodore_lab(), short_list), std::logic_error);
}

// Pairs are unordered and include a colour with itself. With (0,0) to (0,15) in slots 0 to 15,
// (1,1) is slot 16; 16 * 17 / 2 = 136 pairs put (15,15) at 135.
TEST(ColorPairTable, OrderAndIndex) {
    const auto& pairs = ColorPairTable::pairs();
    for (std::size_t n = 0; n < ColorPairTable::count; ++n) {
        const auto [a, b] = pairs[n];
        EXPECT_LE(a, b);
        EXPECT_EQ(ColorPairTable::index(a, b), n);
        EXPECT_EQ(ColorPairTable::index(b, a), n);
    }
    EXPECT_EQ(pairs[16], (ColorPair{1, 1}));
    EXPECT_EQ(pairs[135], (ColorPair{15, 15}));
}

}  // namespace
}  // namespace kelvorin::core
