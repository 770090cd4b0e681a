/*
 * Checks the sums that rank sprite places by gain, the choice of a sprite's kind and colour from
 * them, and the error map comparing a picture with its target. Small hand-made canvases go through
 * build_placement_maps, and the resulting maps are compared with slow sums taken straight from the
 * per-pixel gains. The same kind of maps then feed best_kind_and_color, where a map that is off
 * holds minus infinity and ties go to the first kind and colour. The error map is tested apart
 * from these, on a picture and a target drawn from it.
 */
#include "core/koalaspr/gains.hpp"

#include "core/koalaspr/error_map.hpp"
#include "tests/core/koalaspr/gain_maps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvorin::core {
namespace {

using testing::flat_gains;
using testing::random_gains;
using testing::set_block;

// The gain in a map that is off. Any finite gain beats it, even a negative one, so such a map can
// win only when every other one tried is off too.
constexpr double NOTHING = -std::numeric_limits<double>::infinity();
// A small canvas: 32 x 48 wide pixels, 21 x 28 candidates.
constexpr std::size_t W = 64, H = 48;

// Fixes the canvas to W x H; a place off it gives 0, so the sums below may run past the edges.
double gain_at(const std::vector<float>& gains, std::int64_t u, std::int64_t v, std::size_t color) {
    return testing::gain_at(gains, W, H, u, v, color);
}

double sum_over(const std::vector<float>& gains, std::size_t color, std::int64_t u0, std::int64_t v0, std::int64_t cols,
                std::int64_t lines) {
    double sum = 0;
    for (std::int64_t v = v0; v < v0 + lines; ++v)
        for (std::int64_t u = u0; u < u0 + cols; ++u) sum += gain_at(gains, u, v, color);
    return sum;
}

// A sprite covers 12 wide pixels by 21 lines, 252 in all, with (c, r) its top left corner.
double box_of(const std::vector<float>& gains, std::size_t color, std::int64_t c, std::int64_t r) {
    return sum_over(gains, color, c, r, 12, 21);
}
// The border of 3 wide pixels on either side and 4 lines above and below: 18 × 29 - 252 = 270
// pixels when it lies wholly on the canvas.
double ring_of(const std::vector<float>& gains, std::size_t color, std::int64_t c, std::int64_t r) {
    return sum_over(gains, color, c - 3, r - 4, 18, 29) - box_of(gains, color, c, r);
}

TEST(PlacementMaps, BoxAndRingSumsMatchBruteForce) {
    const SpriteGainMaps gains = random_gains(W, H, 11);
    for (const float blend : {0.0f, 0.5f, 1.0f}) {
        const PlacementMaps maps = build_placement_maps(gains, 0, 1, 2, SpriteKinds::both, blend, W, H);
        ASSERT_EQ(maps.cols, 21u);
        ASSERT_EQ(maps.rows, 28u);
        // Scales the ring's 270 pixels to the box's 252, so that a blend of 1 weighs both alike.
        // The comparison is exact, so the maps must work the factor out in double as well.
        const double factor = static_cast<double>(blend) * 252.0 / 270.0;
        EXPECT_EQ(maps.ring_factor, factor);
        for (std::size_t kind = 0; kind < 2; ++kind)
            for (std::size_t color = 0; color < 16; ++color) {
                // The mask 0 allows every colour, so only the two shared colours are off, and only
                // for multicolour sprites, which already have them from the shared registers.
                const bool disabled = kind == MULTICOLOR_KIND && (color == 1 || color == 2);
                EXPECT_EQ(maps.enabled[kind][color], !disabled);
                const std::vector<float>& per_pixel = kind == HIRES_KIND ? gains.hires : gains.multicolor;
                for (std::size_t r = 0; r < maps.rows; ++r)
                    for (std::size_t c = 0; c < maps.cols; ++c) {
                        const std::size_t k = maps.candidate(c, r);
                        if (disabled) {
                            ASSERT_EQ(maps.gain[kind][color][k], NOTHING);
                            continue;
                        }
                        const auto cc = static_cast<std::int64_t>(c), rr = static_cast<std::int64_t>(r);
                        const double box = box_of(per_pixel, color, cc, rr), ring = ring_of(per_pixel, color, cc, rr);
                        ASSERT_NEAR(maps.base[kind][color][k], box, 1e-9 * box);
                        // The tolerance grows with box + ring, not with their difference, which
                        // can be close to 0 while both sums are large.
                        ASSERT_NEAR(maps.gain[kind][color][k], box - factor * ring, 1e-9 * (box + ring));
                        // Without a ring share the gain must be the box sum to the last bit, not
                        // just close to it.
                        if (blend == 0.0f) {
                            ASSERT_EQ(maps.gain[kind][color][k], maps.base[kind][color][k]);
                        }
                    }
            }
        // The best-of map is the greatest of the enabled maps.
        for (std::size_t k = 0; k < maps.best.size(); ++k) {
            double best = NOTHING;
            for (std::size_t kind = 0; kind < 2; ++kind)
                for (std::size_t color = 0; color < 16; ++color)
                    if (maps.enabled[kind][color]) best = std::max(best, maps.gain[kind][color][k]);
            ASSERT_EQ(maps.best[k], best);
        }
    }
}

TEST(PlacementMaps, TheMarginGivesNothingBeyondTheCanvas) {
    // Flat gains of 1 at a blend of 1: inside, the ring takes off the whole box's worth; at column 0
    // the ring lacks the three columns left of the canvas.
    const PlacementMaps maps = build_placement_maps(flat_gains(W, H, 1.0f), 0, 1, 2, SpriteKinds::both, 1.0f, W, H);
    const double factor = 252.0 / 270.0;
    EXPECT_NEAR(maps.gain[HIRES_KIND][0][maps.candidate(5, 10)], 0.0, 1e-9);
    // Here 15 × 29 - 252 = 183 ring pixels count, which leaves 252 - 170.8 = 81.2.
    EXPECT_NEAR(maps.gain[HIRES_KIND][0][maps.candidate(0, 10)], 252 - factor * (15 * 29 - 252), 1e-9);
    // In the corner the four lines above are missing too: 15 × 25 - 252 = 123 ring pixels count,
    // which leaves 137.2.
    EXPECT_NEAR(maps.gain[HIRES_KIND][0][maps.candidate(0, 0)], 252 - factor * (15 * 25 - 252), 1e-9);
}

TEST(PlacementMaps, DisabledMaps) {
    // Colours 4 and 9 allowed; kinds hires leaves the multicolour maps out; the best-of map follows.
    const SpriteGainMaps gains = random_gains(W, H, 13);
    const PlacementMaps hires = build_placement_maps(gains, 0x0210, 4, 5, SpriteKinds::hires, 0.5f, W, H);
    for (std::size_t color = 0; color < 16; ++color) {
        EXPECT_EQ(hires.enabled[HIRES_KIND][color], color == 4 || color == 9) << color;
        EXPECT_FALSE(hires.enabled[MULTICOLOR_KIND][color]);
    }
    // With every map disabled nothing gains anywhere.
    const PlacementMaps none = build_placement_maps(gains, 0x0003, 0, 1, SpriteKinds::mc, 0.5f, W, H);
    // The mask allows colours 0 and 1, which are also the shared ones, so no multicolour map is
    // left, and the kind turns the hires ones off.
    for (const double best : none.best) ASSERT_EQ(best, NOTHING);
}

TEST(SpriteKindAndColor, TheGreatestGainTheFirstOfEquals) {
    // The mask and shared colours given here have to be those the maps were built with: the choice
    // falls back on them when the maps hold nothing finite.
    const auto choose = [](const PlacementMaps& maps, PinKind kind, OptionalColor own, ColorMask allowed = 0,
                           std::uint8_t d025 = 1, std::uint8_t d026 = 2) {
        return best_kind_and_color(maps, 20, 10, kind, own, allowed, d025, d026);
    };
    // Equal gains: hires, colour 0.
    const PlacementMaps flat = build_placement_maps(flat_gains(W, H, 1.0f), 0, 1, 2, SpriteKinds::both, 0.5f, W, H);
    EXPECT_EQ(choose(flat, PinKind::automatic, std::nullopt), (SpriteChoice{false, 0}));
    EXPECT_EQ(choose(flat, PinKind::mc, std::nullopt), (SpriteChoice{true, 0}));

    // Colour 4 gains most but isn't allowed; colour 6 gains next, more as multicolour.
    SpriteGainMaps gains = flat_gains(W, H, 1.0f);
    // The blocks fill the canvas, so the ring takes the same share from each colour and the order
    // follows the pixel values: box sums of 1512 for multicolour 6, 1260 for hires 6 and 252 for
    // the plain colours.
    set_block(gains, W, 0, 0, W / 2, H, 4, 9.0f);
    set_block(gains, W, 0, 0, W / 2, H, 6, 5.0f, true, false);
    set_block(gains, W, 0, 0, W / 2, H, 6, 6.0f, false, true);
    const ColorMask no_4 = static_cast<ColorMask>(0xFFFF & ~(1u << 4));
    const PlacementMaps maps = build_placement_maps(gains, no_4, 1, 2, SpriteKinds::both, 0.5f, W, H);
    EXPECT_EQ(choose(maps, PinKind::automatic, std::nullopt, no_4), (SpriteChoice{true, 6}));
    EXPECT_EQ(choose(maps, PinKind::hires, std::nullopt, no_4), (SpriteChoice{false, 6}));
    // An own colour is kept whatever it gains, the disallowed one too.
    EXPECT_EQ(choose(maps, PinKind::automatic, std::uint8_t{4}, no_4), (SpriteChoice{false, 4}));
    // Colour 1 is shared, so its multicolour map is off, yet as an own colour it stays.
    EXPECT_EQ(choose(maps, PinKind::mc, std::uint8_t{1}, no_4), (SpriteChoice{true, 1}));
    // kinds hires: never a multicolour sprite from the maps.
    const PlacementMaps hires = build_placement_maps(gains, no_4, 1, 2, SpriteKinds::hires, 0.5f, W, H);
    EXPECT_EQ(choose(hires, PinKind::automatic, std::nullopt, no_4), (SpriteChoice{false, 6}));
    // A shared colour is no multicolour sprite's own: 6 shared leaves hires 6 the best.
    const PlacementMaps shared = build_placement_maps(gains, no_4, 6, 2, SpriteKinds::both, 0.5f, W, H);
    EXPECT_EQ(choose(shared, PinKind::automatic, std::nullopt, no_4, 6, 2), (SpriteChoice{false, 6}));
    // With 4 disallowed and 6 shared, the multicolour maps left all gain the same, and the lowest
    // colour, 0, wins.
    EXPECT_EQ(choose(shared, PinKind::mc, std::nullopt, no_4, 6, 2), (SpriteChoice{true, 0}));

    // Every map of the kinds tried minus infinity: the first kind with the first spare colour, for
    // multicolour not a shared one.
    const ColorMask three = 0x0282;  // colours 1, 7, 9
    const PlacementMaps mc_only = build_placement_maps(gains, three, 1, 7, SpriteKinds::mc, 0.5f, W, H);
    EXPECT_EQ(choose(mc_only, PinKind::hires, std::nullopt, three, 1, 7), (SpriteChoice{false, 1}));
    const PlacementMaps hires_only = build_placement_maps(gains, three, 1, 7, SpriteKinds::hires, 0.5f, W, H);
    // Colours 1 and 7 are allowed but shared, so the first spare one for a multicolour sprite is
    // 9.
    EXPECT_EQ(choose(hires_only, PinKind::mc, std::nullopt, three, 1, 7), (SpriteChoice{true, 9}));
    const ColorMask shared_two = 0x0082;  // colours 1 and 7, both shared
    const PlacementMaps nothing = build_placement_maps(gains, shared_two, 1, 7, SpriteKinds::mc, 0.5f, W, H);
    EXPECT_EQ(choose(nothing, PinKind::automatic, std::nullopt, shared_two, 1, 7), (SpriteChoice{false, 1}));
    // No allowed colour is unshared here, so the first allowed one is taken even though it is
    // shared.
    EXPECT_EQ(choose(nothing, PinKind::mc, std::nullopt, shared_two, 1, 7), (SpriteChoice{true, 1}));
}

TEST(PlacementErrorMap, ThePalettesOwnRenderingOfTheTargetIsPerfect) {
    const PaletteColors& palette = builtin_palette("colodore");
    IndexImage picture(40, 30);
    // Steps of 7 run through all 16 colours in any 16 pixels of a row, and i / 40 shifts the
    // pattern from row to row.
    for (std::size_t i = 0; i < picture.data.size(); ++i)
        picture.data[i] = static_cast<std::uint8_t>((i * 7 + i / 40) % 16);
    RgbImage target(40, 30);
    for (std::size_t i = 0; i < target.data.size(); ++i) target.data[i] = palette_rgb(palette, picture.data[i]);
    const PlacementTarget filtered = filter_placement_target(target, palette);
    const std::vector<float> same = placement_error_map(filtered, picture);
    ASSERT_EQ(same.size(), picture.data.size());
    // Exactly 0, without a tolerance: picture and target must filter to the same floats.
    for (const float e : same) ASSERT_EQ(e, 0.0f);

    // Only the low four bits name the colour; another colour costs; rows are what the pixels fill.
    IndexImage marked = picture;
    for (auto& p : marked.data) p = static_cast<std::uint8_t>(p | 0xF0);
    EXPECT_EQ(placement_error_map(filtered, marked), same);
    IndexImage other = picture;
    // Pixel 615 is column 15 of row 15, away from the edges; flipping the lowest bit turns its
    // colour 0 into 1, so it stays a valid colour.
    other.data[615] ^= 1;
    const std::vector<float> errors = placement_error_map(filtered, other);
    EXPECT_GT(errors[615], 1.0f);
    // The row width comes from the target, not from this picture's 407 × 1: 407 pixels fill 10
    // rows of 40, and the last 7 are dropped.
    const IndexImage shorter(std::vector<std::uint8_t>(picture.data.begin(), picture.data.begin() + 407), 407, 1);
    EXPECT_EQ(placement_error_map(filtered, shorter).size(), 400u);
}

}  // namespace
}  // namespace kelvorin::core
