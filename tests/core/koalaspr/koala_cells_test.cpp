#include "core/koalaspr/koala_cells.hpp"

#include "core/koalaspr/koala.hpp"
#include "tests/core/koalaspr/solver_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvorin::core {
namespace {

using testing::colors_mask;
using testing::koala_context;
using testing::palette_color;
using testing::target_of;

constexpr float INF = std::numeric_limits<float>::infinity();

// A 32 x 16 canvas (16 x 16 wide pixels, 4 x 2 cells) whose every pair costs 100 everywhere.
KoalaSolveContext hand_context() {
    KoalaSolveContext c;
    c.geometry = {32, 16, 0, 0, 51, false};
    c.pair_costs.assign(16 * 16 * ColorPairTable::count, 100.0f);
    c.distances.assign(32 * 16 * 16, 60.0f);
    c.split.assign(16 * 16, 0);
    c.split_errors.assign(16 * 16, 0.0f);
    c.start_masks.assign(8, colors_mask({0}));
    c.fixed = {0};
    c.shared = {2, 3};
    return c;
}

void set_pair(KoalaSolveContext& c, std::size_t u, std::size_t v, std::uint8_t a, std::uint8_t b, float value) {
    const std::span<const float> costs = wide_pixel_costs(c.pair_costs, c.geometry.w / 2, u, v);
    c.pair_costs[static_cast<std::size_t>(costs.data() - c.pair_costs.data()) + ColorPairTable::index(a, b)] = value;
}

void set_distance(KoalaSolveContext& c, std::size_t x, std::size_t y, std::uint8_t k, float value) {
    c.distances[16 * (y * c.geometry.w + x) + k] = value;
}

// Wide pixel (1, 1), in cell 0, whose cell holds colours 0 and 1: alone the cell reaches 49.
KoalaSolveContext gains_fixture() {
    KoalaSolveContext c = hand_context();
    for (const auto& [a, b, v] : {std::tuple{0, 0, 64.0f}, {0, 1, 49.0f}, {1, 1, 81.0f}, {5, 0, 16.0f}, {6, 6, 9.0f},
                                  {2, 3, 25.0f}, {2, 8, 1.0f}})
        set_pair(c, 1, 1, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), v);
    return c;
}

TEST(SpriteGainsAt, TheHiresAndMulticolourFormulas) {
    const KoalaSolveContext c = gains_fixture();
    const std::vector<ColorMask> masks(8, colors_mask({0, 1}));
    const WidePixelGains g = sprite_gains_at(c, masks, 16 + 1);
    // Hires: 2 (sqrt 49 - sqrt min(49, the colour with a cell colour, the colour alone)).
    const std::pair<std::uint8_t, float> hires[]{{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {5, 6.0f}, {6, 8.0f}, {7, 0.0f}, {8, 0.0f}};
    for (const auto& [k, gain] : hires) EXPECT_FLOAT_EQ(g.hires[k], gain) << int(k);
    // Multicolour, with $D025 2 and $D026 3 whose pair reaches 25 for every own colour.
    const std::pair<std::uint8_t, float> multicolor[]{{0, 4.0f}, {2, 4.0f}, {5, 6.0f}, {6, 8.0f}, {7, 4.0f}, {8, 12.0f}};
    for (const auto& [k, gain] : multicolor) EXPECT_FLOAT_EQ(g.multicolor[k], gain) << int(k);
    // A pixel no pair helps gains nothing.
    const WidePixelGains flat = sprite_gains_at(c, masks, 5 * 16 + 9);
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(flat.hires[k], 0.0f);
        EXPECT_EQ(flat.multicolor[k], 0.0f);
    }
}

