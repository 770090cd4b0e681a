#include "core/optimize/perceptual_model.hpp"

#include "tests/core/cells/photo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelvorin::core {
namespace {

const PaletteColors& palette() { return BUILTIN_PALETTES[0].rgb; }

IndexImage random_rendering(std::size_t w, std::size_t h, std::mt19937& random) {
    IndexImage out(w, h);
    for (auto& v : out.data) v = static_cast<std::uint8_t>(random() % 16);
    return out;
}

TEST(PerceptualModel, RadiiOfEachPixelShape) {
    const RgbImage target = photo_like(24, 24);
    const IndexImage rendering(24, 24, 0);
    const struct {
        std::size_t pw, ph, rx, ry;
    } cases[] = {{1, 1, 9, 9}, {2, 1, 5, 9}, {4, 4, 3, 3}};
    for (const auto& c : cases) {
        const PerceptualModel model(target, rendering, palette(), c.pw, c.ph);
        EXPECT_EQ(model.radius_x, c.rx);
        EXPECT_EQ(model.radius_y, c.ry);
    }
}

TEST(PerceptualModel, AgreesWithTheMetricOnAWholeRendering) {
    std::mt19937 random(3);
    const RgbImage target = photo_like(40, 24);
    const IndexImage rendering = random_rendering(40, 24, random);
    const PerceptualModel model(target, rendering, palette(), 2, 1);
    EXPECT_NEAR(model.mean_error(), mean_indexed_error(target, rendering, palette(), {2, 1}), 1e-3);
}

TEST(PerceptualModel, TwoHundredChangesEqualAFreshRendering) {
    for (const auto [pw, ph, cw, ch] : {std::array<std::size_t, 4>{2, 1, 4, 8}, {1, 1, 8, 8}}) {
        std::mt19937 random(17);
        const std::size_t w = 48, h = 40;
        const RgbImage target = photo_like(w, h);
        IndexImage rendering = random_rendering(w, h, random);
        PerceptualModel model(target, rendering, palette(), pw, ph);
        for (int change = 0; change < 200; ++change) {
            const std::size_t x = random() % (w - cw + 1), y = random() % (h - ch + 1);
            std::vector<std::uint8_t> old(cw * ch), next(cw * ch);
            for (std::size_t j = 0; j < ch; ++j)
                for (std::size_t i = 0; i < cw; ++i) {
                    old[j * cw + i] = rendering.at(x + i, y + j);
                    // Some pixels keep their colour, as in a real trial.
                    next[j * cw + i] = random() % 3 ? static_cast<std::uint8_t>(random() % 16) : old[j * cw + i];
                }
            const auto patch = model.cell_error_change(x, y, cw, ch, old, next);
            if (!patch) continue;
            double before = 0;
            for (float e : model.errors) before += e;
            model.update_errors(*patch);
            double after = 0;
            for (float e : model.errors) after += e;
            EXPECT_NEAR(after - before, patch->change, 2e-3);
            for (std::size_t j = 0; j < ch; ++j)
                for (std::size_t i = 0; i < cw; ++i) rendering.at(x + i, y + j) = next[j * cw + i];
        }
        PerceptualModel fresh(target, rendering, palette(), pw, ph);
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < w * h; ++i) ASSERT_NEAR(model.planes[c][i], fresh.planes[c][i], 1e-4) << c << " " << i;
        // The errors (up to ~100 on a random rendering) agree to 1e-4 of their size: Lab's cube root
        // magnifies the planes' rounding.
        for (std::size_t i = 0; i < w * h; ++i)
            ASSERT_NEAR(model.errors[i], fresh.errors[i], 1e-4 * std::max(1.0f, fresh.errors[i])) << i;
        // set_rendering on the changed model lands on the fresh state exactly.
        model.set_rendering(rendering);
        EXPECT_EQ(model.errors, fresh.errors);
    }
}

TEST(PerceptualModel, WindowsStayInsideThePictureAndCellsUnchangedGiveNoPatch) {
    const RgbImage target = photo_like(40, 32);
    const IndexImage rendering(40, 32, 6);
    const PerceptualModel model(target, rendering, palette(), 2, 1);
    const std::vector<std::uint8_t> same(32, 6), changed(32, 1);
    EXPECT_FALSE(model.cell_error_change(0, 0, 4, 8, same, same));
    EXPECT_FALSE(model.cell_error_change(36, 24, 4, 8, same, same));
    const auto corner = model.cell_error_change(0, 0, 4, 8, same, changed);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->x0, 0u);
    EXPECT_EQ(corner->y0, 0u);
    EXPECT_EQ(corner->width, 4u + 5u);
    EXPECT_EQ(corner->height, 8u + 9u);
    const auto right = model.cell_error_change(36, 8, 4, 8, same, changed);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->x0 + right->width, 40u);
    EXPECT_EQ(right->y0, 0u);
    EXPECT_EQ(right->height, 8u + 8u + 9u);
    // A uniform rendering blurs to the same value at the border as in the middle.
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(model.planes[c][0], model.planes[c][16 * 40 + 20], 1e-6);
}

TEST(PerceptualModel, OnePixelChangesPlanesOnlyWithinTheRadii) {
    const RgbImage target = photo_like(40, 40);
    const IndexImage rendering(40, 40, 0);
    const PerceptualModel model(target, rendering, palette(), 2, 1);
    std::vector<std::uint8_t> old(32, 0), next(32, 0);
    next[3 * 4 + 1] = 1;  // pixel (17, 19) of the cell at (16, 16)
    const auto patch = model.cell_error_change(16, 16, 4, 8, old, next);
    ASSERT_TRUE(patch);
    for (std::size_t r = 0; r < patch->height; ++r)
        for (std::size_t l = 0; l < patch->width; ++l) {
            const std::size_t x = patch->x0 + l, y = patch->y0 + r;
            const bool near = x + 5 >= 17 && x <= 17 + 5 && y + 9 >= 19 && y <= 19 + 9;
            if (!near) {
                for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(patch->delta[c][r * patch->width + l], 0.0f);
            }
        }
    EXPECT_NE(patch->delta[0][(19 - patch->y0) * patch->width + (17 - patch->x0)], 0.0f);
}

}  // namespace
}  // namespace kelvorin::core
