#include "core/color/metric.hpp"

#include "core/parallel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

namespace kelvorin::core {
namespace {

const PaletteColors& colodore() { return BUILTIN_PALETTES[0].rgb; }

IndexImage noise_picture(std::size_t w, std::size_t h, unsigned seed) {
    std::mt19937 random(seed);
    IndexImage picture(w, h);
    for (auto& p : picture.data) p = static_cast<std::uint8_t>(random() % 16);
    return picture;
}

RgbImage rendered(const IndexImage& picture) {
    return RgbImage(indices_to_rgb(picture.data, colodore()), picture.w, picture.h);
}

float lab_distance(Lab a, Lab b) {
    return std::sqrt((a.l - b.l) * (a.l - b.l) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b));
}

TEST(GaussianKernel, RadiusSymmetryAndSum) {
    const struct {
        float sigma, scale;
        std::size_t taps;
    } cases[] = {{0.6f, 1, 5}, {0.6f, 2, 3}, {3.0f, 1, 19}, {3.0f, 2, 11}, {2.5f, 1, 17}, {0.1f, 1, 3}, {0, 1, 1}};
    for (const auto& c : cases) {
        const Kernel k = gaussian_kernel(c.sigma, c.scale);
        ASSERT_EQ(k.size(), c.taps) << c.sigma << " / " << c.scale;
        EXPECT_NEAR(std::accumulate(k.begin(), k.end(), 0.0f), 1.0f, 1e-6f);
        // Symmetric up to rounding: the right tail subtracts two values close to 1.
        for (std::size_t i = 0; i < k.size(); ++i) EXPECT_NEAR(k[i], k[k.size() - 1 - i], 1e-7f);
        for (std::size_t i = 0; i + 1 < k.size() / 2 + 1; ++i) EXPECT_LE(k[i], k[i + 1]);
    }
    EXPECT_EQ(gaussian_kernel(0, 1), (Kernel{1.0f}));
    EXPECT_EQ(gaussian_kernel(-1, 1), (Kernel{1.0f}));
}

TEST(ConvolveSeparable, EdgesAreReweighted) {
    const Kernel wide = gaussian_kernel(3.0f, 1);
    EXPECT_NEAR(convolve_separable({42.5f}, 1, 1, wide, wide)[0], 42.5f, 1e-4f);
    const Plane flat(7 * 5, 3.25f);
    for (float v : convolve_separable(flat, 7, 5, wide, gaussian_kernel(0.6f, 1))) EXPECT_NEAR(v, 3.25f, 1e-5f);
    // A lone bright pixel spreads with its kernel; the total stays where it was, away from the edges.
    Plane dot(21 * 21, 0.0f);
    dot[10 * 21 + 10] = 1;
    const Plane blurred = convolve_separable(dot, 21, 21, gaussian_kernel(1, 1), gaussian_kernel(1, 1));
    EXPECT_NEAR(std::accumulate(blurred.begin(), blurred.end(), 0.0f), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(blurred[10 * 21 + 9], blurred[9 * 21 + 10]);
}

TEST(SpatialFilter, UnblurredChainReproducesLab) {
    const RgbImage one(std::vector<Rgb>{{0x81, 0x33, 0x38}}, 1, 1);
    const Lab filtered = spatial_filter(one, {1, 1})[0];
    const Lab direct = rgb_to_lab(one.data[0]);
    EXPECT_NEAR(filtered.l, direct.l, 1e-3f);
    EXPECT_NEAR(filtered.a, direct.a, 1e-3f);
    EXPECT_NEAR(filtered.b, direct.b, 1e-3f);
}

TEST(MeanIndexedError, IdentityUniformAndEmpty) {
    const IndexImage picture = noise_picture(40, 24, 1);
    EXPECT_EQ(mean_indexed_error(rendered(picture), picture, colodore(), {2, 1}), 0.0f);

    for (std::uint8_t source_colour : {0, 2, 7, 14}) {
        const IndexImage flat(9, 6, 5);
        const RgbImage source(9, 6, palette_rgb(colodore(), source_colour));
        const float want = lab_distance(rgb_to_lab(palette_rgb(colodore(), source_colour)),
                                        rgb_to_lab(palette_rgb(colodore(), 5)));
        EXPECT_NEAR(mean_indexed_error(source, flat, colodore(), {1, 1}), want, 0.01f) << int(source_colour);
    }
    EXPECT_EQ(mean_indexed_error(RgbImage(), IndexImage(), colodore(), {1, 1}), 0.0f);
}

TEST(MeanIndexedError, FineDitherBeatsAWrongFlatColour) {
    // A checker of black and white against mid grey: the blurred checker is close, flat black is not.
    IndexImage checker(32, 32);
    for (std::size_t y = 0; y < 32; ++y)
        for (std::size_t x = 0; x < 32; ++x) checker.at(x, y) = (x + y) % 2 ? 1 : 0;
    const float half_light = linear_to_srgb(0.5f);
    const RgbImage grey(32, 32, Rgb{half_light, half_light, half_light});
    EXPECT_LT(mean_indexed_error(grey, checker, colodore(), {1, 1}),
              mean_indexed_error(grey, IndexImage(32, 32, 0), colodore(), {1, 1}) / 4);
}

TEST(MeanIndexedError, SameBitsWithOneWorkerOrMany) {
    const IndexImage picture = noise_picture(160, 100, 2);
    const RgbImage source = rendered(noise_picture(160, 100, 3));
    float one = 0;
    {
        const ThreadCap cap(1);
        one = mean_indexed_error(source, picture, colodore(), {2, 1});
    }
    const float many = mean_indexed_error(source, picture, colodore(), {2, 1});
    EXPECT_EQ(std::bit_cast<std::uint32_t>(one), std::bit_cast<std::uint32_t>(many));
    EXPECT_GT(one, 0.0f);
}

}  // namespace
}  // namespace kelvorin::core
