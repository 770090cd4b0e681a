#include "core/cells/texture.hpp"

#include "tests/core/cells/photo.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <vector>

namespace kelvorin::core {
namespace {

constexpr std::uint8_t RED = 2, YELLOW = 7, ORANGE = 8, WHITE = 1;
constexpr std::size_t CELL = 8, COUNT = CELL * CELL;
const LabPalette& palette() { return test_palette_lab(); }

ColorMask bit(std::uint8_t c) { return static_cast<ColorMask>(1u << c); }

// One 8 x 8 cell given `mask`, its source `pixels`.
CellSolution lent(const std::vector<Lab>& pixels, ColorMask mask, std::size_t slots) {
    CellSolution s;
    s.cell_w = s.cell_h = CELL;
    s.masks = {mask};
    lend_texture_colors(pixels, CELL, palette(), ALL_COLORS, slots, s);
    return s;
}

// The textured surface's light and dark ends, in a checkerboard.
std::vector<Lab> surface() {
    const Lab light = rgb_to_lab({200, 110, 40}), dark = rgb_to_lab({140, 60, 30});
    std::vector<Lab> out;
    for (std::size_t i = 0; i < COUNT; ++i) out.push_back((i / CELL + i) % 2 ? light : dark);
    return out;
}

TEST(TextureCells, LendsTheColoursTheSurfaceLeansTowardsAsTheCellHasRoom) {
    struct Case {
        std::size_t slots;
        ColorMask mask;  // after lending
    };
    // Yellow where it is light, red where it is dark: the lighter side lies farther from orange.
    const Case cases[] = {
        {1, bit(ORANGE)},
        {2, static_cast<ColorMask>(bit(ORANGE) | bit(YELLOW))},
        {3, static_cast<ColorMask>(bit(ORANGE) | bit(YELLOW) | bit(RED))},
        {4, static_cast<ColorMask>(bit(ORANGE) | bit(YELLOW) | bit(RED))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} slots", c.slots));
        const CellSolution s = lent(surface(), bit(ORANGE), c.slots);
        EXPECT_EQ(s.masks.front(), c.mask);
        ASSERT_EQ(s.textured.empty(), c.slots == 1);
        if (!s.textured.empty()) {
            ASSERT_TRUE(s.textured.front());
            EXPECT_EQ(s.textured.front()->flat, ORANGE);
            EXPECT_EQ(s.textured.front()->mask, c.mask);
        }
    }
    // A cell that already holds two colours is drawn by the dither as it is.
    const auto two = static_cast<ColorMask>(bit(ORANGE) | bit(RED));
    const CellSolution s = lent(surface(), two, 3);
    EXPECT_EQ(s.masks.front(), two);
    EXPECT_TRUE(s.textured.empty());
}

// Lending again, as best does after its refinement: a cell still holding its lent colours keeps
// them, one made flat again is lent anew, one given other colours is no longer lent.
TEST(TextureCells, LendingAgainKeepsTheLentCellsAndLendsTheFlatOnesAnew) {
    const std::vector<Lab> one = surface();
    std::vector<Lab> three;
    for (std::size_t y = 0; y < CELL; ++y)
        for (std::size_t k = 0; k < 3; ++k) three.insert(three.end(), one.begin() + y * CELL, one.begin() + (y + 1) * CELL);
    CellSolution s;
    s.cell_w = s.cell_h = CELL;
    s.masks = {bit(ORANGE), bit(ORANGE), bit(ORANGE)};
    lend_texture_colors(three, 3 * CELL, palette(), ALL_COLORS, 2, s);
    const auto lent_mask = static_cast<ColorMask>(bit(ORANGE) | bit(YELLOW));
    ASSERT_EQ(s.masks, (std::vector<ColorMask>{lent_mask, lent_mask, lent_mask}));
    // The refinement keeps the first, makes the second flat and gives the third red and white.
    const auto other = static_cast<ColorMask>(bit(RED) | bit(WHITE));
    s.masks = {lent_mask, bit(ORANGE), other};
    lend_texture_colors(three, 3 * CELL, palette(), ALL_COLORS, 2, s);
    EXPECT_EQ(s.masks, (std::vector<ColorMask>{lent_mask, lent_mask, other}));
    ASSERT_EQ(s.textured.size(), 3u);
    EXPECT_TRUE(s.textured[0] && s.textured[0]->mask == lent_mask);
    EXPECT_TRUE(s.textured[1] && s.textured[1]->mask == lent_mask && s.textured[1]->flat == ORANGE);
    EXPECT_FALSE(s.textured[2]);
    // None left to lend: none is lent.
    s.masks = {other, other, other};
    lend_texture_colors(three, 3 * CELL, palette(), ALL_COLORS, 2, s);
    EXPECT_TRUE(s.textured.empty());
}

// A cell is textured from a Lab standard deviation above 4, and a side asks for a colour from
// more than half an L* a pixel beyond the flat colour (pixels within 3 L* of it not counted).
TEST(TextureCells, LendsOnlyPastTheDeviationAndTheSidesLimits) {
    const Lab& f = palette()[ORANGE];
    // Lighter and yellower than orange throughout, its lightness `deviation` either way.
    const auto spread = [&](float deviation) {
        std::vector<Lab> out;
        for (std::size_t i = 0; i < COUNT; ++i)
            out.push_back({f.l + 10 + (i % 2 ? deviation : -deviation), f.a + 5, f.b + 12});
        return out;
    };
    // `light` pixels `beyond` L* lighter than orange and yellower; the rest within 3 L* of it,
    // their a* spread by 6 either way.
    const auto sides = [&](std::size_t light, float beyond) {
        std::vector<Lab> out;
        for (std::size_t i = 0; i < COUNT; ++i)
            out.push_back(i < light ? Lab{f.l + beyond, f.a, f.b + 10}
                                    : Lab{f.l + (i % 2 ? 2.9f : -2.9f), f.a + (i % 4 < 2 ? 6.0f : -6.0f), f.b});
        return out;
    };
    struct Case {
        std::string_view name;
        std::vector<Lab> pixels;
        bool lent;
    };
    const Case cases[] = {
        {"deviation 3.95", spread(3.95f), false},
        {"deviation 4.05", spread(4.05f), true},
        {"two pixels 15.9 beyond", sides(2, 15.9f), false},
        {"two pixels 16.1 beyond", sides(2, 16.1f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CellSolution s = lent(c.pixels, bit(ORANGE), 2);
        EXPECT_EQ(s.masks.front() != bit(ORANGE), c.lent);
        if (c.lent) {
            EXPECT_EQ(s.masks.front(), bit(ORANGE) | bit(YELLOW));
        }
    }
}

Rgb rgb_of(std::uint8_t c) {
    const auto& v = BUILTIN_PALETTES[0].rgb[c];
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// A lent cell: the pixels whose source is as light (or dark) as the lent colour, half of them
// (rounded) drawn in it, the first in the scan where they tie, and the rest in the flat colour.
TEST(TextureCells, DrawsHalfTheLightTheSourceHasBeyondTheFlatColourOnItsLightestPixels) {
    struct Case {
        std::uint8_t lent;
        std::vector<std::size_t> at;     // the pixels of the lent colour's lightness
        std::vector<std::size_t> drawn;  // those drawn in it
    };
    const Case cases[] = {
        {YELLOW, {5, 17, 30, 50}, {5, 17}},
        {YELLOW, {5, 17, 30, 50, 63}, {5, 17, 30}},
        {RED, {0, 9, 10, 40, 41, 42}, {0, 9, 10}},
        {WHITE, {33}, {33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("colour {}, {} pixels", c.lent, c.at.size()));
        RgbImage picture(CELL, CELL, rgb_of(ORANGE));
        for (const std::size_t i : c.at) picture.data[i] = rgb_of(c.lent);
        CellSolution s;
        s.cell_w = s.cell_h = CELL;
        const auto mask = static_cast<ColorMask>(bit(ORANGE) | bit(c.lent));
        s.masks = {mask};
        s.textured = {TexturedCell{ORANGE, mask}};
        std::vector<std::uint8_t> pixels(COUNT, c.lent);  // as a dither might have drawn it
        draw_textured_cells(picture, palette(), s, std::nullopt, pixels);
        std::vector<std::uint8_t> expected(COUNT, ORANGE);
        for (const std::size_t i : c.drawn) expected[i] = c.lent;
        EXPECT_EQ(pixels, expected);

        // An edge pixel keeps the dither's colour; a cell the refinement gave other colours is
        // left as drawn.
        std::vector<std::uint8_t> edges(COUNT, 0);
        edges[1] = 1;
        std::vector<std::uint8_t> dithered(COUNT, c.lent);
        draw_textured_cells(picture, palette(), s, std::span<const std::uint8_t>(edges), dithered);
        EXPECT_EQ(dithered[1], c.lent);
        s.masks = {bit(ORANGE)};
        std::vector<std::uint8_t> kept(COUNT, c.lent);
        draw_textured_cells(picture, palette(), s, std::nullopt, kept);
        EXPECT_EQ(kept, std::vector<std::uint8_t>(COUNT, c.lent));
    }
}

}  // namespace
}  // namespace kelvorin::core
