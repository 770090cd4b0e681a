#include "core/cells/borrow.hpp"

#include "core/dither/linear_light.hpp"
#include "tests/core/cells/photo.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <limits>
#include <string_view>
#include <vector>

namespace kelvorin::core {
namespace {

constexpr std::uint8_t BLACK = 0, WHITE = 1, BLUE = 6, ORANGE = 8, LIGHT_RED = 10, LIGHT_GREY = 15;
constexpr std::size_t CW = 4, CH = 8;
const LabPalette& palette() { return test_palette_lab(); }
const LinearPalette& linear() {
    static const LinearPalette p = linear_palette(palette());
    return p;
}

ColorMask mask_of(std::initializer_list<std::uint8_t> colours) {
    ColorMask m = 0;
    for (const std::uint8_t c : colours) m = static_cast<ColorMask>(m | 1u << c);
    return m;
}

LinearRgb mix(const LinearRgb& p, const LinearRgb& q, float t) {
    return {p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]), p[2] + t * (q[2] - p[2])};
}

TEST(BorrowNeighbourColors, MeasuresHowFarAMeanLiesFromTheMixesOfItsColours) {
    struct Case {
        std::string_view name;
        LinearRgb mean;
        ColorMask mask;
        float distance, within;
    };
    const Case cases[] = {
        {"one of the colours", linear()[ORANGE], mask_of({ORANGE, WHITE}), 0.0f, 1e-3f},
        {"a mix of two", mix(linear()[BLACK], linear()[WHITE], 0.3f), mask_of({BLACK, WHITE}), 0.0f, 1e-3f},
        {"a mix of three", mix(mix(linear()[ORANGE], linear()[WHITE], 0.5f), linear()[BLUE], 0.25f),
         mask_of({ORANGE, WHITE, BLUE, LIGHT_RED}), 0.0f, 1e-3f},
        // Beyond the only colour, the whole way to it.
        {"white from black", linear()[WHITE], mask_of({BLACK}), 100.0f, 0.5f},
        {"none", linear()[WHITE], 0, std::numeric_limits<float>::infinity(), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float d = distance_to_mixes(c.mean, c.mask, linear());
        if (std::isinf(c.distance)) {
            EXPECT_TRUE(std::isinf(d));
        } else {
            EXPECT_NEAR(d, c.distance, c.within);
        }
    }
    // A mean outside the colours' hull: the orange and white cells of a skin ramp's light end lie
    // off its red, and a third colour brings the nearest mix no farther.
    const LinearRgb skin = to_linear({240, 200, 175});
    const float two = distance_to_mixes(skin, mask_of({ORANGE, WHITE}), linear());
    EXPECT_GT(two, 2.0f);
    EXPECT_LE(distance_to_mixes(skin, mask_of({ORANGE, WHITE, LIGHT_RED}), linear()), two);
}

// A picture of cells side by side, each cell's columns in one colour.
RgbImage picture_of(std::size_t cells, const std::function<Rgb(std::size_t x)>& colour) {
    RgbImage p(cells * CW, CH);
    for (std::size_t y = 0; y < CH; ++y)
        for (std::size_t x = 0; x < p.w; ++x) p.data[y * p.w + x] = colour(x);
    return p;
}

TEST(BorrowNeighbourColors, ACellOutOfReachOfItsMeanTakesAColourItsNeighbourDraws) {
    const Rgb skin{240, 200, 175};
    const auto flat = [](Rgb c) { return [c](std::size_t) { return c; }; };
    struct Case {
        std::string_view name;
        std::function<Rgb(std::size_t)> source;
        std::size_t slots;
        std::vector<ColorMask> before, after;
    };
    const ColorMask reds = mask_of({ORANGE, LIGHT_RED}), with_white = mask_of({WHITE, ORANGE, LIGHT_RED});
    const Case cases[] = {
        {"white from the cell beside", flat(skin), 4, {reds, with_white}, {with_white, with_white}},
        {"from either side", flat(skin), 4, {with_white, reds}, {with_white, with_white}},
        // A cell a round: the first cell takes white from the second once the second has it.
        {"passed on", flat(skin), 4, {reds, reds, with_white}, {with_white, with_white, with_white}},
        {"no free slot", flat(skin), 2, {reds, with_white}, {reds, with_white}},
        {"its mean within reach", flat(lab_to_rgb(palette()[ORANGE])), 4, {reds, with_white}, {reds, with_white}},
        // Blue lies far in hue from skin: it would be drawn as blue dots.
        {"nothing near in hue", flat(skin), 4, {reds, mask_of({BLUE, ORANGE, LIGHT_RED})},
         {reds, mask_of({BLUE, ORANGE, LIGHT_RED})}},
        {"a grey field", flat({200, 200, 200}), 4, {mask_of({BLACK, ORANGE}), mask_of({WHITE, LIGHT_GREY})},
         {mask_of({BLACK, ORANGE}), mask_of({WHITE, LIGHT_GREY})}},
        // Columns 3 apart in each channel: no smooth field.
        {"grain", [&](std::size_t x) { return Rgb{skin.r - 3.0f * static_cast<float>(x % 2), skin.g, skin.b}; }, 4,
         {reds, with_white}, {reds, with_white}},
        {"a step of 2 is smooth",
         [&](std::size_t x) { return Rgb{skin.r - 2.0f * static_cast<float>(x % 2), skin.g, skin.b}; }, 4,
         {reds, with_white}, {with_white, with_white}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellSolution s;
        s.cell_w = CW;
        s.cell_h = CH;
        s.masks = c.before;
        for (const ColorMask m : c.before) s.candidates.push_back({m});
        borrow_neighbour_colors(picture_of(c.before.size(), c.source), palette(), c.slots, s);
        EXPECT_EQ(s.masks, c.after);
        for (std::size_t k = 0; k < s.masks.size(); ++k) EXPECT_EQ(s.candidates[k].front(), s.masks[k]);
    }
}

}  // namespace
}  // namespace kelvorin::core
