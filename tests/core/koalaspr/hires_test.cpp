#include "core/koalaspr/hires.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/koalaspr/sprite_colors.hpp"
#include "core/parallel.hpp"
#include "tests/core/cells/photo.hpp"
#include "tests/core/koalaspr/solver_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace kelvorin::core {
namespace {

using testing::colors_mask;
using testing::flat_target;
using testing::lab_palette;
using testing::palette_bytes;
using testing::palette_color;
using testing::target_of;

HiresSolveContext context_of(Format format, const RgbImage& target, ColorMask allowed = 0,
                             Dither dither = Dither{.method = DitherMethod::floyd}, SpriteOptions options = {}) {
    const CanvasGeometry canvas = canvas_geometry(format);
    return build_hires_solve_context(target, filter_placement_target(target, palette_bytes()), lab_palette(), allowed,
                                     dither, std::nullopt, options, canvas);
}

float distance(std::uint8_t a, std::uint8_t b) { return std::sqrt(squared_distance(lab_palette()[a], lab_palette()[b])); }

TEST(HiresSolveContext, TheBitmapAloneWithItsCandidates) {
    // Every pair holding 7 costs nothing: the first in the table, (0, 7), wins, and its lower colour
    // is the background.
    const HiresSolveContext plain = context_of(Format::hiresspr, flat_target(Format::hiresspr, 7));
    EXPECT_EQ(plain.start_masks, std::vector<ColorMask>(40 * 25, colors_mask({0, 7})));
    EXPECT_EQ(plain.start_backgrounds, std::vector<std::uint8_t>(40 * 25, 0));
    EXPECT_TRUE(std::ranges::all_of(plain.current.data, [](std::uint8_t c) { return c == 7; }));
    for (const BorderStats& s : plain.border_stats) EXPECT_EQ(s, BorderStats{});

    // Outside the window the bitmap is black; beside a 384-wide window, the last cell's background.
    const HiresSolveContext full = context_of(Format::hiresfull, flat_target(Format::hiresfull, 7));
    EXPECT_EQ(full.start_masks[0], colors_mask({0}));
    EXPECT_EQ(full.start_masks[4 * 48 + 43], colors_mask({0, 7}));
    EXPECT_EQ(full.start_backgrounds[4 * 48 + 43], 7);  // the border's colour
    EXPECT_EQ(full.start_backgrounds[4 * 48 + 42], 0);
    EXPECT_EQ(full.current.at(100, 10), 0);
    EXPECT_EQ(full.current.at(370, 100), 7);
    EXPECT_EQ(full.current.at(10, 100), 7);
    EXPECT_EQ(full.current.at(10, 32), 0);
    EXPECT_EQ(full.border_stats[4 * 48 + 43].nearest_counts[7], 512);
}

TEST(HiresSpriteGains, WhatASpriteColourSavesOverTheBitmap) {
    // A picture of colour 7 over cells of black alone (a colour list of 0 and 7 with 7 only for
    // sprites): a sprite of 7 saves the whole distance, at both halves of a wide pixel.
    const HiresSolveContext c = context_of(Format::hiresspr, flat_target(Format::hiresspr, 7), 0,
                                           Dither{.method = DitherMethod::none});
    const std::vector<ColorMask> black(40 * 25, colors_mask({0}));
    const std::vector<std::uint8_t> backgrounds(40 * 25, 0);
    const std::vector<float> gains = compute_hires_sprite_gains(c, black, backgrounds, std::nullopt);
    ASSERT_EQ(gains.size(), 16u * 160 * 200);
    for (const std::size_t wide : {std::size_t{0}, std::size_t{160 * 100 + 77}}) {
        EXPECT_FLOAT_EQ(gains[16 * wide + 7], 2 * distance(0, 7));
        EXPECT_EQ(gains[16 * wide + 0], 0.0f);
        // A colour between pays what it comes nearer.
        for (std::uint8_t k = 1; k < 16; ++k)
            EXPECT_FLOAT_EQ(gains[16 * wide + k], 2 * std::max(0.0f, distance(0, 7) - distance(k, 7))) << int(k);
    }
    // Only inside the boxes when asked, and never a colour that isn't allowed.
    std::vector<std::uint8_t> in_box(160 * 200, 0);
    in_box[160 * 100 + 77] = 1;
    const std::vector<float> boxed = compute_hires_sprite_gains(c, black, backgrounds, std::span<const std::uint8_t>(in_box));
    EXPECT_EQ(boxed[16 * (160 * 100 + 78) + 7], 0.0f);
    EXPECT_FLOAT_EQ(boxed[16 * (160 * 100 + 77) + 7], 2 * distance(0, 7));
    const HiresSolveContext without_seven =
        context_of(Format::hiresspr, flat_target(Format::hiresspr, 7), 0xFFFF & ~(1u << 7), Dither{.method = DitherMethod::none});
    EXPECT_EQ(compute_hires_sprite_gains(without_seven, black, backgrounds, std::nullopt)[16 * 5 + 7], 0.0f);
}

// The colours a sprite of `s` may add at canvas pixel (x, y), or none outside its box.
std::optional<std::vector<std::uint8_t>> box_colors(std::span<const PlacedSprite> sprites, SharedColors shared,
                                                    std::size_t x, std::size_t y) {
    for (const PlacedSprite& s : sprites)
        if (x >= static_cast<std::size_t>(s.x) && x < static_cast<std::size_t>(s.x) + 24 &&
            y >= static_cast<std::size_t>(s.y) && y < static_cast<std::size_t>(s.y) + 21)
            return sprite_colors_of(s, shared);
    return std::nullopt;
}

// Every window cell shows at most two bitmap colours: those outside the boxes, and inside a box
// any that isn't the box's sprite's.
void expect_two_colours_a_cell(const IndexImage& shown, std::span<const PlacedSprite> sprites, SharedColors shared,
                               const CanvasGeometry& canvas) {
    for (std::size_t cy = canvas.bitmap_y; cy < canvas.bitmap_y + 200; cy += 8)
        for (std::size_t cx = canvas.bitmap_x; cx < canvas.bitmap_x + 320; cx += 8) {
            std::set<std::uint8_t> bitmap;
            for (std::size_t y = cy; y < cy + 8; ++y)
                for (std::size_t x = cx; x < cx + 8; ++x) {
                    const std::uint8_t c = shown.at(x, y);
                    const auto sprite = box_colors(sprites, shared, x, y);
                    if (!sprite || std::ranges::find(*sprite, c) == sprite->end()) bitmap.insert(c);
                }
            ASSERT_LE(bitmap.size(), 2u) << cx << " " << cy;
        }
}

const SharedColors SHARED{1, 11};

struct Solved {
    HiresSolveContext context;
    std::vector<PlacedSprite> sprites;
    IndexImage shown;
};

// A photo solved under two sprites: a hires one at (x0, y0) keeping its pin's colour 14 and a free
// multicolour one at (x1, y1).
Solved solve_two_sprites(Format format, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                         DitherMethod method) {
    SpriteOptions options;
    options.pins = {testing::pin_at(x0, y0, PinKind::hires, 14)};
    const CanvasGeometry canvas = canvas_geometry(format);
    Solved out{context_of(format, photo_like(canvas.w, canvas.h), 0, Dither{.method = method}, options),
               {{std::size_t{0}, x0, y0, false, 14}, {std::nullopt, x1, y1, true, 0}},
               {}};
    out.shown = solve_hires_sprites(out.context, out.sprites, SHARED);
    return out;
}

TEST(SolveHiresSprites, EachCellShowsTwoColoursAndItsSpritesColours) {
    const Solved s = solve_two_sprites(Format::hiresspr, 100, 60, 200, 120, DitherMethod::floyd);
    EXPECT_EQ(s.sprites[0].own, 14);
    EXPECT_EQ(s.sprites[0].x, 100);
    EXPECT_EQ(s.sprites[1].y, 120);
    EXPECT_NE(s.sprites[1].own, 1);
    EXPECT_NE(s.sprites[1].own, 11);
    expect_two_colours_a_cell(s.shown, s.sprites, SHARED, s.context.geometry);
}

TEST(SolveHiresSprites, TheOpenBordersShowBlackOutsideTheSprites) {
    const Solved s = solve_two_sprites(Format::hiresbdr, 100, 4, 200, 120, DitherMethod::bayer4);  // one in the top border
    EXPECT_EQ(s.sprites[0].own, 14);
    bool sprite_shows = false;
    for (std::size_t y = 0; y < s.shown.h; ++y) {
        if (y >= 32 && y < 232) continue;
        for (std::size_t x = 0; x < s.shown.w; ++x) {
            const auto sprite = box_colors(s.sprites, SHARED, x, y);
            const std::uint8_t v = s.shown.at(x, y);
            if (!sprite) {
                ASSERT_EQ(v, 0) << x << " " << y;
                continue;
            }
            ASSERT_TRUE(v == 0 || std::ranges::find(*sprite, v) != sprite->end()) << x << " " << y;
            sprite_shows = sprite_shows || v == 14;
        }
    }
    EXPECT_TRUE(sprite_shows);
    expect_two_colours_a_cell(s.shown, s.sprites, SHARED, s.context.geometry);
}

TEST(SolveHiresSprites, TheSideBordersShowTheLastCellsBackground) {
    const Solved s = solve_two_sprites(Format::hiresfull, 360, 100, 120, 150, DitherMethod::floyd);  // one in the right border
    for (std::size_t y = 33; y < 232; ++y) {
        if (box_colors(s.sprites, SHARED, 0, y) || box_colors(s.sprites, SHARED, 383, y - 1)) continue;
        // The left border on line y and the right border on line y - 1 show one colour: the
        // background of that line's last window cell.
        const std::uint8_t left = s.shown.at(0, y);
        for (std::size_t x = 0; x < 32; ++x) ASSERT_EQ(s.shown.at(x, y), left) << x << " " << y;
        for (std::size_t x = 352; x < 384; ++x) ASSERT_EQ(s.shown.at(x, y - 1), left) << x << " " << y - 1;
    }
    for (std::size_t x = 0; x < 32; ++x) EXPECT_EQ(s.shown.at(x, 32), 0);
    expect_two_colours_a_cell(s.shown, s.sprites, SHARED, s.context.geometry);
}

TEST(ChooseCellPairWithSprites, TheSpriteShowsWhatTheCellNeedNot) {
    // Cell (5, 5) wants 7 on its top half and 2 on its bottom half; a sprite of 7 over the top half
    // leaves the cell free: every pair holding 2 then costs nothing, and the first of them, (0, 2), wins.
    const RgbImage target = target_of(320, 200, [](std::size_t x, std::size_t y) {
        if (x >= 40 && x < 48 && y >= 40 && y < 44) return palette_color(7);
        return palette_color(2);
    });
    const std::size_t cell = 5 * 40 + 5;
    std::vector<std::optional<SpriteOwner>> owners(160 * 200);
    for (std::size_t y = 40; y < 44; ++y)
        for (std::size_t u = 20; u < 24; ++u) owners[y * 160 + u] = SpriteOwner{0, 1};
    for (const ColorMask allowed : {ColorMask{0xFFFF}, static_cast<ColorMask>(0xFFFF & ~(1u << 7))}) {
        const HiresSolveContext c = context_of(Format::hiresspr, target, allowed, Dither{.method = DitherMethod::none});
        const std::vector<std::optional<std::vector<float>>> costs = cell_pixel_pair_costs(c, owners);
        EXPECT_TRUE(costs[cell].has_value());
        EXPECT_FALSE(costs[cell + 1].has_value());
        for (const bool multicolor : {false, true}) {
            const std::vector<PlacedSprite> sprites{{std::nullopt, 40, 40, multicolor, 7}};
            const HiresSpriteCover cover{sprites, {0, 1}, owners, costs};
            // A sprite colour that isn't allowed shows nothing: the pair is the one without sprites.
            const ColorMask pair = choose_cell_pair_with_sprites(c, cover, c.border_stats, cell);
            if (allowed == 0xFFFF) {
                EXPECT_EQ(c.start_masks[cell], colors_mask({2, 7}));
                EXPECT_EQ(pair, colors_mask({0, 2})) << multicolor;
            } else {
                EXPECT_EQ(pair, c.start_masks[cell]) << multicolor;
            }
            // A cell without pixel costs keeps the summed pair.
            EXPECT_EQ(choose_cell_pair_with_sprites(c, cover, c.border_stats, cell + 1), c.start_masks[cell + 1]);
        }
    }
}

TEST(SolveHiresSprites, TheSameWhateverTheWorkers) {
    const auto run = [](std::size_t workers) {
        const ThreadCap cap(workers);
        Solved s = solve_two_sprites(Format::hiresfull, 360, 100, 120, 150, DitherMethod::bayer4);
        return std::tuple{std::move(s.context.current), std::move(s.shown), std::move(s.sprites)};
    };
    EXPECT_EQ(run(1), run(8));
}

}  // namespace
}  // namespace kelvorin::core