TEST(SpriteGainsAt, ColoursNotAllowedGainNothing) {
    KoalaSolveContext c = gains_fixture();
    block_disallowed_pairs(c.pair_costs, static_cast<ColorMask>(0xFFFF & ~(1u << 6) & ~(1u << 8)));
    const WidePixelGains g = sprite_gains_at(c, std::vector<ColorMask>(8, colors_mask({0, 1})), 16 + 1);
    EXPECT_EQ(g.hires[6], 0.0f);
    EXPECT_FLOAT_EQ(g.hires[5], 6.0f);
    EXPECT_FLOAT_EQ(g.multicolor[6], 4.0f);  // the shared pair still reaches 25
    EXPECT_FLOAT_EQ(g.multicolor[8], 4.0f);
}

TEST(SpriteGainsAt, SplitPixelsAreMeasuredOnTheirHalves) {
    KoalaSolveContext c = gains_fixture();
    c.split[16 + 1] = 1;
    // The halves of wide pixel (1, 1): canvas pixels (2, 1) and (3, 1).
    for (const auto& [k, left, right] : {std::tuple{0, 10.0f, 30.0f}, {1, 30.0f, 10.0f}, {5, 2.0f, 2.0f}, {9, 50.0f, 5.0f}}) {
        set_distance(c, 2, 1, static_cast<std::uint8_t>(k), left);
        set_distance(c, 3, 1, static_cast<std::uint8_t>(k), right);
    }
    const WidePixelGains g = sprite_gains_at(c, std::vector<ColorMask>(8, colors_mask({0, 1})), 16 + 1);
    // Before: the best cell colour on both halves, 40; after, the sprite's colour on either half.
    const std::pair<std::uint8_t, float> hires[]{{0, 20.0f}, {1, 20.0f}, {5, 36.0f}, {9, 25.0f}, {7, 0.0f}, {6, 0.0f}};
    for (const auto& [k, gain] : hires) EXPECT_FLOAT_EQ(g.hires[k], gain) << int(k);
    EXPECT_FLOAT_EQ(g.multicolor[6], 8.0f);  // multicolour sprites don't split pixels

    // A cell without colours: nothing to measure a gain against.
    const std::vector<ColorMask> empty(8, 0);
    for (const std::size_t wide : {std::size_t{16 + 1}, std::size_t{16 + 2}}) {
        const WidePixelGains none = sprite_gains_at(c, empty, wide);
        for (std::size_t k = 0; k < 16; ++k) {
            EXPECT_EQ(none.hires[k], 0.0f);
            EXPECT_EQ(none.multicolor[k], 0.0f);
        }
    }
}

TEST(SpriteGainMaps, EveryWidePixelInOrder) {
    const KoalaSolveContext c = gains_fixture();
    const std::vector<ColorMask> masks(8, colors_mask({0, 1}));
    const SpriteGainMaps maps = compute_sprite_gain_maps(c, masks);
    ASSERT_EQ(maps.hires.size(), 16u * 16 * 16);
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(maps.hires[16 * 17 + k], sprite_gains_at(c, masks, 17).hires[k]);
        EXPECT_EQ(maps.multicolor[16 * 17 + k], sprite_gains_at(c, masks, 17).multicolor[k]);
    }
}

// A cell of 32 wide pixels: the top half wants 9, the bottom half 4.
KoalaSolveContext two_colour_cell() {
    KoalaSolveContext c = hand_context();
    for (std::size_t v = 0; v < 8; ++v)
        for (std::size_t u = 0; u < 4; ++u) set_pair(c, u, v, v < 4 ? 9 : 4, v < 4 ? 9 : 4, 0.0f);
    return c;
}

