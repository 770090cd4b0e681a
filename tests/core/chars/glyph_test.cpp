#include "core/chars/glyph.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Row 0 is the glyph's low byte: $81 there is the top row's outer pixels.
constexpr std::uint64_t top_corners = 0x81;

TEST(RenderGlyph, HiresInkOnTheBackground) {
    const CharsSetup setup{false, CharMode::hires, {6, 7, 8, 9}};
    const Bytes pixels = render_glyph(setup, CharCell{top_corners, 3, 1, 14}, 2);
    ASSERT_EQ(pixels.size(), 64u);
    EXPECT_EQ(pixels[0], 14);
    EXPECT_EQ(pixels[7], 14);
    EXPECT_EQ(pixels[1], 6);  // slot 0, whatever the cell's slot
    EXPECT_EQ(pixels[8], 6);  // row 1
    // Without an own colour the ink is the fallback, all four bits of it.
    EXPECT_EQ(render_glyph(setup, CharCell{top_corners, 0, 0, 14}, 10)[0], 10);
}

TEST(RenderGlyph, EcmSelectorsPickTheBackground) {
    const CharsSetup setup{false, CharMode::ecm, {6, 7, 8, 9}};
    for (std::uint8_t slot = 0; slot < 4; ++slot) {
        const Bytes pixels = render_glyph(setup, CharCell{top_corners, slot, 1, 13}, 0);
        ASSERT_EQ(pixels.size(), 64u);
        EXPECT_EQ(pixels[0], 13) << int(slot);
        EXPECT_EQ(pixels[1], 6 + slot) << int(slot);
        EXPECT_EQ(pixels[63], 6 + slot) << int(slot);
    }
}

TEST(RenderGlyph, MulticolourBitPairs) {
    const CharsSetup setup{false, CharMode::multicolor, {6, 7, 8, 0}};
    // Top row %00 01 10 11, the bottom row %11 10 01 00.
    const std::uint64_t glyph = 0x1B | std::uint64_t{0xE4} << 56;
    const Bytes pixels = render_glyph(setup, CharCell{glyph, 0, 1, 13}, 2);
    ASSERT_EQ(pixels.size(), 32u);
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 4), (Bytes{6, 7, 8, 13 & 7}));
    EXPECT_EQ(Bytes(pixels.end() - 4, pixels.end()), (Bytes{13 & 7, 8, 7, 6}));
    EXPECT_EQ(Bytes(pixels.begin() + 4, pixels.begin() + 8), Bytes(4, 6));
    // The fallback shows in the pairs 11 of a cell without a colour, also as its low three bits.
    EXPECT_EQ(render_glyph(setup, CharCell{glyph, 0, 0, 13}, 15)[3], 7);
}

TEST(RenderGlyph, GlyphBytesAreRowsFromTheTop) {
    const std::uint8_t bytes[8]{1, 2, 3, 4, 5, 6, 7, 0x80};
    EXPECT_EQ(glyph_of_bytes(std::span<const std::uint8_t, 8>(bytes)), 0x8007060504030201ull);
}

}  // namespace
}  // namespace kelvorin::core
