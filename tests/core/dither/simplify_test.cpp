/*
 * Checks simplify_picture, a smoother that evens out noise but keeps edges, with its limits
 * measured as distance in Lab. Small synthetic pictures go through it, and the result is compared
 * with the input through lab_distance, or exactly where a pixel must not move at all. The
 * arguments after the picture are pixel width and height, sigma, the number of passes and, in one
 * test, a mask.
 */
#include "core/dither/simplify.hpp"

#include "core/dither/linear_light.hpp"

#include <gtest/gtest.h>

#include <random>

namespace kelvorin::core {
namespace {

float lab_distance(const Rgb& p, const Rgb& q) { return std::sqrt(squared_distance(rgb_to_lab(p), rgb_to_lab(q))); }

// Each channel strays at most 6 from (120, 90, 60), well inside 0 to 255, and the fixed seed
// repeats the same picture on every run.
RgbImage noisy(std::size_t w, std::size_t h, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> jitter(-6, 6);
    RgbImage picture(w, h);
    for (auto& p : picture.data) p = {120 + jitter(random), 90 + jitter(random), 60 + jitter(random)};
    return picture;
}

TEST(SimplifyPicture, NoSigmaOrNoPassIsACopy) {
    const RgbImage picture = noisy(9, 7, 1);
    EXPECT_EQ(simplify_picture(picture, 1, 1, 0.0f, 2), picture);
    EXPECT_EQ(simplify_picture(picture, 1, 1, 10.0f, 0), picture);
}

TEST(SimplifyPicture, FlatStaysFlatAndNoiseSmooths) {
    const RgbImage flat(12, 10, Rgb{30, 140, 200});
    for (const Rgb& p : simplify_picture(flat, 2, 1, 10.0f, 2).data) EXPECT_LT(lab_distance(p, flat.data[0]), 0.01f);
    const RgbImage picture = noisy(16, 16, 2);
    const RgbImage out = simplify_picture(picture, 1, 1, 10.0f, 2);
    float before = 0, after = 0;
    // Sums the steps between pixels adjacent in memory, so the jump from one row's end to the next
    // row's start counts too.
    for (std::size_t i = 1; i < picture.data.size(); ++i) {
        before += lab_distance(picture.data[i], picture.data[i - 1]);
        after += lab_distance(out.data[i], out.data[i - 1]);
    }
    EXPECT_LT(after, before * 0.5f);
    // No pixel may end farther than sigma from its start; the extra 0.01 allows for rounding.
    for (std::size_t i = 0; i < picture.data.size(); ++i) EXPECT_LE(lab_distance(out.data[i], picture.data[i]), 10.01f);
}

TEST(SimplifyPicture, StepsStaySharp) {
    RgbImage picture(10, 10, Rgb{20, 20, 20});
    for (std::size_t y = 0; y < 10; ++y)
        for (std::size_t x = 5; x < 10; ++x) picture.at(x, y) = {230, 230, 230};
    const RgbImage out = simplify_picture(picture, 1, 1, 10.0f, 2);
    for (std::size_t y = 0; y < 10; ++y) {
        EXPECT_LT(lab_distance(out.at(4, y), picture.at(4, y)), 0.5f);
        EXPECT_LT(lab_distance(out.at(5, y), picture.at(5, y)), 0.5f);
    }
}

TEST(SimplifyPicture, PixelsMovedFartherThanSigmaKeepTheirColour) {
    // A dot near enough its background to be pulled into it, yet more than σ away.
    RgbImage picture(9, 9, Rgb{100, 100, 100});
    picture.at(4, 4) = {135, 100, 100};
    const float apart = lab_distance(picture.at(4, 4), picture.at(0, 0));
    ASSERT_GT(apart, 10.0f);
    ASSERT_LT(apart, 20.0f);
    const RgbImage out = simplify_picture(picture, 1, 1, 10.0f, 2);
    EXPECT_EQ(out.at(4, 4), picture.at(4, 4));
    EXPECT_LT(lab_distance(out.at(3, 4), picture.at(3, 4)), 10.0f);
}

TEST(SimplifyPicture, MaskedPixelsAreNeitherChangedNorUsed) {
    RgbImage picture = noisy(8, 8, 3);
    std::vector<std::uint8_t> mask(64, 1);
    // Zero excludes a pixel, and with rows of eight, indices 0 to 7 are the top row.
    for (std::size_t x = 0; x < 8; ++x) mask[x] = 0;
    const RgbImage out = simplify_picture(picture, 1, 1, 10.0f, 2, mask);
    for (std::size_t x = 0; x < 8; ++x) EXPECT_EQ(out.data[x], picture.data[x]);
    RgbImage other_top = picture;
    // Only the excluded row differs, so any leak of its colours into the averages would break the
    // exact match below it.
    for (std::size_t x = 0; x < 8; ++x) other_top.data[x] = {0, 255, 0};
    const RgbImage out_other = simplify_picture(other_top, 1, 1, 10.0f, 2, mask);
    for (std::size_t i = 8; i < 64; ++i) EXPECT_EQ(out_other.data[i], out.data[i]);
}

TEST(SimplifyPicture, WidePixelsWeighDistanceInHiresUnits) {
    // On 2 x 1 pixels a neighbour one column away weighs as much as one two rows away.
    const Rgb base{100, 100, 100}, other{104, 100, 100};
    // Gives the centre pixel's Lab colour after one pass with a single redder pixel at (x, y); a
    // higher a means that pixel weighed more.
    const auto centre_with = [&](std::size_t x, std::size_t y) {
        RgbImage picture(5, 5, base);
        picture.at(x, y) = other;
        return rgb_to_lab(simplify_picture(picture, 2, 1, 10.0f, 1).at(2, 2));
    };
    const Lab across = centre_with(3, 2), down_two = centre_with(2, 4), down_one = centre_with(2, 3);
    EXPECT_NEAR(across.a, down_two.a, 1e-4f);
    // One row down is 1 unit away and one column across is 2, so the nearer pixel must pull
    // harder.
    EXPECT_GT(down_one.a, across.a + 1e-3f);
}

}  // namespace
}  // namespace kelvorin::core
