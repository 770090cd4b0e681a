/*
 * Checks that flattening blends each pixel with the matte in proportion to its alpha, and that the
 * alpha image repeats that alpha in all three channels.
 */
#include "core/source_matte.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

TEST(FlattenOn, LaysEachPixelOnTheMatteByItsAlpha) {
    SourcePicture red;
    red.w = 3;
    red.h = 1;
    red.rgba = {255, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0, 51};
    red.has_alpha = true;
    const RgbImage flat = flatten_on(red, 0x00ff00);
    EXPECT_EQ(flat.data[0], (Rgb{0, 255, 0}));
    EXPECT_EQ(flat.data[1], (Rgb{255, 0, 0}));
    // Alpha 51 is 51/255 = 0.2: red is 255 × 0.2 = 51 and the green matte keeps 255 × 0.8 = 204.
    EXPECT_NEAR(flat.data[2].r, 51, 1e-4);
    EXPECT_NEAR(flat.data[2].g, 204, 1e-4);
    EXPECT_EQ(flat.data[2].b, 0);
    const RgbImage alpha = alpha_image(red);
    EXPECT_EQ(alpha.data[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(alpha.data[2], (Rgb{51, 51, 51}));
}

}  // namespace
}  // namespace kelvorin::core
