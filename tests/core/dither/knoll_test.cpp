/*
 * Checks the ordered dither of single pixels, where a colour becomes a short list of palette
 * colours and a threshold picks one of them. build_knoll_mix gathers the candidates in linear
 * light, and ordered_pixel_color takes the one that the threshold points at, counted from dark to
 * light. The tests look at both stages, at the cases where no mix is made, at the error measure
 * for mixes and at the colour conversions underneath.
 */
#include "core/dither/knoll.hpp"

#include "tests/core/dither/colodore.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvorin::core {
namespace {

// Built on the first call and kept for the whole run, so the reference stays valid. It must come
// from the same Lab palette that is passed beside it.
const LinearPalette& colodore_linear() {
    static const LinearPalette linear = linear_palette(colodore_lab());
    return linear;
}

// Supplies the two forms of the palette and puts the arguments that vary first; the order differs
// from that of ordered_pixel_color.
std::uint8_t ordered(const Rgb& rgb, ColorMask mask, float gain, float threshold, std::size_t length = 16,
                     float spread = 0.15f) {
    return ordered_pixel_color(rgb, mask, colodore_lab(), colodore_linear(), length, gain, spread, threshold);
}

TEST(LinearToLab, AgreesWithRgbToLab) {
    for (const Rgb rgb : {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{12, 200, 77}, Rgb{255, 128, 0}}) {
        const Lab a = rgb_to_lab(rgb), b = linear_to_lab(to_linear(rgb));
        // Exact on purpose: going through linear light must give the same Lab bits as the direct
        // conversion. The way back, below, only has to agree to 1e-4.
        EXPECT_EQ(a, b);
        const LinearRgb back = lab_to_linear(a);
        for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(back[c], to_linear(rgb)[c], 1e-4f);
    }
}

TEST(OrderedPixelColor, FallsBackToTheNearestColour) {
    const Rgb orange{255, 128, 0};
    const std::uint8_t nearest = nearest_allowed_color(rgb_to_lab(orange), ALL_COLORS, colodore_lab());
    // A low, a middle and a high threshold, because a fallback must not depend on the place of the
    // pixel.
    for (float t : {0.01f, 0.5f, 0.99f}) {
        EXPECT_EQ(ordered(orange, ALL_COLORS, 0.0f, t), nearest);        // strength 0 or an edge pixel
        EXPECT_EQ(ordered(orange, ALL_COLORS, 0.5f, t, 1), nearest);     // a mix of one
        EXPECT_EQ(ordered(orange, 1 << 6, 0.5f, t), 6);                  // one colour
        EXPECT_EQ(ordered(orange, 0, 0.5f, t), 0);                       // none
    }
}

TEST(OrderedPixelColor, PaletteColoursKeepThemselves) {
    for (std::uint8_t c = 0; c < 16; ++c) {
        const Rgb rgb = palette_rgb(BUILTIN_PALETTES[0].rgb, c);
        const KnollMix mix = build_knoll_mix(to_linear(rgb), ALL_COLORS, colodore_lab(), colodore_linear(), 0.5f, 16);
        // All 16 candidates must be the colour itself. One stray candidate would show up as a dot
        // in a flat area at some threshold.
        for (std::uint8_t k : mix.candidates()) EXPECT_EQ(k, c);
        for (float t : {0.01f, 0.5f, 0.99f}) EXPECT_EQ(ordered(rgb, ALL_COLORS, 0.5f, t), c);
    }
}

TEST(OrderedPixelColor, ThresholdPicksFromDarkToLight) {
    // Halfway between black and white in linear light: a mix of both, black first.
    const Rgb grey{188, 188, 188};
    const ColorMask bw = 1 << 0 | 1 << 1;
    const KnollMix mix = build_knoll_mix(to_linear(grey), bw, colodore_lab(), colodore_linear(), 0.5f, 4);
    ASSERT_EQ(mix.count, 4u);
    EXPECT_EQ(std::ranges::count(mix.candidates(), 1), 3);  // gain 0.5 undershoots the error
    // The threshold times the length gives the position: 0.875 * 4 = 3.5, cut to 3, and 0.125 * 4
    // = 0.5, cut to 0. The sorted list is one black and three whites.
    EXPECT_EQ(ordered(grey, bw, 0.5f, 0.875f, 4, 0.0f), 1);  // position 3, the lightest
    EXPECT_EQ(ordered(grey, bw, 0.5f, 0.125f, 4, 0.0f), 0);  // position 0, the darkest
}

TEST(OrderedPixelColor, EqualLightnessSortsByIndex) {
    // A copy, so the shared palette stays as it is. The two changed colours have the same L* and
    // opposite a, which leaves only the index to order them.
    LabPalette twins = colodore_lab();
    twins[3] = {50, 40, 0};
    twins[9] = {50, -40, 0};
    // Has to follow the changes above, or the linear and Lab forms would describe different
    // colours.
    const LinearPalette linear = linear_palette(twins);
    const Rgb between = lab_to_rgb({50, 0, 0});
    const ColorMask mask = 1 << 3 | 1 << 9;
    const KnollMix mix = build_knoll_mix(to_linear(between), mask, twins, linear, 0.5f, 4);
    // The rest needs two of each. Sorted they read 3, 3, 9, 9, so threshold 0.1 lands on position
    // 0 and 0.9 on position 3.
    ASSERT_EQ(std::ranges::count(mix.candidates(), 3), 2);
    EXPECT_EQ(ordered_pixel_color(between, mask, twins, linear, 4, 0.5f, 0.0f, 0.1f), 3);
    EXPECT_EQ(ordered_pixel_color(between, mask, twins, linear, 4, 0.5f, 0.0f, 0.9f), 9);
}

TEST(MeasureMixError, DistanceOfTheMeanPlusScatter) {
    const std::uint8_t same[] = {5, 5};
    EXPECT_NEAR(measure_mix_error(colodore_lab()[5], same, colodore_lab(), colodore_linear(), 1.0f), 0.0f, 1e-3f);
    const std::uint8_t bw[] = {0, 1};
    // The target is the linear-light mean of black and white itself, so the distance part is zero
    // and only the scatter is left.
    const Lab mean = linear_to_lab({0.5f, 0.5f, 0.5f});
    const float scatter = 2 * 50.0f * 50.0f / 2;  // each end 50 L* from the mean Lab
    // The scatter is 2500, taken around the mean of the two Lab values and not around the Lab of
    // the mean light. Half of it, for a spread of 0.5, is 1250.
    EXPECT_NEAR(measure_mix_error(mean, bw, colodore_lab(), colodore_linear(), 0.5f), 0.5f * scatter, 1.0f);
}

}  // namespace
}  // namespace kelvorin::core
