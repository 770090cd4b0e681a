/*
 * Fills FLI data with values that reveal where they came from, builds the C64 memory image from it
 * and checks bytes at computed offsets. Both layouts hold eight screens of 1024 bytes followed by
 * the bitmap; multicolour puts the line backgrounds and the colour RAM before them. Each test
 * changes only the few pixels or lists it needs.
 */
#include "core/fli/data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kelvorin::core {
namespace {

// Pairs that tell their line and column apart: (line mod 16, (line div 16 + column) mod 16).
FliData hand_made(bool mc) {
    FliData d;
    d.mc = mc;
    // One byte for each pixel, 160 x 200 or 320 x 200; packing into bits is left to the code under
    // test.
    d.bitmap.assign(mc ? 32'000 : 64'000, 0);
    d.screen.resize(FLI_SCREEN_PAIRS);
    for (std::size_t line = 0; line < 200; ++line)
        for (std::size_t c = 0; c < 40; ++c)
            d.screen[line * 40 + c] = {static_cast<std::uint8_t>(line % 16),
                                       static_cast<std::uint8_t>((line / 16 + c) % 16)};
    if (mc) {
        // Only multicolour data has a colour RAM.
        d.color_ram = std::vector<std::uint8_t>(1000);
        for (std::size_t i = 0; i < 1000; ++i) (*d.color_ram)[i] = static_cast<std::uint8_t>(i % 16);
    }
    return d;
}

TEST(FliMemory, MulticolourLayout) {
    FliData d = hand_made(true);
    d.background = 6;
    d.line_backgrounds = LineList(150);
    for (std::size_t y = 0; y < 150; ++y) (*d.line_backgrounds)[y] = static_cast<std::uint8_t>(y + 16);
    // Line 9 (character row 1, line 1 of it), cell 2: wide pixels 8-11 = 3, 0, 1, 2 (7 counts as 3).
    for (const auto& [x, v] : {std::pair{8, 7}, {9, 0}, {10, 1}, {11, 2}})
        d.bitmap[9 * 160 + x] = static_cast<std::uint8_t>(v);

    const std::vector<std::uint8_t> m = build_fli_memory(d);
    // 256 for the backgrounds, 1024 for the colour RAM, 8 x 1024 for the screens and 8000 for the
    // bitmap.
    ASSERT_EQ(m.size(), 17'472u);
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[5], 5);
    EXPECT_EQ(m[149], 149 % 16);
    EXPECT_EQ(m[150], 6) << "lines past the list take the background";
    EXPECT_EQ(m[199], 6);
    EXPECT_TRUE(std::all_of(m.begin() + 200, m.begin() + 256, [](auto b) { return b == 0; }));
    EXPECT_TRUE(std::equal(d.color_ram->begin(), d.color_ram->end(), m.begin() + 256));
    EXPECT_TRUE(std::all_of(m.begin() + 1256, m.begin() + 1280, [](auto b) { return b == 0; }));
    // Screen k, row r, column c: line min(8r + k, 196).
    EXPECT_EQ(m[1280 + 2 * 1024 + 3 * 40 + 0], 0xA1) << "line 26";
    EXPECT_EQ(m[1280 + 0 * 1024 + 0], 0x00) << "line 0";
    // 196 mod 16 = 4 and (12 + 3) mod 16 = 15, with the pair's first colour in the high half:
    // 0x4F.
    EXPECT_EQ(m[1280 + 4 * 1024 + 24 * 40 + 3], 0x4F) << "line 196";
    EXPECT_EQ(m[1280 + 5 * 1024 + 24 * 40 + 3], 0x4F) << "line 197 repeats 196";
    EXPECT_EQ(m[1280 + 7 * 1024 + 24 * 40 + 3], 0x4F) << "line 199 repeats 196";
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_TRUE(std::all_of(m.begin() + 1280 + 1024 * k + 1000, m.begin() + 1280 + 1024 * (k + 1),
                                [](auto b) { return b == 0; }))
            << "screen " << k << "'s last 24 bytes";
    EXPECT_EQ(m[9472 + 320 * 1 + 8 * 2 + 1], 0xC6);
    EXPECT_EQ(m[9472 + 320 * 1 + 8 * 2 + 0], 0x00);

    // No list: the background everywhere; no background either: 0.
    d.line_backgrounds.reset();
    EXPECT_EQ(build_fli_memory(d)[100], 6);
    d.background.reset();
    d.color_ram.reset();
    const std::vector<std::uint8_t> bare = build_fli_memory(d);
    EXPECT_TRUE(std::all_of(bare.begin(), bare.begin() + 1280, [](auto b) { return b == 0; }));
}

TEST(FliMemory, HiresLayout) {
    FliData d = hand_made(false);
    // Line 13 (row 1, line 5 of it), cell 39: 1 0 1 1 0 0 0 1 (2 counts as 0).
    const std::array<std::uint8_t, 8> bits{1, 2, 1, 1, 0, 0, 0, 1};
    for (std::size_t i = 0; i < 8; ++i) d.bitmap[13 * 320 + 312 + i] = bits[i];
    const std::vector<std::uint8_t> m = build_fli_memory(d);
    // The screens take 8192 bytes and the bitmap 8000, ending at 16,192; the last 191 are zero.
    ASSERT_EQ(m.size(), 16'383u);
    EXPECT_EQ(m[2 * 1024 + 3 * 40 + 0], 0xA1) << "line 26";
    EXPECT_EQ(m[6 * 1024 + 24 * 40 + 3], 0x4F) << "line 198 repeats 196";
    // Cell 39 starts 39 x 8 = 312 bytes into its row, and 10110001 is 0xB1.
    EXPECT_EQ(m[8192 + 320 + 312 + 5], 0xB1);
    EXPECT_TRUE(std::all_of(m.begin() + 16'192, m.end(), [](auto b) { return b == 0; }));
}

TEST(FliMemory, DataOfTheWrongSizeIsAProgrammingError) {
    FliData d = hand_made(true);
    d.bitmap.resize(64'000);
    EXPECT_THROW(build_fli_memory(d), Panic);
    // Fresh data, so that only the short colour RAM can cause the second panic.
    d = hand_made(true);
    d.color_ram->resize(999);
    EXPECT_THROW(build_fli_memory(d), Panic);
}

}  // namespace
}  // namespace kelvorin::core