TEST(ResolveCellUnderSprites, ACoveredPixelNeedsNoCellColour) {
    KoalaSolveContext c = two_colour_cell();
    const std::vector<std::uint8_t> free{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const std::vector<ColorMask> start(8, colors_mask({0, 7}));
    std::vector<std::uint8_t> touched(8, 0);
    std::vector<std::optional<SpriteOwner>> owners(16 * 16);
    const std::vector<PlacedSprite> sprites{{std::nullopt, 0, 0, true, 9}, {std::nullopt, 0, 0, false, 9}};
    // Untouched: the start mask, whatever the costs.
    EXPECT_EQ(resolve_cell_under_sprites(c, start, touched, owners, sprites, free, 0), colors_mask({0, 7}));
    touched[0] = 1;
    // Touched but no pixel covered: the colours the cell wants (a free colour that lowers nothing is left out).
    EXPECT_EQ(resolve_cell_under_sprites(c, start, touched, owners, sprites, free, 0), colors_mask({0, 4, 9}));
    // A sprite of own colour 9 covering the top half: 9 is the sprite's, not the cell's.
    for (const std::uint8_t s : {0, 1}) {
        for (std::size_t v = 0; v < 4; ++v)
            for (std::size_t u = 0; u < 4; ++u) owners[v * 16 + u] = SpriteOwner{s, 1};
        EXPECT_EQ(resolve_cell_under_sprites(c, start, touched, owners, sprites, free, 0), colors_mask({0, 4})) << int(s);
    }
    // Where the blend leaves the bitmap (a mask value 0), the pixel is the cell's again.
    owners[0] = SpriteOwner{0, 0};
    EXPECT_EQ(resolve_cell_under_sprites(c, start, touched, owners, sprites, free, 0), colors_mask({0, 4, 9}));
    // Outside the window a cell keeps its start mask.
    c.geometry.bitmap_y = 8;
    EXPECT_EQ(resolve_cell_under_sprites(c, start, touched, owners, sprites, free, 0), colors_mask({0, 7}));
}

TEST(ResolveCellUnderSprites, AHiresSpriteCanShowItsColourOnEitherHalf) {
    KoalaSolveContext c = hand_context();
    // Every wide pixel of cell 0 has a left half of colour 5 and a right half of colour 6: as a
    // wide pixel, nothing reaches it.
    for (std::size_t v = 0; v < 8; ++v)
        for (std::size_t u = 0; u < 4; ++u) {
            c.split[v * 16 + u] = 1;
            c.split_errors[v * 16 + u] = 100.0f;  // the halves 20 apart: (20 / 2)^2
            set_distance(c, 2 * u, v, 5, 0.0f);
            set_distance(c, 2 * u, v, 6, 20.0f);
            set_distance(c, 2 * u + 1, v, 5, 20.0f);
            set_distance(c, 2 * u + 1, v, 6, 0.0f);
        }
    std::vector<std::optional<SpriteOwner>> owners(16 * 16);
    for (std::size_t v = 0; v < 8; ++v)
        for (std::size_t u = 0; u < 4; ++u) owners[v * 16 + u] = SpriteOwner{0, 1};
    const std::vector<PlacedSprite> sprites{{std::nullopt, 0, 0, false, 5}};
    const std::vector<std::uint8_t> touched(8, 1), free{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Beside the sprite's 5 the cell's 6 reaches every pixel: (0 + 0) / 2 - 100 below every 100.
    EXPECT_EQ(resolve_cell_under_sprites(c, std::vector<ColorMask>(8, colors_mask({0})), touched, owners, sprites,
                                         free, 0),
              colors_mask({0, 6}));
}

const std::uint8_t BG = 6, WANTED = 7, SHARED_A = 2, SHARED_B = 3;

TEST(SolveKoalaCellsWithSprites, CellsNoSpriteTouchesAndCellsOutsideTheWindowKeepTheirStartMasks) {
    // A 64 x 48 canvas of the background with a block of colour 7 where the sprite lies; the
    // window starts at (16, 16), so the sprite at (0, 0) covers cells outside it too.
    const CanvasGeometry canvas{64, 48, 16, 16, 51, false};
    const RgbImage target = target_of(64, 48, [](std::size_t x, std::size_t y) {
        return palette_color(x < 24 && y < 21 ? WANTED : BG);
    });
    std::vector<ColorMask> start(8 * 6, colors_mask({BG}));
    start[5 * 8 + 7] = colors_mask({BG, 1, 11});  // far from any sprite: kept as it is
    KoalaSolveContext c = koala_context(target, canvas, start, {BG}, {SHARED_A, SHARED_B});
    std::vector<PlacedSprite> sprites{{std::nullopt, 0, 0, true, 0}};
    const KoalaCellsSolution out = solve_koala_cells_with_sprites(c, sprites);
    EXPECT_EQ(sprites[0].own, WANTED);
    for (std::size_t r = 0; r < 6; ++r)
        for (std::size_t col = 0; col < 8; ++col) {
            const bool inside = r >= 2 && col >= 2, touched = r <= 2 && col <= 2;
            if (!inside || !touched) {
                EXPECT_EQ(out.masks[r * 8 + col], start[r * 8 + col]) << r << " " << col;
            }
        }
    EXPECT_EQ(out.masks[2 * 8 + 2], colors_mask({BG}));  // inside, touched: the sprite does the cell's work
    // The sprite's colour still reaches its pixels outside the window.
    for (std::size_t y = 0; y < 21; ++y)
        for (std::size_t x = 0; x < 24; ++x) EXPECT_EQ(out.pixels.at(x, y), WANTED) << x << " " << y;
    EXPECT_EQ(out.pixels.at(30, 10), BG);
}

TEST(SolveKoalaCellsWithSprites, AHiresSpriteSplitsOnlyHalvesMoreThan20Apart) {
    // Under the sprite: wide pixels of black and white halves (far apart), and of two greys 2 apart.
    const CanvasGeometry canvas{64, 32, 0, 0, 51, false};
    const auto grey = [](float v) { return Rgb{v, v, v}; };
    const RgbImage target = target_of(64, 32, [&](std::size_t x, std::size_t y) {
        if (y >= 21 || x >= 24) return palette_color(BG);
        if (x < 12) return palette_color(x % 2 == 0 ? 0 : 1);
        return grey(x % 2 == 0 ? 120.0f : 124.0f);
    });
    KoalaSolveContext c = koala_context(target, canvas, std::vector<ColorMask>(8 * 4, colors_mask({BG, 1, 12})), {BG},
                                        {SHARED_A, SHARED_B});
    c.options.pins = {testing::pin_at(0, 0, PinKind::automatic, 0)};
    std::vector<PlacedSprite> sprites{{std::size_t{0}, 0, 0, false, 0}};
    const KoalaCellsSolution out = solve_koala_cells_with_sprites(c, sprites);
    ASSERT_EQ(sprites[0].own, 0);
    for (std::size_t y = 0; y < 21; ++y) {
        for (std::size_t x = 0; x < 12; ++x) EXPECT_EQ(out.pixels.at(x, y), x % 2 == 0 ? 0 : 1) << x << " " << y;
        for (std::size_t x = 12; x < 24; x += 2) EXPECT_EQ(out.pixels.at(x, y), out.pixels.at(x + 1, y)) << x << " " << y;
    }
    // Outside the box no pixel is split, however far apart its halves.
    for (std::size_t x = 24; x < 64; x += 2) EXPECT_EQ(out.pixels.at(x, 25), out.pixels.at(x + 1, 25));
}

TEST(MeasureSplitPixels, MoreThan20ApartIsSplit) {
    const std::vector<Lab> lab{{50, 0, 0}, {70, 0, 0}, {50, 0, 0}, {70.5f, 0, 0}, {10, 3, 4}, {10, 3, 4}};
    const auto [flags, errors] = measure_split_pixels(lab, 6, 1);
    EXPECT_EQ(flags, (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_FLOAT_EQ(errors[0], 100.0f);
    EXPECT_FLOAT_EQ(errors[1], 20.5f * 20.5f / 4.0f);
    EXPECT_EQ(errors[2], 0.0f);
}

}  // namespace
}  // namespace kelvorin::core
