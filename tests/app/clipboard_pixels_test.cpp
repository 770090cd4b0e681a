/*
 * Checks that rgba_picture turns raw pixel rows into packed RGBA, and that sizes which don't fit
 * the bytes give an error. A PixelBuffer is filled in the order width, height, bytes per row,
 * channels, bytes.
 */
#include "app/clipboard_pixels.hpp"

#include <gtest/gtest.h>

namespace kelvorin::app {
namespace {

TEST(ClipboardPixels, PaddedRgbRowsBecomeOpaqueRgba) {
    // Two pixels a row, rows padded to 8 bytes, the last row without its padding.
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6, 0xee, 0xee, 7, 8, 9, 10, 11, 12};
    // Row 1 starts at byte 8, so the two 0xee are skipped. The last row needs only its pixels: 8 +
    // 2 * 3 = 14 bytes.
    const auto picture = rgba_picture({2, 2, 8, 3, bytes});
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 2u);
    EXPECT_EQ(picture->height, 2u);
    EXPECT_EQ(picture->rgba,
              (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));
}

TEST(ClipboardPixels, AlphaIsKeptAsItCame) {
    const std::vector<std::uint8_t> bytes{1, 2, 3, 0, 4, 5, 6, 128};
    const auto picture = rgba_picture({2, 1, 8, 4, bytes});
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->rgba, bytes);
}

TEST(ClipboardPixels, SizesThatDontFitTheBytesFail) {
    const std::vector<std::uint8_t> bytes(12);
    struct Case {
        PixelBuffer buffer;
        const char* why;
    };
    // The 12 bytes hold two rows of 6, so three rows are too many, as is one row of 4 * 4 = 16.
    // With 1 << 30 rows of 6 the product no longer fits in 32 bits.
    for (const auto& c : {Case{{2, 3, 6, 3, bytes}, "three rows in two rows' bytes"},
                          Case{{2, 1, 5, 3, bytes}, "a row shorter than its pixels"},
                          Case{{0, 1, 6, 3, bytes}, "no width"},
                          Case{{1, -1, 6, 3, bytes}, "a negative height"},
                          Case{{1, 1, 6, 2, bytes}, "two channels"},
                          Case{{4, 1, 16, 4, bytes}, "one row longer than the bytes"},
                          Case{{2, 1 << 30, 6, 3, bytes}, "a hostile height"}}) {
        const auto picture = rgba_picture(c.buffer);
        ASSERT_FALSE(picture) << c.why;
        // A malformed buffer must stay distinct from there being no content.
        EXPECT_FALSE(picture.error().no_content) << c.why;
    }
}

}  // namespace
}  // namespace kelvorin::app
