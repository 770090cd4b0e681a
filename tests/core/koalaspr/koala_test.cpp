#include "core/koalaspr/koala.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/dither/dispatch.hpp"
#include "core/parallel.hpp"
#include "tests/core/cells/photo.hpp"
#include "tests/core/koalaspr/solver_fixtures.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace kelvorin::core {
namespace {

using testing::colors_mask;
using testing::flat_target;
using testing::lab_palette;
using testing::palette_bytes;
using testing::palette_color;
using testing::target_of;

constexpr float INF = std::numeric_limits<float>::infinity();

TEST(BlockDisallowedPairs, EveryPairHoldingAColourNotAllowed) {
    std::vector<float> costs(3 * ColorPairTable::count, 5.0f);
    block_disallowed_pairs(costs, 0xFFFF);
    EXPECT_EQ(costs, std::vector<float>(3 * ColorPairTable::count, 5.0f));
    block_disallowed_pairs(costs, colors_mask({1, 4}));
    const auto& pairs = ColorPairTable::pairs();
    for (std::size_t p = 0; p < 3; ++p)
        for (std::size_t k = 0; k < ColorPairTable::count; ++k) {
            const bool allowed = (pairs[k][0] == 1 || pairs[k][0] == 4) && (pairs[k][1] == 1 || pairs[k][1] == 4);
            EXPECT_EQ(costs[p * ColorPairTable::count + k], allowed ? 5.0f : INF);
        }
}

TEST(SharedColorGainsOfRow, WhatAColourSavesBesideTheCellAndTheOtherSharedColour) {
    // One cell of colours 0 and 1, four wide pixels a line; only line 0's first two pixels differ.
    std::vector<float> costs(32 * ColorPairTable::count, 100.0f);
    const auto set = [&](std::size_t u, std::uint8_t a, std::uint8_t b, float v) {
        costs[u * ColorPairTable::count + ColorPairTable::index(a, b)] = v;
    };
    set(0, 0, 0, 64.0f), set(0, 0, 1, 49.0f), set(0, 5, 5, 9.0f);
    set(1, 0, 1, 49.0f), set(1, 5, 7, 16.0f);
    const std::vector<ColorMask> masks{colors_mask({0, 1})};
    struct Case {
        std::optional<std::uint8_t> other;
        std::uint8_t color;
        double gain;
    };
    const Case cases[]{
        {std::nullopt, 5, 4.0},  // 7 - 3 at the first pixel
        {std::nullopt, 7, 0.0},
        {7, 5, 7.0},             // and with 7 there, 7 - 4 at the second
        {5, 7, 3.0},             // 5 already shows 3 at the first pixel: only the second gains
        {5, 1, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(shared_color_gains_of_row(0, 4, masks, costs, c.other)[c.color], c.gain)
            << int(c.other.value_or(16)) << " " << int(c.color);
    for (const double g : shared_color_gains_of_row(3, 4, masks, costs, std::nullopt)) EXPECT_EQ(g, 0.0);
}

KoalaSpritesSolution solve(Format format, const RgbImage& target, const SpriteOptions& options,
                           DitherMethod method = DitherMethod::pair2, ColorMask allowed = 0,
                           OptionalColor background = std::nullopt) {
    const CanvasGeometry canvas = canvas_geometry(format);
    return solve_koala_sprites(target, target.halve_width(), palette_bytes(), lab_palette(), allowed,
                               Dither{.method = method}, background, std::nullopt, options, canvas, std::nullopt);
}

SpriteOptions no_sprites() {
    SpriteOptions o;
    o.auto_ = 0;
    return o;
}

TEST(SolveKoalaSprites, TheCandidateKindsAndWhatTheyMeasure) {
    // A flat picture of one palette colour: both kinds render it alike, and the first stays.
    const KoalaSpritesSolution tie = solve(Format::koalaspr, flat_target(Format::koalaspr, 5), no_sprites(), DitherMethod::bayer4);
    EXPECT_EQ(tie.counts.kinds, 2u);
    EXPECT_EQ(tie.counts.error_maps, 2u);
    EXPECT_EQ(tie.counts.kind, DitherMethod::bayer4);
    EXPECT_EQ(tie.background, 5);
    // Nothing placed: no pruning, no plan rounds, the one solve under no sprites.
    EXPECT_TRUE(tie.sprites.empty());
    EXPECT_EQ(tie.counts.solves, 1u);

    const KoalaSpritesSolution one = solve(Format::koalaspr, photo_like(320, 200), no_sprites(), DitherMethod::floyd);
    EXPECT_EQ(one.counts.kinds, 1u);
    EXPECT_EQ(one.counts.error_maps, 0u);
    EXPECT_EQ(one.counts.kind, DitherMethod::floyd);
}

TEST(SolveKoalaSprites, NothingPlacedIsTheBestCandidateDitheredAgain) {
    const RgbImage target = photo_like(320, 200);
    const KoalaSpritesSolution out = solve(Format::koalaspr, target, no_sprites(), DitherMethod::floyd);
    // The same picture worked out step by step: the cells of the background choice, then the dither.
    const Dither dither{.method = DitherMethod::floyd};
    const RgbImage wide = target.halve_width();
    const std::vector<Lab> wide_lab = to_lab(wide);
    const MixPlan plan = drawn_mix_plan(lab_palette(), dither, DitherMethod::floyd, 1, 1);
    const std::vector<float> costs = compute_cell_pair_costs(wide_lab, 160, 200, lab_palette(), 4, 8, plan, dither.spread);
    const auto [background, masks] = choose_background(costs, 32, 3, std::nullopt, ALL_COLORS,
                                                       list_background_candidates(wide_lab, lab_palette(), ALL_COLORS, 4));
    const std::vector<ColorMask> pixel_masks = expand_cell_masks(masks, 160, 200, 4, 8);
    const std::vector<std::uint8_t> dithered =
        dither_picture(wide, lab_palette(), dither, std::span<const ColorMask>(pixel_masks), std::nullopt, 2, 1);
    EXPECT_EQ(out.background, background);
    for (std::size_t i = 0; i < out.pixels.data.size(); ++i) ASSERT_EQ(out.pixels.data[i], dithered[i / 2]) << i;
}

TEST(SolveKoalaSprites, ABackgroundOptionIsTheBackgroundAndTheBordersHoldItAlone) {
    for (const Format format : {Format::koalaspr, Format::koalabdr}) {
        const CanvasGeometry canvas = canvas_geometry(format);
        const KoalaSpritesSolution out =
            solve(format, photo_like(canvas.w, canvas.h), no_sprites(), DitherMethod::pair2, 0, 6);
        EXPECT_EQ(out.background, 6);
        for (std::size_t y = 0; y < canvas.h; ++y) {
            if (y >= canvas.bitmap_y && y < canvas.bitmap_y + 200) continue;
            for (std::size_t x = 0; x < canvas.w; ++x) ASSERT_EQ(out.pixels.at(x, y), 6) << x << " " << y;
        }
    }
}

TEST(SolveKoalaSprites, TheBordersPayForTheBackground) {
    // The window is grey, the open borders are blue: only a blue background shows the borders.
    const CanvasGeometry canvas = canvas_geometry(Format::koalabdr);
    const RgbImage target = target_of(canvas.w, canvas.h, [&](std::size_t, std::size_t y) {
        return palette_color(y >= 32 && y < 232 ? 12 : 6);
    });
    const KoalaSpritesSolution out = solve(Format::koalabdr, target, no_sprites());
    EXPECT_EQ(out.background, 6);
    EXPECT_EQ(out.pixels.at(100, 10), 6);
    EXPECT_EQ(out.pixels.at(100, 100), 12);
}

TEST(SolveKoalaSprites, TheSharedColours) {
    const RgbImage photo = photo_like(320, 200);
    // One colour allowed: everything is that colour.
    const KoalaSpritesSolution single = solve(Format::koalaspr, photo, no_sprites(), DitherMethod::pair2, colors_mask({5}));
    EXPECT_EQ(single.shared, (SharedColors{5, 5}));
    EXPECT_EQ(single.background, 5);
    EXPECT_TRUE(std::ranges::all_of(single.pixels.data, [](std::uint8_t c) { return c == 5; }));

    // $D025 fixed: $D026 is chosen beside it, never it nor the background.
    SpriteOptions fixed = no_sprites();
    fixed.d025 = 6;
    const KoalaSpritesSolution beside = solve(Format::koalaspr, photo, fixed);
    EXPECT_EQ(beside.shared[0], 6);
    EXPECT_NE(beside.shared[1], 6);
    EXPECT_NE(beside.shared[1], beside.background);
    // Neither fixed: two different colours, neither the background.
    const KoalaSpritesSolution free = solve(Format::koalaspr, photo, no_sprites());
    EXPECT_NE(free.shared[0], free.shared[1]);
    EXPECT_NE(free.shared[0], free.background);
    // Both fixed: as they are.
    fixed.d026 = 9;
    EXPECT_EQ(solve(Format::koalaspr, photo, fixed).shared, (SharedColors{6, 9}));
}

// Whether canvas pixel (x, y) lies in a sprite's box.
bool in_a_box(std::span<const PlacedSprite> sprites, std::size_t x, std::size_t y) {
    return std::ranges::any_of(sprites, [&](const PlacedSprite& s) {
        return x >= static_cast<std::size_t>(s.x) && x < static_cast<std::size_t>(s.x) + 24 &&
               y >= static_cast<std::size_t>(s.y) && y < static_cast<std::size_t>(s.y) + 21;
    });
}

TEST(SolveKoalaSprites, APinnedSpriteStaysWithItsColour) {
    // Two pins on a full screen, one keeping colour 14, where a flat picture needs no sprite at all.
    const CanvasGeometry canvas = canvas_geometry(Format::koalafull);
    SpriteOptions options = no_sprites();
    options.pins = {testing::pin_at(100, 60, PinKind::mc, 14), testing::pin_at(200, 120, PinKind::hires)};
    const RgbImage photo = photo_like(canvas.w, canvas.h);
    for (const RgbImage& target : {flat_target(Format::koalafull, 9), photo}) {
        const KoalaSpritesSolution out = solve(Format::koalafull, target, options);
        ASSERT_EQ(out.sprites.size(), 2u);
        EXPECT_EQ(out.sprites[0], (PlacedSprite{std::size_t{0}, 100, 60, true, 14}));
        EXPECT_EQ(out.sprites[1].pin, std::size_t{1});
        EXPECT_FALSE(out.sprites[1].multicolor);
        EXPECT_GE(out.counts.error_maps, 2u);  // the pruning ran: the reference and one current map
        // Each window cell outside the boxes holds the background and at most three more.
        for (std::size_t cy = canvas.bitmap_y; cy < canvas.bitmap_y + 200; cy += 8)
            for (std::size_t cx = canvas.bitmap_x; cx < canvas.bitmap_x + 320; cx += 8) {
                std::set<std::uint8_t> colors;
                for (std::size_t y = cy; y < cy + 8; ++y)
                    for (std::size_t x = cx; x < cx + 8; ++x)
                        if (!in_a_box(out.sprites, x, y) && out.pixels.at(x, y) != out.background)
                            colors.insert(out.pixels.at(x, y));
                ASSERT_LE(colors.size(), 3u) << cx << " " << cy;
            }
        // Outside the window and the boxes only the background shows.
        for (std::size_t y = 0; y < canvas.h; ++y)
            for (std::size_t x = 0; x < canvas.w; ++x) {
                const bool window = x >= 32 && x < 352 && y >= 32 && y < 232;
                if (!window && !in_a_box(out.sprites, x, y)) {
                    ASSERT_EQ(out.pixels.at(x, y), out.background) << x << " " << y;
                }
            }
    }
}

TEST(SolveKoalaSprites, TheSameWhateverTheWorkers) {
    const RgbImage target = photo_like(320, 200);
    KoalaSpritesSolution one, eight;
    {
        const ThreadCap cap(1);
        one = solve(Format::koalaspr, target, SpriteOptions{}, DitherMethod::bayer4);
    }
    {
        const ThreadCap cap(8);
        eight = solve(Format::koalaspr, target, SpriteOptions{}, DitherMethod::bayer4);
    }
    EXPECT_FALSE(one.sprites.empty());
    EXPECT_EQ(one.pixels, eight.pixels);
    EXPECT_EQ(one.sprites, eight.sprites);
    EXPECT_EQ(one.shared, eight.shared);
    EXPECT_EQ(one.background, eight.background);
    EXPECT_EQ(one.pin_failures, eight.pin_failures);
}

}  // namespace
}  // namespace kelvorin::core
