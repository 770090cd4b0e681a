/*
 * Pins the built-in C64 palettes, the choice of a palette by id, and the conversions between sRGB,
 * linear light and Lab to known values. Many tests take a palette by row number, so the first
 * test, which fixes the order of the rows, is what makes row 0 mean Colodore in the others.
 * Results of float arithmetic are mostly compared with a tolerance, while clamped ends, symmetry
 * and the cube root's bits are compared exactly.
 */
#include "core/color/palette.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace kelvorin::core {
namespace {

std::string hex(const std::array<std::uint8_t, 3>& c) {
    // A '#', two digits for each of three bytes and the closing zero fill the 8 characters
    // exactly.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c[0], c[1], c[2]);
    return text;
}

TEST(Palette, BuiltinRowsMatchTheirHexTables) {
    const std::array<std::array<const char*, 16>, 5> tables{{
        {"#000000", "#ffffff", "#813338", "#75cec8", "#8e3c97", "#56ac4d", "#2e2c9b", "#edf171", "#8e5029", "#553800",
         "#c46c71", "#4a4a4a", "#7b7b7b", "#a9ff9f", "#706deb", "#b2b2b2"},
        {"#000000", "#ffffff", "#68372b", "#70a4b2", "#6f3d86", "#588d43", "#352879", "#b8c76f", "#6f4f25", "#433900",
         "#9a6759", "#444444", "#6c6c6c", "#9ad284", "#6c5eb5", "#959595"},
        {"#000000", "#f7f7f7", "#8d2f34", "#6ad4cd", "#9835a4", "#4cb442", "#2c29b1", "#efef5d", "#984e20", "#5b3800",
         "#d1676d", "#4a4a4a", "#7b7b7b", "#9fef93", "#6d6aef", "#b2b2b2"},
        {"#000000", "#ffffff", "#ab3c65", "#87f0cb", "#b23def", "#5ed638", "#3a31ff", "#ffff3b", "#b76418", "#814c00",
         "#ea79a3", "#626262", "#949494", "#b2ff8d", "#8178ff", "#cdcdcd"},
        {"#000000", "#ffffff", "#a94764", "#8ae6cb", "#9a58b9", "#72bd67", "#1949b4", "#fff88d", "#c46241", "#974000",
         "#e686a3", "#626262", "#949494", "#c6ffba", "#6291fb", "#cdcdcd"},
    }};
    // Same order as the hex tables above: one index p walks both lists and BUILTIN_PALETTES, so a
    // new palette has to go into the same place in each.
    const std::array<std::pair<const char*, const char*>, 5> rows{{
        {"colodore", "Colodore (2017)"},
        {"pepto", "Pepto (PAL, 2001)"},
        {"ultimate", "C64 Ultimate / Ultimate 64"},
        {"vice-default", "VICE (default settings, PAL)"},
        {"vice-default-ntsc", "VICE (default settings, NTSC)"},
    }};
    for (std::size_t p = 0; p < 5; ++p) {
        EXPECT_EQ(BUILTIN_PALETTES[p].id, rows[p].first);
        EXPECT_EQ(BUILTIN_PALETTES[p].name, rows[p].second);
        for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(hex(BUILTIN_PALETTES[p].rgb[i]), tables[p][i]) << p << " " << i;
        // Compares addresses, not colours: the lookup must return a reference into the table
        // itself, not to a copy.
        EXPECT_EQ(&builtin_palette(rows[p].first), &BUILTIN_PALETTES[p].rgb);
    }
}

TEST(Palette, ColourNames) {
    EXPECT_EQ(C64_COLOR_NAMES[0], "black");
    EXPECT_EQ(C64_COLOR_NAMES[9], "brown");
    EXPECT_EQ(C64_COLOR_NAMES[11], "dark gray");
    EXPECT_EQ(C64_COLOR_NAMES[15], "light gray");
}

// Lookup matches the whole id and its case, so "Pepto" and the prefix "vice" fall back to row 0.
// "custom" does too, since this function has no custom colours to give. "colodore" is the one real
// id in the list and gives the same row.
TEST(Palette, UnknownIdsMeanColodore) {
    for (const char* id : {"Pepto", "", "custom", "colodore", "vice"})
        EXPECT_EQ(builtin_palette(id), BUILTIN_PALETTES[0].rgb) << id;
}

// Custom colours count when the id is "custom" and colours are present. Without colours that id
// falls back to Colodore, and a built-in id ignores the colours passed beside it.
TEST(Palette, CustomColoursOnlyUnderTheNameCustom) {
    PaletteColors mine{};
    mine[1] = {1, 2, 3};
    EXPECT_EQ(palette_colors("custom", mine), mine);
    EXPECT_EQ(palette_colors("custom", std::nullopt), BUILTIN_PALETTES[0].rgb);
    EXPECT_EQ(palette_colors("pepto", mine), BUILTIN_PALETTES[1].rgb);
}

void expect_lab(Lab got, Lab want, float tolerance) {
    EXPECT_NEAR(got.l, want.l, tolerance);
    EXPECT_NEAR(got.a, want.a, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
}

// The library's cube root to the bit over a stride through every float of both signs (the whole
// range was checked once), and at the edges: zeros, subnormals, the smallest and largest normals,
// infinities and NaN.
TEST(CubeRoot, EveryFloatGivesTheLibrarysBits) {
    // Comparing bits tells -0 from +0, which == would not. NaN needs its own branch, because its
    // bits may differ between two correct results, so being NaN is enough there.
    const auto same = [](float x) {
        const float ours = cube_root(x), theirs = std::cbrt(x);
        return std::isnan(theirs) ? std::isnan(ours)
                                  : std::bit_cast<std::uint32_t>(ours) == std::bit_cast<std::uint32_t>(theirs);
    };
    // The counter has 64 bits because a 32-bit one would wrap before reaching 2^32 and the loop
    // would not end. The odd stride of 257 = 256 + 1 moves both low bytes at each step, so the
    // samples, about 16.7 million, don't share the same low mantissa bits.
    for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 257) {
        const auto x = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        // ASSERT stops at the first mismatch, where EXPECT could print millions of lines; hexfloat
        // shows the exact input to reproduce it.
        ASSERT_TRUE(same(x)) << std::hexfloat << x;
    }
    const float edges[] = {0.0f,
                           -0.0f,
                           std::numeric_limits<float>::denorm_min(),
                           -std::numeric_limits<float>::denorm_min(),
                           std::nextafter(std::numeric_limits<float>::min(), 0.0f),
                           std::numeric_limits<float>::min(),
                           -std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::max(),
                           -std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           0.008856f,
                           1.0f,
                           8.0f,
                           27.0f};
    for (const float x : edges) EXPECT_TRUE(same(x)) << std::hexfloat << x;
}

// Greys must come out with a and b near 0, whatever their lightness: 128 of 255 gives L 53.585,
// not 50, since L doesn't follow the sRGB value linearly. Black has the tightest tolerance.
TEST(Colour, RgbToLabKnownValues) {
    expect_lab(rgb_to_lab({255, 255, 255}), {100, 0, 0}, 0.01f);
    expect_lab(rgb_to_lab({0, 0, 0}), {0, 0, 0}, 1e-6f);
    expect_lab(rgb_to_lab({128, 128, 128}), {53.585f, 0, 0}, 0.01f);
    expect_lab(rgb_to_lab({0x81, 0x33, 0x38}), {32.525f, 34.136f, 14.127f}, 0.01f);
    expect_lab(rgb_to_lab({0x70, 0x6d, 0xeb}), {52.264f, 35.029f, -63.588f}, 0.01f);
}

// Each channel is clamped by itself. For L 50, a 100, b 0 red runs over the top and green below
// zero, while blue stays in range at 123.13 and must not be changed by the clamping.
TEST(Colour, LabToRgbClampsOutOfGamut) {
    const Rgb pink = lab_to_rgb({50, 100, 0});
    // 1.055 - 0.055 in 32-bit floats is just below 1, so "255" is 254.99998.
    EXPECT_NEAR(pink.r, 255.0f, 1e-4f);
    EXPECT_EQ(pink.g, 0.0f);
    EXPECT_NEAR(pink.b, 123.13f, 0.01f);
    // Lightness outside 0 to 100 is accepted as well: 120 ends at white and -10 at exact black.
    const Rgb white = lab_to_rgb({120, 0, 0});
    for (float c : {white.r, white.g, white.b}) EXPECT_NEAR(c, 255.0f, 1e-4f);
    EXPECT_EQ(lab_to_rgb({-10, 0, 0}), (Rgb{0, 0, 0}));
}

TEST(Colour, RoundTripStaysClose) {
    for (const PaletteEntry& entry : BUILTIN_PALETTES) {
        for (std::size_t i = 0; i < 16; ++i) {
            const Rgb c = palette_rgb(entry.rgb, i);
            const Rgb back = lab_to_rgb(rgb_to_lab(c));
            EXPECT_NEAR(back.r, c.r, 0.0002f) << entry.id << " " << i;
            EXPECT_NEAR(back.g, c.g, 0.0002f) << entry.id << " " << i;
            EXPECT_NEAR(back.b, c.b, 0.0002f) << entry.id << " " << i;
        }
    }
    // 255 is 17 * 15, so the grid hits both ends of each channel: 18 values a channel, 5832
    // colours.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                const Rgb c{float(r), float(g), float(b)};
                const Rgb back = lab_to_rgb(rgb_to_lab(c));
                ASSERT_NEAR(back.r, c.r, 0.002f);
                ASSERT_NEAR(back.g, c.g, 0.002f);
                ASSERT_NEAR(back.b, c.b, 0.002f);
            }
}

