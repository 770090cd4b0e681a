/*
 * Checks the picture metric against slow reference versions written out here, and against cases
 * whose answer is known. The references follow the metric's stages: convolution pixel by pixel,
 * three opponent channels blurred one at a time, back to Lab, then a mean of distances. Where the
 * order of operations is part of what is tested, floats are compared by their bits, so reordering
 * a sum or product in either version can fail a test. Noise comes from seeded generators, which
 * gives each run the same data.
 */
#include "core/color/metric.hpp"

#include "core/parallel.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <utility>

namespace kelvorin::core {
namespace {

const PaletteColors& colodore() { return BUILTIN_PALETTES[0].rgb; }

// The standard fixes mt19937's output for a seed, so a picture is the same on each platform; % 16
// keeps the indices inside the palette.
IndexImage noise_picture(std::size_t w, std::size_t h, unsigned seed) {
    std::mt19937 random(seed);
    IndexImage picture(w, h);
    for (auto& p : picture.data) p = static_cast<std::uint8_t>(random() % 16);
    return picture;
}

// Turns indices into the exact palette colours, so scoring a picture against its own rendering
// must give 0.
RgbImage rendered(const IndexImage& picture) {
    return RgbImage(indices_to_rgb(picture.data, colodore()), picture.w, picture.h);
}

float lab_distance(Lab a, Lab b) {
    return std::sqrt((a.l - b.l) * (a.l - b.l) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b));
}

TEST(GaussianKernel, RadiusSymmetryAndSum) {
    const struct {
        float sigma, scale;
        // The counts fit 2 * ceil(3 * sigma / scale) + 1: sigma 3 at scale 2 gives ceil(4.5) = 5
        // on each side and 11 taps in all.
        std::size_t taps;
    } cases[] = {{0.6f, 1, 5}, {0.6f, 2, 3}, {3.0f, 1, 19}, {3.0f, 2, 11}, {2.5f, 1, 17}, {0.1f, 1, 3}, {0, 1, 1}};
    for (const auto& c : cases) {
        const Kernel k = gaussian_kernel(c.sigma, c.scale);
        ASSERT_EQ(k.size(), c.taps) << c.sigma << " / " << c.scale;
        EXPECT_NEAR(std::accumulate(k.begin(), k.end(), 0.0f), 1.0f, 1e-6f);
        // Symmetric up to rounding: the right tail subtracts two values close to 1.
        for (std::size_t i = 0; i < k.size(); ++i) EXPECT_NEAR(k[i], k[k.size() - 1 - i], 1e-7f);
        // Runs up to the centre tap: with 5 taps i is 0 and 1, and with one tap the loop is empty.
        for (std::size_t i = 0; i + 1 < k.size() / 2 + 1; ++i) EXPECT_LE(k[i], k[i + 1]);
    }
    EXPECT_EQ(gaussian_kernel(0, 1), (Kernel{1.0f}));
    EXPECT_EQ(gaussian_kernel(-1, 1), (Kernel{1.0f}));
}

TEST(ConvolveSeparable, EdgesAreReweighted) {
    const Kernel wide = gaussian_kernel(3.0f, 1);
    // Along each axis one of the 19 taps lies inside a plane of one pixel; dividing by its weight
    // brings 42.5 back, where plain summing would darken it.
    EXPECT_NEAR(convolve_separable({42.5f}, 1, 1, wide, wide)[0], 42.5f, 1e-4f);
    const Plane flat(7 * 5, 3.25f);
    for (float v : convolve_separable(flat, 7, 5, wide, gaussian_kernel(0.6f, 1))) EXPECT_NEAR(v, 3.25f, 1e-5f);
    // A lone bright pixel spreads with its kernel; the total stays where it was, away from the edges.
    Plane dot(21 * 21, 0.0f);
    // Ten pixels from each edge, and sigma 1 reaches 3, so no tap is cut off and the sum stays 1.
    dot[10 * 21 + 10] = 1;
    const Plane blurred = convolve_separable(dot, 21, 21, gaussian_kernel(1, 1), gaussian_kernel(1, 1));
    EXPECT_NEAR(std::accumulate(blurred.begin(), blurred.end(), 0.0f), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(blurred[10 * 21 + 9], blurred[9 * 21 + 10]);
}

// Each output pixel as the definition reads: the taps inside the plane summed in the kernel's
// order from zero, with the sum of those taps' reciprocal; across the rows it scales the sum, down
// the columns it weighs each tap first. Lines of n samples `step` apart, `line_step` between lines.
Plane convolved_pixel_by_pixel(const Plane& plane, std::size_t w, std::size_t h, const Kernel& kx, const Kernel& ky) {
    // One routine serves both directions: a sample's place is line * line_step + position * step,
    // so rows use steps (1, w) and columns (w, 1).
    const auto pass = [](const Plane& in, std::size_t n, std::size_t lines, std::size_t step, std::size_t line_step,
                         const Kernel& k, bool weigh_taps) {
        const std::vector<float> norms = inside_norms(n, k);
        const std::ptrdiff_t centre = static_cast<std::ptrdiff_t>(k.size() / 2);
        Plane out(in.size());
        for (std::size_t line = 0; line < lines; ++line)
            for (std::size_t p = 0; p < n; ++p) {
                float sum = 0;
                for (std::size_t j = 0; j < k.size(); ++j) {
                    // Signed, because a tap before the start of the line has a negative position,
                    // which an unsigned type would turn into a huge one.
                    const std::ptrdiff_t q = static_cast<std::ptrdiff_t>(p) - centre + static_cast<std::ptrdiff_t>(j);
                    if (q < 0 || q >= static_cast<std::ptrdiff_t>(n)) continue;
                    const float v = in[line * line_step + static_cast<std::size_t>(q) * step];
                    // The two forms are equal on paper but round differently, so each direction
                    // must use its own for the bits to match.
                    sum += weigh_taps ? norms[p] * k[j] * v : k[j] * v;
                }
                out[line * line_step + p * step] = weigh_taps ? sum : norms[p] * sum;
            }
        return out;
    };
    // Rows first, in the inner call, then columns on its result; the other order would round
    // differently.
    return pass(pass(plane, w, h, 1, w, kx, false), h, w, w, 1, ky, true);
}

TEST(ConvolveSeparable, EveryPixelTheSameBitsAsSummedOnItsOwn) {
    // Rows narrower than the kernel, as wide as it, one wider, and a picture's width; kernels of
    // one tap and of several.
    const struct {
        // Sigma 1.5 has 11 taps and sigma 3 has 19, so width 4 is narrower than its kernel, 11
        // equals it and 12 is one wider. A sigma of 0 gives the single tap.
        std::size_t w, h;
        float sigma_x, sigma_y;
    } cases[] = {{1, 1, 3.0f, 3.0f}, {4, 3, 3.0f, 0.6f}, {11, 2, 1.5f, 0}, {12, 19, 1.5f, 3.0f},
                 {7, 5, 0, 1.0f},    {160, 24, 1.5f, 3.0f}, {320, 9, 0.3f, 0.6f}};
    std::mt19937 random(11);
    for (const auto& c : cases) {
        Plane plane(c.w * c.h);
        // Fractions from -30 to about 70.3, so the sums need rounding and a change of order can
        // show.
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

// The metric as its definition reads, a step at a time: the opponent channels, each blurred by its
// two Gaussians one after the other with convolve_separable and summed in the bank's order, the sums
// back in Lab, the distances summed from the first pixel in double.
std::array<Plane, 3> blurred_channel_by_channel(const std::vector<Opponent>& pixels, std::size_t w, std::size_t h,
                                                PixelShape shape) {
    std::array<Plane, 3> planes;
    for (std::size_t c = 0; c < 3; ++c) {
        Plane channel(pixels.size());
        for (std::size_t i = 0; i < pixels.size(); ++i) channel[i] = pixels[i][c];
        Plane sum(pixels.size(), 0.0f);
        for (const Gaussian& g : SPATIAL_FILTER_BANK.channels[c]) {
            // With shape {2, 1} sigma is halved across, so the kernel along a row is narrower than
            // the one down a column.
            const Plane blurred = convolve_separable(channel, w, h, gaussian_kernel(g.sigma, static_cast<float>(shape.w)),
                                                     gaussian_kernel(g.sigma, static_cast<float>(shape.h)));
            for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += g.weight * blurred[i];
        }
        planes[c] = std::move(sum);
    }
    return planes;
}

std::vector<Lab> filtered_step_by_step(const std::vector<Opponent>& pixels, std::size_t w, std::size_t h,
                                       PixelShape shape) {
    const std::array<Plane, 3> planes = blurred_channel_by_channel(pixels, w, h, shape);
    std::vector<Lab> out(pixels.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = opponent_to_lab(planes, i);
    return out;
}

std::vector<Opponent> opponent_of_indices(const IndexImage& picture) {
    std::vector<Rgb> shown(picture.data.size());
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = palette_rgb(colodore(), picture.data[i]);
    return convert_to_opponent_channels(shown);
}

float mean_error_step_by_step(const RgbImage& source, const IndexImage& picture, PixelShape shape) {
    const std::vector<Lab> a = filtered_step_by_step(convert_to_opponent_channels(source.data), source.w, source.h, shape);
    const std::vector<Lab> b = filtered_step_by_step(opponent_of_indices(picture), picture.w, picture.h, shape);
    // Kept in double from the first pixel to the last, and narrowed once at the end.
    double sum = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) sum += std::sqrt(squared_distance(a[i], b[i]));
    // An empty source divides by 1, so the result is 0 and not 0 / 0.
    return static_cast<float>(sum / static_cast<double>(source.data.empty() ? 1 : source.data.size()));
}

RgbImage noise_rgb(std::size_t w, std::size_t h, unsigned seed) {
    std::mt19937 random(seed);
    RgbImage picture(w, h);
    // Braces evaluate left to right, so the three random() calls have a fixed order. Red and blue
    // have hundredths up to 255.99, green is whole.
    for (Rgb& p : picture.data)
        p = {static_cast<float>(random() % 25600) / 100.0f, static_cast<float>(random() % 256),
             static_cast<float>(random() % 25600) / 100.0f};
    return picture;
}

// Comparing bits is stricter than ==, which takes 0 and -0 for equal.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

void expect_same_lab(const std::vector<Lab>& got, const std::vector<Lab>& want, const std::string& what) {
    // A failed ASSERT leaves just this function, so the calling test goes on to its next check.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(bits(got[i].l), bits(want[i].l)) << what << " at " << i;
        ASSERT_EQ(bits(got[i].a), bits(want[i].a)) << what << " at " << i;
        ASSERT_EQ(bits(got[i].b), bits(want[i].b)) << what << " at " << i;
    }
}

// Pictures of one pixel, narrower and shorter than the widest kernel (11 taps across wide pixels,
// 19 down), as wide as it, and of a canvas's width; square and wide pixels; one worker and many.
TEST(SpatialFilter, EveryPixelTheSameBitsAsBlurredChannelByChannel) {
    const struct {
        std::size_t w, h;
        PixelShape shape;
    } cases[] = {{1, 1, {1, 1}}, {3, 2, {2, 1}}, {11, 19, {2, 1}}, {12, 20, {1, 1}}, {17, 5, {1, 1}},
                 {40, 24, {2, 1}}, {160, 50, {2, 1}}, {320, 9, {1, 1}}};
    // worker_count() is read when the list is built, before a cap is set; `cap` then holds for one
    // pass of the loop.
    for (const std::size_t workers : {std::size_t{1}, worker_count()}) {
        const ThreadCap cap(workers);
        for (const auto& c : cases) {
            const std::string what = std::to_string(c.w) + " x " + std::to_string(c.h) + ", " +
                                     std::to_string(workers) + " workers";
            const RgbImage a = noise_rgb(c.w, c.h, 5), b = noise_rgb(c.w, c.h, 6);
            const std::vector<Lab> want_a = filtered_step_by_step(convert_to_opponent_channels(a.data), c.w, c.h, c.shape);
            const std::vector<Lab> want_b = filtered_step_by_step(convert_to_opponent_channels(b.data), c.w, c.h, c.shape);
            expect_same_lab(spatial_filter(a, c.shape), want_a, what);

            // The planes are compared before the step back to Lab, so a failure tells a wrong blur
            // from a wrong conversion.
            const std::array<Plane, 3> planes = blur_opponent_channels(convert_to_opponent_channels(a.data), c.w, c.h, c.shape);
            const std::array<Plane, 3> want_planes = blurred_channel_by_channel(convert_to_opponent_channels(a.data), c.w, c.h, c.shape);
            for (std::size_t k = 0; k < 3; ++k)
                for (std::size_t i = 0; i < planes[k].size(); ++i)
                    ASSERT_EQ(bits(planes[k][i]), bits(want_planes[k][i])) << what << " channel " << k << " at " << i;

            const std::vector<float> errors = filtered_pixel_errors(a, b, c.shape);
            ASSERT_EQ(errors.size(), want_a.size()) << what;
            for (std::size_t i = 0; i < errors.size(); ++i)
                ASSERT_EQ(bits(errors[i]), bits(std::sqrt(squared_distance(want_a[i], want_b[i])))) << what << " at " << i;

            const IndexImage picture = noise_picture(c.w, c.h, 7);
            EXPECT_EQ(bits(mean_indexed_error(a, picture, colodore(), c.shape)),
                      bits(mean_error_step_by_step(a, picture, c.shape)))
                << what;
        }
    }
}

// A source and a rendering of different sizes are each blurred at their own size and compared
// pixel for pixel up to the shorter, over the source's count.
TEST(MeanIndexedError, PicturesOfTwoSizesComparedUpToTheShorter) {
    const RgbImage source = noise_rgb(10, 6, 8);
    // Pixel counts against the source's 60: 6 x 10 has the same count in another shape, 12 x 7 has
    // 84, and 4 x 4 has 16, whose sum is still divided by 60.
    for (const auto& [w, h] : {std::pair<std::size_t, std::size_t>{6, 10}, {12, 7}, {4, 4}}) {
        const IndexImage picture = noise_picture(w, h, 9);
        EXPECT_EQ(bits(mean_indexed_error(source, picture, colodore(), {2, 1})),
                  bits(mean_error_step_by_step(source, picture, {2, 1})))
            << w << " x " << h;
    }
}

TEST(MeanIndexedError, AColourIndexAbove15IsABrokenInvariant) {
    IndexImage picture = noise_picture(8, 4, 10);
    // The lowest bad value, in the last pixel, so a check that stops early would miss it.
    picture.at(7, 3) = 16;
    EXPECT_THROW(mean_indexed_error(noise_rgb(8, 4, 11), picture, colodore(), {1, 1}), Panic);
}

TEST(SpatialFilter, UnblurredChainReproducesLab) {
    // One pixel has no neighbours to mix with, so what is left is the trip to the opponent
    // channels and back. It matches only if each channel's weights in the bank add up to about 1.
    const RgbImage one(std::vector<Rgb>{{0x81, 0x33, 0x38}}, 1, 1);
    const Lab filtered = spatial_filter(one, {1, 1})[0];
    const Lab direct = rgb_to_lab(one.data[0]);
    EXPECT_NEAR(filtered.l, direct.l, 1e-3f);
    EXPECT_NEAR(filtered.a, direct.a, 1e-3f);
    EXPECT_NEAR(filtered.b, direct.b, 1e-3f);
}

TEST(MeanIndexedError, IdentityUniformAndEmpty) {
    const IndexImage picture = noise_picture(40, 24, 1);
    // Both sides start from the same colours and go through the same steps, so the error is
    // exactly 0, with no tolerance.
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
    // The grey gives half of white's light in linear terms, which is what an even mix of black and
    // white pixels averages to.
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
        // The cap ends with this block, so the second run has its usual number of workers.
        const ThreadCap cap(1);
        one = mean_indexed_error(source, picture, colodore(), {2, 1});
    }
    const float many = mean_indexed_error(source, picture, colodore(), {2, 1});
    EXPECT_EQ(std::bit_cast<std::uint32_t>(one), std::bit_cast<std::uint32_t>(many));
    // Two results of 0 would match without proving anything.
    EXPECT_GT(one, 0.0f);
}

}  // namespace
}  // namespace kelvorin::core
