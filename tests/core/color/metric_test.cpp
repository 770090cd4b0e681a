#include "core/color/metric.hpp"

#include "core/parallel.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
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

// Each output pixel as the definition reads: the taps inside the plane summed in the kernel's
// order from zero, with the sum of those taps' reciprocal; across the rows it scales the sum, down
// the columns it weighs each tap first. Lines of n samples `step` apart, `line_step` between lines.
Plane convolved_pixel_by_pixel(const Plane& plane, std::size_t w, std::size_t h, const Kernel& kx, const Kernel& ky) {
    const auto pass = [](const Plane& in, std::size_t n, std::size_t lines, std::size_t step, std::size_t line_step,
                         const Kernel& k, bool weigh_taps) {
        const std::vector<float> norms = inside_norms(n, k);
        const std::ptrdiff_t centre = static_cast<std::ptrdiff_t>(k.size() / 2);
        Plane out(in.size());
        for (std::size_t line = 0; line < lines; ++line)
            for (std::size_t p = 0; p < n; ++p) {
                float sum = 0;
                for (std::size_t j = 0; j < k.size(); ++j) {
                    const std::ptrdiff_t q = static_cast<std::ptrdiff_t>(p) - centre + static_cast<std::ptrdiff_t>(j);
                    if (q < 0 || q >= static_cast<std::ptrdiff_t>(n)) continue;
                    const float v = in[line * line_step + static_cast<std::size_t>(q) * step];
                    sum += weigh_taps ? norms[p] * k[j] * v : k[j] * v;
                }
                out[line * line_step + p * step] = weigh_taps ? sum : norms[p] * sum;
            }
        return out;
    };
    return pass(pass(plane, w, h, 1, w, kx, false), h, w, w, 1, ky, true);
}

TEST(ConvolveSeparable, EveryPixelTheSameBitsAsSummedOnItsOwn) {
    // Rows narrower than the kernel, as wide as it, one wider, and a picture's width; kernels of
    // one tap and of several.
    const struct {
        std::size_t w, h;
        float sigma_x, sigma_y;
    } cases[] = {{1, 1, 3.0f, 3.0f}, {4, 3, 3.0f, 0.6f}, {11, 2, 1.5f, 0}, {12, 19, 1.5f, 3.0f},
                 {7, 5, 0, 1.0f},    {160, 24, 1.5f, 3.0f}, {320, 9, 0.3f, 0.6f}};
    std::mt19937 random(11);
    for (const auto& c : cases) {
        Plane plane(c.w * c.h);
        for (float& v : plane) v = static_cast<float>(random() % 100000) / 997.0f - 30.0f;
        const Kernel kx = gaussian_kernel(c.sigma_x, 1), ky = gaussian_kernel(c.sigma_y, 1);
        const Plane want = convolved_pixel_by_pixel(plane, c.w, c.h, kx, ky);
        const Plane got = convolve_separable(plane, c.w, c.h, kx, ky);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want[i]))
                << c.w << " x " << c.h << " at " << i;
    }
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