TEST(Colour, PaletteToLabConvertsEachEntry) {
    const LabPalette lab = palette_to_lab(BUILTIN_PALETTES[0].rgb);
    expect_lab(lab[2], {32.525f, 34.136f, 14.127f}, 0.01f);
    // Exact equality on purpose: the palette conversion must give the same bits as converting
    // entry 14, #706deb, alone.
    EXPECT_EQ(lab[14], rgb_to_lab({0x70, 0x6d, 0xeb}));
}

// The FLI encoder reads a colour's distances to all others from either side of the table.
TEST(Colour, PaletteDistancesAreSymmetric) {
    const LabPalette lab = palette_to_lab(builtin_palette("colodore"));
    const PaletteDistances d = palette_distances(lab);
    for (std::size_t a = 0; a < 16; ++a)
        for (std::size_t b = 0; b < 16; ++b) {
            // Both comparisons are exact, so the two halves of the table can't differ even by
            // rounding. The entries are true distances, not the squares that squared_distance
            // returns.
            EXPECT_EQ(d[a][b], d[b][a]);
            EXPECT_EQ(d[a][b], std::sqrt(squared_distance(lab[a], lab[b])));
        }
    EXPECT_EQ(d[0][0], 0.0f);
    EXPECT_NEAR(d[0][1], 100.0f, 0.01f) << "black to white";
}

