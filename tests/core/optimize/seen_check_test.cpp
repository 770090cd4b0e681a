#include "core/optimize/seen_check.hpp"

#include "core/color/delta_e.hpp"
#include "core/dither/linear_light.hpp"
#include "tests/core/cells/photo.hpp"

#include <gtest/gtest.h>

#include <random>

namespace kelvorin::core {
namespace {

const PaletteColors& palette() { return BUILTIN_PALETTES[0].rgb; }

// The measure of a flat picture is CIEDE2000 between its colour and the flat target: the blur of a
// flat plane is the plane, up to the edges too.
TEST(SeenCheck, AFlatRenderingIsItsColoursCiede2000) {
    RgbImage target(24, 16);
    for (Rgb& c : target.data) c = {180, 120, 60};
    const SeenCheck check(target, IndexImage(24, 16, 8), palette());
    const Lab orange = linear_to_lab(to_linear(palette_rgb(palette(), 8)));
    EXPECT_NEAR(check.mean_error(), ciede2000(linear_to_lab(to_linear(target.data[0])), orange), 1e-3);
}

// Accepted changes applied one by one leave the check where a fresh one on the changed picture is;
// it accepts only what lowers the measure.
TEST(SeenCheck, FollowsItsChangesAndAcceptsOnlyWhatLowersTheMeasure) {
    std::mt19937 random(5);
    const std::size_t w = 48, h = 40, cw = 8, ch = 8;
    const RgbImage target = photo_like(w, h);
    IndexImage rendering = random_rendering(w, h, random);
    SeenCheck check(target, rendering, palette());
    std::size_t accepted = 0, refused = 0;
    for (int change = 0; change < 120; ++change) {
        const std::size_t x = random() % (w - cw + 1), y = random() % (h - ch + 1);
        std::vector<std::uint8_t> old(cw * ch), next(cw * ch);
        for (std::size_t j = 0; j < ch; ++j)
            for (std::size_t i = 0; i < cw; ++i) {
                old[j * cw + i] = rendering.at(x + i, y + j);
                next[j * cw + i] = random() % 2 ? static_cast<std::uint8_t>(random() % 16) : old[j * cw + i];
            }
        const double before = check.mean_error();
        IndexImage changed = rendering;
        for (std::size_t j = 0; j < ch; ++j)
            for (std::size_t i = 0; i < cw; ++i) changed.at(x + i, y + j) = next[j * cw + i];
        const double after = seen_error(target, changed, palette());
        if (!check.accepts(x, y, cw, ch, old, next)) {
            ++refused;
            continue;
        }
        ++accepted;
        EXPECT_LT(after, before + 1e-6);
        check.apply(x, y, cw, ch, old, next);
        rendering = changed;
        EXPECT_NEAR(check.mean_error(), after, 1e-4);
    }
    EXPECT_GT(accepted, 0u);
    EXPECT_GT(refused, 0u);
}

// A change that brings in more pixels of a colour far in hue from their source is refused even
// where it lowers the measure; one that takes such pixels out is not held back by them.
TEST(SeenCheck, RefusesMorePixelsFarInHue) {
    // Skin: its hue lies near orange's and light red's, far from green's (5) and light blue's (14).
    RgbImage target(16, 16);
    for (Rgb& c : target.data) c = {200, 140, 110};
    const std::vector<std::uint8_t> flat(64, 10);
    std::vector<std::uint8_t> dotted = flat;
    dotted[9] = 5;
    const SeenCheck light_red(target, IndexImage(16, 16, 10), palette());
    EXPECT_FALSE(light_red.accepts(4, 4, 8, 8, flat, dotted));
    EXPECT_TRUE(far_in_hue(rgb_to_lab(target.data[0]), rgb_to_lab(palette_rgb(palette(), 5))));
    EXPECT_TRUE(far_in_hue(rgb_to_lab(target.data[0]), rgb_to_lab(palette_rgb(palette(), 14))));
    EXPECT_FALSE(far_in_hue(rgb_to_lab(target.data[0]), rgb_to_lab(palette_rgb(palette(), 8))));
    // Grey has no hue to be far from, nor has a grey source.
    EXPECT_FALSE(far_in_hue(rgb_to_lab(target.data[0]), rgb_to_lab(palette_rgb(palette(), 12))));
    EXPECT_FALSE(far_in_hue(rgb_to_lab({128, 128, 128}), rgb_to_lab(palette_rgb(palette(), 5))));

    // Green everywhere, to light red: fewer far pixels, and nearer the source.
    IndexImage green(16, 16, 5);
    const SeenCheck from_green(target, green, palette());
    EXPECT_TRUE(from_green.accepts(4, 4, 8, 8, std::vector<std::uint8_t>(64, 5), flat));
}

}  // namespace
}  // namespace kelvorin::core
