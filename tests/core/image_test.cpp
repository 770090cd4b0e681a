/*
 * Exercises the picture types on small inputs whose results can be worked out by hand: bounds
 * checks, scaling up and down, placing on a screen, unpacking nybbles and counting colours per
 * cell. Most tests start from a picture of repeating values 0 to 15 and compare single pixels with
 * the source pixel they should come from. Odd sizes, zero factors and partial blocks are included
 * because the rounding shows there.
 */
#include "core/image.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace kelvorin::core {
namespace {

// Values run on from row to row, so the start of a row depends on the width: at width 5, row 1
// starts with 5. At a width divisible by 16 all rows are alike and a mix-up of rows would go
// unnoticed.
IndexImage counting(std::size_t w, std::size_t h) {
    IndexImage picture(w, h);
    for (std::size_t i = 0; i < picture.data.size(); ++i) picture.data[i] = static_cast<std::uint8_t>(i % 16);
    return picture;
}

TEST(Image, OutsideThePictureIsABrokenInvariant) {
    IndexImage picture(3, 2);
    EXPECT_NO_THROW(picture.at(2, 1));
    EXPECT_THROW(picture.at(3, 0), std::logic_error);
    EXPECT_THROW(picture.at(0, 2), std::logic_error);
    // The vector's length must equal w * h; five bytes cannot fill 3 x 2 = 6 pixels.
    EXPECT_THROW(IndexImage(std::vector<std::uint8_t>(5), 3, 2), std::logic_error);
}

TEST(Image, EnlargeRepeatsPixelsAndRows) {
    const IndexImage wide = counting(160, 200).enlarge(2, 1);
    ASSERT_EQ(wide.w, 320u);
    ASSERT_EQ(wide.h, 200u);
    EXPECT_EQ(wide.at(6, 3), counting(160, 200).at(3, 3));
    EXPECT_EQ(wide.at(7, 3), counting(160, 200).at(3, 3));

    const IndexImage source = counting(80, 50);
    const IndexImage blocks = source.enlarge(4, 4);
    ASSERT_EQ(blocks.w, 320u);
    ASSERT_EQ(blocks.h, 200u);
    for (std::size_t y = 0; y < blocks.h; ++y)
        for (std::size_t x = 0; x < blocks.w; ++x) ASSERT_EQ(blocks.at(x, y), source.at(x / 4, y / 4));

    // A zero factor is allowed and yields an empty picture instead of an exception.
    EXPECT_EQ(source.enlarge(0, 3).data.size(), 0u);
    EXPECT_EQ(source.enlarge(2, 0).w, 0u);
}

TEST(Image, HalveWidthDropsAnOddColumn) {
    RgbImage picture(5, 1);
    // Red runs 0, 10, 20, 30, 40. Pairs average to 5 and 25, a plain mean of the stored values,
    // and column 4 has no partner and is dropped.
    for (std::size_t x = 0; x < 5; ++x) picture.at(x, 0) = {float(x * 10), 0, 100};
    const RgbImage half = picture.halve_width();
    ASSERT_EQ(half.w, 2u);
    EXPECT_EQ(half.at(0, 0), (Rgb{5, 0, 100}));
    EXPECT_EQ(half.at(1, 0), (Rgb{25, 0, 100}));
}

TEST(Image, SqueezeForHires240MixesInLinearLight) {
    // 323 = 80 * 4 + 3, so the result has 80 * 3 + 3 = 243 columns. The last group has its third
    // column but lacks the fourth. Red alternates between 0 and 255, which makes columns 2 and 3 a
    // black and white pair.
    RgbImage picture(323, 1);
    for (std::size_t x = 0; x < picture.w; ++x) picture.at(x, 0) = {x % 2 ? 255.0f : 0.0f, float(x % 256), 7};
    EXPECT_EQ(RgbImage(320, 2).squeeze_for_hires240().w, 240u);
    const RgbImage squeezed = picture.squeeze_for_hires240();
    ASSERT_EQ(squeezed.w, 243u);
    EXPECT_EQ(squeezed.at(0, 0), picture.at(0, 0));
    EXPECT_EQ(squeezed.at(1, 0), picture.at(1, 0));
    EXPECT_NEAR(squeezed.at(2, 0).r, 187.5f, 0.1f);  // black and white: half the light, not 127.5
    // Equal values must survive the trip to linear light and back, within rounding.
    EXPECT_NEAR(squeezed.at(2, 0).b, 7.0f, 1e-3f);
    // Column 3 was merged into the pixel before it, so the next group starts at source column 4.
    EXPECT_EQ(squeezed.at(3, 0), picture.at(4, 0));
    EXPECT_EQ(squeezed.at(242, 0), picture.at(322, 0));  // no partner column: kept unchanged
}

TEST(Image, CenterInScreen) {
    struct Case {
        std::size_t w;
        std::size_t screen;
        std::size_t offset;
        std::size_t copied;
    };
    // A width above 320 moves to the 384 screen. The offset is half the spare width: (320 - 200) /
    // 2 = 60 and (384 - 330) / 2 = 27. At 400 nothing is spare, and the columns from 384 on are
    // cut off at the right.
    for (const Case& c : {Case{320, 320, 0, 320}, Case{200, 320, 60, 200}, Case{330, 384, 27, 330},
                          Case{400, 384, 0, 384}}) {
        const IndexImage source = counting(c.w, 3);
        const BandedPicture banded = source.center_in_screen();
        ASSERT_EQ(banded.image.w, c.screen) << c.w;
        ASSERT_EQ(banded.image.h, 3u);
        EXPECT_EQ(banded.band_top, 0u);
        EXPECT_EQ(banded.band_end, 3u);
        EXPECT_EQ(banded.chunky, Chunky::c2x2);
        for (std::size_t y = 0; y < 3; ++y)
            for (std::size_t x = 0; x < c.screen; ++x) {
                const bool inside = x >= c.offset && x < c.offset + c.copied;
                // The source is read just for inside columns; elsewhere x - c.offset could wrap
                // around, as it is unsigned, and at() would throw.
                ASSERT_EQ(banded.image.at(x, y), inside ? source.at(x - c.offset, y) : 0) << c.w << " " << x;
            }
    }
}

TEST(Image, CenterInScreenHires240) {
    EXPECT_EQ(counting(200, 1).center_in_screen_hires240().image.at(60, 0), 0);  // offset 60, pixel 0 is 0
    IndexImage source(310, 1, 5);
    // A single 9 marks the left edge of a picture otherwise filled with 5, so the offset can be
    // read off the screen.
    source.at(0, 0) = 9;
    const BandedPicture banded = source.center_in_screen_hires240();
    const IndexImage& screen = banded.image;
    // An offset that is a multiple of four keeps the source's groups of four on the screen's
    // groups.
    EXPECT_EQ(screen.at(4, 0), 9);  // offset 5 rounded down to 4
    EXPECT_EQ(screen.at(3, 0), screen.at(2, 0));
    for (std::size_t g = 0; g < 80; ++g) ASSERT_EQ(screen.at(4 * g + 3, 0), screen.at(4 * g + 2, 0));
    // 310 columns from offset 4 end at column 313; the border of colour 0 begins at 314.
    EXPECT_EQ(screen.at(313, 0), 5);
    EXPECT_EQ(screen.at(314, 0), 0);
}

TEST(Image, UnpackNybbleColumns) {
    const std::uint8_t one[] = {0x21};
    // The low nybble is the left pixel, so 0x21 gives 1, then 2.
    EXPECT_EQ(unpack_nybble_columns(one, 2, 1).data, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(unpack_nybble_columns({}, 2, 1).data, (std::vector<std::uint8_t>{0, 0}));
    // Column pair p holds bytes p*h .. p*h+h-1, one a row.
    const std::uint8_t two_by_two[] = {0x10, 0x32, 0x54, 0x76};
    // Bytes 0x10 and 0x32 fill columns 0 and 1 of the two rows, 0x54 and 0x76 columns 2 and 3. Row
    // 0 therefore reads 0, 1, 4, 5.
    const IndexImage picture = unpack_nybble_columns(two_by_two, 4, 2);
    EXPECT_EQ(picture.data, (std::vector<std::uint8_t>{0, 1, 4, 5, 2, 3, 6, 7}));
}

TEST(Image, CellsFitCountsWholeCellsOnly) {
    // Three colours in the first 4 x 8 cell; a fourth only in the partial cell at the right.
    IndexImage picture(10, 9, 1);
    picture.at(0, 0) = 2;
    picture.at(3, 7) = 0x13;  // colour 3: only the low four bits count
    picture.at(9, 0) = 4;
    picture.at(5, 8) = 5;  // the partial row below
    // The arguments are the cell width, the number of colours allowed and a mask of colours left
    // out of the count. The first cell holds 1, 2 and 3, which just fits a limit of three.
    EXPECT_TRUE(picture.cells_fit(4, 3, 0));
    EXPECT_FALSE(picture.cells_fit(4, 2, 0));
    EXPECT_TRUE(picture.cells_fit(4, 2, 1u << 1));   // colour 1 excluded
    EXPECT_FALSE(picture.cells_fit(4, 2, 1u << 4));  // colour 4 lies outside the whole cells
    // The one whole 8 x 8 cell spans columns 0 to 7 and still holds the same three colours.
    EXPECT_TRUE(picture.cells_fit(8, 3, 0));
    // Narrower than a cell or lower than 8 lines: nothing to test.
    EXPECT_TRUE(counting(3, 200).cells_fit(4, 0, 0));
    // With a limit of 0 any tested cell would fail, so a true result shows that none was.
    EXPECT_TRUE(counting(320, 7).cells_fit(8, 0, 0));
}

TEST(Image, BlockUniformAndShrink) {
    const IndexImage source = counting(5, 3);
    const IndexImage blocks = source.enlarge(3, 2);
    EXPECT_TRUE(blocks.is_block_uniform(3, 2));
    EXPECT_TRUE(blocks.is_block_uniform(1, 1));
    // Columns 2 and 3 share a 2 x 2 block but come from source pixels 0 and 1.
    EXPECT_FALSE(blocks.is_block_uniform(2, 2));
    EXPECT_FALSE(blocks.is_block_uniform(3, 3));
    EXPECT_EQ(blocks.shrink(3, 2), source);
    // Blocks cut at the right and bottom edges are compared all the same, and shrinking drops them.
    IndexImage ragged = source.enlarge(3, 2);
    ragged.w = 14;
    // Rows lie one after another in data, so a new width moves every row but the first. That is
    // why all pixels are written again below.
    ragged.data.resize(14 * 6);
    for (std::size_t y = 0; y < 6; ++y)
        for (std::size_t x = 0; x < 14; ++x) ragged.at(x, y) = source.at(x / 3, y / 2);
    EXPECT_TRUE(ragged.is_block_uniform(3, 2));
    // Pixel (13, 5) comes from source pixel (4, 2), value 14. Its block is just two columns wide,
    // and changing one of its pixels must still be noticed.
    ragged.at(13, 5) = 15;
    EXPECT_FALSE(ragged.is_block_uniform(3, 2));
    const IndexImage shrunk = ragged.shrink(3, 2);
    // 14 / 3 leaves four whole blocks, so the altered pixel in the cut fifth block has no effect
    // on the result.
    EXPECT_EQ(shrunk.w, 4u);
    EXPECT_EQ(shrunk.h, 3u);
    EXPECT_EQ(shrunk.at(3, 2), source.at(3, 2));
}

}  // namespace
}  // namespace kelvorin::core