// Empty input gives an empty result, repeated indices are fine, and order is kept. 16 is the first
// index past the palette and must throw instead of reading beyond it.
TEST(Colour, IndicesToRgb) {
    EXPECT_TRUE(indices_to_rgb({}, BUILTIN_PALETTES[0].rgb).empty());
    const std::uint8_t indices[] = {2, 0, 2};
    const auto colours = indices_to_rgb(indices, BUILTIN_PALETTES[0].rgb);
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[0], (Rgb{0x81, 0x33, 0x38}));
    EXPECT_EQ(colours[1], (Rgb{0, 0, 0}));
    const std::uint8_t bad[] = {16};
    EXPECT_THROW(indices_to_rgb(bad, BUILTIN_PALETTES[0].rgb), std::logic_error);
}

// The resampling leans on this: the encoding never falls as linear light rises, on the line up to
// SRGB_LINE_END and on the curve past it, every float of the curve checked; where the curve takes
// over it starts a hair below the line's end.
TEST(Colour, LinearToSrgbNeverFallsOnTheLineOrTheCurve) {
    // For positive floats the order of the bit patterns is the order of the values, so adding 1 to
    // the bits steps to the next float.
    const auto end_bits = std::bit_cast<std::uint32_t>(SRGB_LINE_END), one_bits = std::bit_cast<std::uint32_t>(1.0f);
    // Starts at the first float past the line's end, so the small drop where the curve takes over
    // isn't counted as a fall.
    float last = linear_to_srgb(std::bit_cast<float>(end_bits + 1));
    for (std::uint32_t bits = end_bits + 2; bits <= one_bits; ++bits) {
        const float encoded = linear_to_srgb(std::bit_cast<float>(bits));
        ASSERT_GE(encoded, last) << std::hexfloat << std::bit_cast<float>(bits);
        last = encoded;
    }
    // Starts afresh at 0 for the line; keeping the curve's last value, near 255, would fail at
    // once.
    last = linear_to_srgb(0.0f);
    // Strides by 257 until 300 or fewer steps remain, then goes one by one. A stride taken just
    // before that point still lands short of end_bits, so the loop visits the line's last float
    // itself.
    for (std::uint32_t bits = 1; bits <= end_bits; bits += bits < end_bits - 300 ? 257 : 1) {
        const float encoded = linear_to_srgb(std::bit_cast<float>(bits));
        ASSERT_GE(encoded, last) << std::hexfloat << std::bit_cast<float>(bits);
        last = encoded;
    }
    // Pins the drop at the join: callers can rely on rising values within each piece, but not
    // across the two.
    EXPECT_LT(linear_to_srgb(std::nextafter(SRGB_LINE_END, 1.0f)), linear_to_srgb(SRGB_LINE_END));
    // Input above 1 is clamped, so the largest float encodes to the same value as 1.
    EXPECT_EQ(linear_to_srgb(1.0f), linear_to_srgb(std::numeric_limits<float>::max()));
}

// Encoded values run from 0 to 255 and linear ones from 0 to 1. Half the linear light encodes to
// about 187.5, well above the middle.
TEST(Colour, LinearLight) {
    EXPECT_EQ(srgb_to_linear(0), 0.0f);
    EXPECT_NEAR(srgb_to_linear(255), 1.0f, 1e-6f);
    EXPECT_NEAR(linear_to_srgb(0.5f), 187.5f, 0.1f);
    EXPECT_EQ(linear_to_srgb(-1), 0.0f);
    EXPECT_NEAR(linear_to_srgb(2), 255.0f, 1e-4f);
    // The tolerance above would let a value slightly over 255 pass; this line forbids it.
    EXPECT_LE(linear_to_srgb(2), 255.0f);
}

}  // namespace
}  // namespace kelvorin::core
