/*
 * Holds an incremental error model to references worked out another way: written-out colour
 * formulas, the whole-picture metric and a model built afresh. A model starts from a target, a
 * rendering of palette indices and the pixel shape, and keeps blurred planes plus one error a
 * pixel. cell_error_change only proposes: it returns a patch with the window, the plane deltas and
 * the summed change, or nothing. update_errors applies that patch, and the test has to write the
 * new indices into its own rendering, since the next proposal starts from them.
 */
#include "core/optimize/perceptual_model.hpp"

#include "tests/core/cells/photo.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>

namespace kelvorin::core {
namespace {

const PaletteColors& palette() { return BUILTIN_PALETTES[0].rgb; }

// The expected radii are 9 divided by the pixel's size and rounded up, so the blur reaches about
// as far whatever the shape: 9 / 2 gives 5 across, 9 / 4 gives 3.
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

// The Lab distance of the blurred pixel, or the CIE94 one that weighs chroma and hue differences
// down where the blurred target is saturated.
TEST(PerceptualModel, PixelErrorIsTheDistanceOfTheBlurredPixel) {
    for (const auto distance : {PerceptualModel::Distance::lab, PerceptualModel::Distance::cie94}) {
        std::mt19937 random(9);
        const RgbImage target = photo_like(30, 20);
        const IndexImage rendering = random_rendering(30, 20, random);
        const PerceptualModel model(target, rendering, palette(), 1, 1, distance);
        // Against the formulas with the library's cube root, over the whole range of lightness.
        for (std::size_t i = 0; i < 600; ++i) {
            for (const float shift : {0.0f, -0.2f, 0.5f, 3.0f}) {
                // The shift goes into the first plane here and into the first delta argument of
                // pixel_error below, so both sides describe the same hypothetical pixel while the
                // model stays as it is.
                const float o1 = model.planes[0][i] + shift, o2 = model.planes[1][i], o3 = model.planes[2][i];
                const auto& m = model.inverse_opponent;
                const float x = m[0][0] * o1 + m[0][1] * o2 + m[0][2] * o3, y = m[1][0] * o1 + m[1][1] * o2 + m[1][2] * o3,
                            z = m[2][0] * o1 + m[2][1] * o2 + m[2][2] * o3;
                const Lab lab{116 * lab_f(y) - 16, 500 * (lab_f(x / 0.9505f) - lab_f(y)),
                              200 * (lab_f(y) - lab_f(z / 1.089f))};
                const Lab& t = model.target_lab[i];
                float expected = std::sqrt(squared_distance(lab, t));
                if (distance == PerceptualModel::Distance::cie94) {
                    const float ct = std::hypot(t.a, t.b), dc = std::hypot(lab.a, lab.b) - ct;
                    // The hue difference is what the chroma difference leaves of the a, b
                    // distance. From (3, 4) to (6, 8) the squared distance is 25 and dc is 10 - 5
                    // = 5, so nothing is left; rounding could take such a result just below zero,
                    // hence the clamp.
                    const float dh2 =
                        std::max(0.0f, (lab.a - t.a) * (lab.a - t.a) + (lab.b - t.b) * (lab.b - t.b) - dc * dc);
                    // Only the target's chroma sets the weights, so swapping the two colours could
                    // change the result. At ct = 40 a chroma difference is divided by 2.8 and a
                    // hue difference by 1.6.
                    const float sc = 1 + 0.045f * ct, sh = 1 + 0.015f * ct;
                    expected = std::sqrt((lab.l - t.l) * (lab.l - t.l) + dc * dc / (sc * sc) + dh2 / (sh * sh));
                }
                EXPECT_NEAR(model.pixel_error(i, shift, 0, 0), expected, 1e-4f * std::max(1.0f, expected));
            }
        }
    }
}

TEST(PerceptualModel, AgreesWithTheMetricOnAWholeRendering) {
    std::mt19937 random(3);
    const RgbImage target = photo_like(40, 24);
    const IndexImage rendering = random_rendering(40, 24, random);
    const PerceptualModel model(target, rendering, palette(), 2, 1);
    EXPECT_NEAR(model.mean_error(), mean_indexed_error(target, rendering, palette(), {2, 1}), 1e-3);
}

// With the CIE94 distance too, the model blurs as the metric does: its errors are the weighted
// distances between the metric's blurred rendering and blurred target.
TEST(PerceptualModel, WeighsTheMetricsBlurredPixelsOnAWholeRendering) {
    std::mt19937 random(3);
    const RgbImage target = photo_like(40, 24);
    const IndexImage rendering = random_rendering(40, 24, random);
    const PerceptualModel model(target, rendering, palette(), 2, 1, PerceptualModel::Distance::cie94);
    std::vector<Rgb> shown(rendering.data.size());
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = palette_rgb(palette(), rendering.data[i]);
    const auto planes = blur_opponent_channels(convert_to_opponent_channels(shown), 40, 24, {2, 1});
    const std::vector<Lab> meant = spatial_filter(target, {2, 1});
    double sum = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Lab seen = opponent_to_lab(planes, i);
        EXPECT_NEAR(model.target_lab[i].l, meant[i].l, 1e-3);
        // distance measures against the model's own blurred target at pixel i, which is why the
        // lightness of that target is compared with the metric's just before.
        sum += model.distance(i, seen.l, seen.a, seen.b);
    }
    EXPECT_NEAR(model.mean_error(), sum / static_cast<double>(shown.size()), 1e-3);
}

TEST(PerceptualModel, TwoHundredChangesEqualAFreshRendering) {
    for (const auto [pw, ph, cw, ch] : {std::array<std::size_t, 4>{2, 1, 4, 8}, {1, 1, 8, 8}}) {
        std::mt19937 random(17);
        const std::size_t w = 48, h = 40;
        const RgbImage target = photo_like(w, h);
        IndexImage rendering = random_rendering(w, h, random);
        PerceptualModel model(target, rendering, palette(), pw, ph);
        for (int change = 0; change < 200; ++change) {
            // Positions need not be multiples of the cell size. With w = 48 and cw = 4, x runs
            // from 0 to 44, so the cell stays within the picture.
            const std::size_t x = random() % (w - cw + 1), y = random() % (h - ch + 1);
            std::vector<std::uint8_t> old(cw * ch), next(cw * ch);
            for (std::size_t j = 0; j < ch; ++j)
                for (std::size_t i = 0; i < cw; ++i) {
                    // The model has to be told the colours it shows now; stale ones would describe
                    // a change that never took place.
                    old[j * cw + i] = rendering.at(x + i, y + j);
                    // Some pixels keep their colour, as in a real trial.
                    next[j * cw + i] = random() % 3 ? static_cast<std::uint8_t>(random() % 16) : old[j * cw + i];
                }
            const auto patch = model.cell_error_change(x, y, cw, ch, old, next);
            if (!patch) continue;
            // Summed in double, so that rounding over 1,920 errors does not hide the small change
            // being checked; patch->change is a sum, not a mean.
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

// The window's errors are pixel_error's to the bit wherever the planes put the Lab function: both
// of its branches and the boundary between them, the cube root's fast range and past it (huge and
// infinite values), and values that are not numbers; and a patch's change is their in-order sum.
TEST(PerceptualModel, TheWindowsErrorsArePixelErrorsToTheBit) {
    std::mt19937 random(23);
    const std::size_t w = 40, h = 32, cw = 8, ch = 8;
    const RgbImage target = photo_like(w, h);
    const IndexImage rendering = random_rendering(w, h, random);
    PerceptualModel model(target, rendering, palette(), 1, 1);
    // Comparing bits tells 0 from -0, which == would not. A NaN matches another NaN whatever its
    // bits, though == would call them different.
    const auto same = [](float a, float b) {
        return std::isnan(a) ? std::isnan(b) : std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    };
    const auto check = [&](const char* planes) {
        SCOPED_TRACE(planes);
        for (int trial = 0; trial < 60; ++trial) {
            const std::size_t x = random() % (w - cw + 1), y = random() % (h - ch + 1);
            std::vector<std::uint8_t> old(cw * ch), next(cw * ch);
            for (std::size_t j = 0; j < ch; ++j)
                for (std::size_t i = 0; i < cw; ++i) {
                    old[j * cw + i] = rendering.at(x + i, y + j);
                    next[j * cw + i] = static_cast<std::uint8_t>(random() % 16);
                }
            const auto patch = model.cell_error_change(x, y, cw, ch, old, next);
            if (!patch) continue;
            std::vector<float> window;
            model.window_errors(*patch, window);
            ASSERT_EQ(window.size(), patch->width * patch->height);
            // Kept in float and added row by row: a float sum depends on its order, and this one
            // is compared to the bit.
            float expected = 0;
            for (std::size_t r = 0; r < patch->height; ++r)
                for (std::size_t l = 0; l < patch->width; ++l) {
                    const std::size_t k = r * patch->width + l, p = (patch->y0 + r) * w + patch->x0 + l;
                    const float e = model.pixel_error(p, patch->delta[0][k], patch->delta[1][k], patch->delta[2][k]);
                    ASSERT_TRUE(same(window[k], e)) << trial << " " << k << ": " << window[k] << " " << e;
                    expected += e - model.errors[p];
                }
            EXPECT_TRUE(same(patch->change, expected)) << trial;
        }
    };
    check("the picture's own");
    // The first three values sit on the branch boundary of the Lab function and one float to
    // either side of it.
    const float specials[] = {0.008856f, std::nextafter(0.008856f, 0.0f), std::nextafter(0.008856f, 1.0f),
                              0.0f,      -0.0f,                           -0.5f,
                              1e29f,     1e30f,                           std::nextafter(1e30f, 0.0f),
                              3e38f,     std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    const auto& m = model.inverse_opponent;
    std::size_t next_special = 0;
    for (std::size_t i = 0; i < w * h; ++i) {
        if (random() % 3 != 0) continue;
        // Three equal planes that put one of x / 0.9505, y and z / 1.089 on the special value.
        const float v = specials[next_special++ % std::size(specials)];
        // Runs of seven pixels aim at the same matrix row: pixels 0 to 6 at x, 7 to 13 at y, 14 to
        // 20 at z, then x again.
        const std::size_t row = (i / 7) % 3;
        const float scale = row == 0 ? 0.9505f : row == 2 ? 1.089f : 1.0f;
        // With equal planes a row yields the plane times the sum of its three factors. Dividing by
        // that sum and multiplying by the scale brings the quotient back to v, up to rounding.
        model.planes[0][i] = v * scale / (m[row][0] + m[row][1] + m[row][2]);
        model.planes[1][i] = model.planes[0][i];
        model.planes[2][i] = model.planes[0][i];
    }
    // The planes were written directly, which leaves the errors out of step. A patch's change is
    // measured against them, so they are recomputed before the check.
    for (std::size_t i = 0; i < w * h; ++i) model.errors[i] = model.pixel_error(i, 0, 0, 0);
    check("special values");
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
    // Nothing follows the cell on the right, so the window ends at 40. Above it the reach of 9
    // lines meets only 8, hence y0 = 0 and a height of 8 + 8 + 9 = 25.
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
            // The window covers the reach of the whole cell, columns 11 to 24, while this pixel
            // reaches only 12 to 22, so columns 11, 23 and 24 have to hold exact zeros. The radii
            // are added rather than differences taken, since x - 17 would wrap when unsigned.
            const bool near = x + 5 >= 17 && x <= 17 + 5 && y + 9 >= 19 && y <= 19 + 9;
            if (!near) {
                for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(patch->delta[c][r * patch->width + l], 0.0f);
            }
        }
    // The changed pixel itself has to move, or a patch of nothing but zeros would pass the loop
    // above.
    EXPECT_NE(patch->delta[0][(19 - patch->y0) * patch->width + (17 - patch->x0)], 0.0f);
}

}  // namespace
}  // namespace kelvorin::core
