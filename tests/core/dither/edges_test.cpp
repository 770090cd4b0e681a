#include "core/dither/edges.hpp"

#include "core/color/to_lab.hpp"
#include "core/parallel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

namespace kelvorin::core {
namespace {

// A vertical step from grey to a lighter grey whose Lab distance is as near `distance` as floats allow,
// with the distance the mask will measure.
struct Step {
    RgbImage picture;
    float measured;
};

Step vertical_step(float distance) {
    const Rgb left{100, 100, 100};
    const Lab a = rgb_to_lab(left);
    const Rgb right = lab_to_rgb({a.l + distance, a.a, a.b});
    const Lab b = rgb_to_lab(right);
    RgbImage picture(6, 3, left);
    for (std::size_t y = 0; y < 3; ++y)
        for (std::size_t x = 3; x < 6; ++x) picture.at(x, y) = right;
    const float dl = 4 * (b.l - a.l), da = 4 * (b.a - a.a), db = 4 * (b.b - a.b);
    return {picture, std::sqrt(dl * dl + da * da + db * db) / 4};
}

std::vector<std::uint8_t> marked_columns(const std::vector<std::uint8_t>& row) { return {row.begin(), row.begin() + 6}; }

TEST(BuildEdgeMask, NoListWithoutProtection) {
    EXPECT_FALSE(build_edge_mask(vertical_step(50).picture, 0.0f, 2));
    EXPECT_FALSE(build_edge_mask(RgbImage(), 1.0f, 0));
    const auto one = build_edge_mask(RgbImage(1, 1, Rgb{255, 0, 0}), 1.0f, 3);
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, std::vector<std::uint8_t>{0});
}

TEST(BuildEdgeMask, StepMarkedOnBothSidesOverTheThreshold) {
    const Step below = vertical_step(7.995f);
    const Step above = vertical_step(8.01f);
    ASSERT_LE(below.measured, 8.0f);
    ASSERT_GT(above.measured, 8.0f);
    EXPECT_EQ(std::ranges::count(*build_edge_mask(below.picture, 1.0f, 0), 1), 0);
    const auto marks = *build_edge_mask(above.picture, 1.0f, 0);
    for (std::size_t y = 0; y < 3; ++y)
        EXPECT_EQ(std::vector<std::uint8_t>(marks.begin() + y * 6, marks.begin() + y * 6 + 6),
                  (std::vector<std::uint8_t>{0, 0, 1, 1, 0, 0}));
    // At protect 0.5 the threshold is 34.
    EXPECT_EQ(std::ranges::count(*build_edge_mask(vertical_step(33.9f).picture, 0.5f, 0), 1), 0);
    EXPECT_EQ(std::ranges::count(*build_edge_mask(vertical_step(34.1f).picture, 0.5f, 0), 1), 6);
    // grow 1 widens the two columns to four.
    EXPECT_EQ(marked_columns(*build_edge_mask(above.picture, 1.0f, 1)), (std::vector<std::uint8_t>{0, 1, 1, 1, 1, 0}));
}

// The mask as it reads: each of L, a and b in a plane of its own, the three Sobel gradients summed
// into a plane channel by channel, the marks from that plane, then grown a pass at a time.
std::vector<std::uint8_t> edge_mask_plane_by_plane(const RgbImage& picture, float protect, std::uint32_t grow) {
    const std::size_t w = picture.w, h = picture.h, n = w * h;
    const std::vector<Lab> lab = to_lab(picture);
    std::vector<float> sum(n, 0.0f), plane(n);
    for (float Lab::*channel : {&Lab::l, &Lab::a, &Lab::b}) {
        for (std::size_t i = 0; i < n; ++i) plane[i] = lab[i].*channel;
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                const std::size_t up = y > 0 ? y - 1 : 0, down = std::min(h - 1, y + 1);
                const std::size_t left = x > 0 ? x - 1 : 0, right = std::min(w - 1, x + 1);
                const auto p = [&](std::size_t px, std::size_t py) { return plane[py * w + px]; };
                const float gx = (p(right, up) + 2 * p(right, y) + p(right, down)) -
                                 (p(left, up) + 2 * p(left, y) + p(left, down));
                const float gy = (p(left, down) + 2 * p(x, down) + p(right, down)) -
                                 (p(left, up) + 2 * p(x, up) + p(right, up));
                sum[y * w + x] += gx * gx + gy * gy;
            }
    }
    const float threshold = (1.0f - protect) * 52.0f + 8.0f;
    std::vector<std::uint8_t> marks(n);
    for (std::size_t i = 0; i < n; ++i) marks[i] = std::sqrt(sum[i]) / 4.0f > threshold ? 1 : 0;
    for (std::uint32_t pass = 0; pass < grow; ++pass) {
        const std::vector<std::uint8_t> before = marks;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t x = i % w, y = i / w;
            if (!before[i] && ((x > 0 && before[i - 1]) || (x + 1 < w && before[i + 1]) ||
                               (y > 0 && before[i - w]) || (y + 1 < h && before[i + w])))
                marks[i] = 1;
        }
    }
    return marks;
}

// A noisy picture with blocks, so that many pixels lie near the threshold: every mark the same as
// found plane by plane, with one worker and many, one row, one column and a picture's size.
TEST(BuildEdgeMask, TheSameMarksAsFoundPlaneByPlane) {
    std::mt19937 random(4);
    for (const auto& [w, h] : {std::pair<std::size_t, std::size_t>{160, 100}, {1, 9}, {9, 1}, {37, 23}}) {
        RgbImage picture(w, h);
        for (std::size_t i = 0; i < picture.data.size(); ++i) {
            const float base = (i / 7 + i / (w * 5)) % 2 ? 200.0f : 60.0f;
            picture.data[i] = {base + static_cast<float>(random() % 40), base, static_cast<float>(random() % 256)};
        }
        for (const auto& [protect, grow] : {std::pair<float, std::uint32_t>{0.3f, 0}, {0.8f, 2}, {1.0f, 8}})
            for (const std::size_t workers : {std::size_t{1}, worker_count()}) {
                const ThreadCap cap(workers);
                const auto marks = build_edge_mask(picture, protect, grow);
                ASSERT_TRUE(marks);
                EXPECT_EQ(*marks, edge_mask_plane_by_plane(picture, protect, grow))
                    << w << " x " << h << ", protect " << protect << ", grow " << grow << ", " << workers << " workers";
            }
    }
}

TEST(GrowEdgeMarks, PlusThenDiamond) {
    const struct {
        std::uint32_t passes;
        std::size_t marked;
    } cases[] = {{0, 1}, {1, 5}, {2, 13}, {3, 25}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> marks(81, 0);
        marks[4 * 9 + 4] = 1;
        grow_edge_marks(marks, 9, 9, c.passes);
        EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(marks, 1)), c.marked) << c.passes;
        for (std::size_t y = 0; y < 9; ++y)
            for (std::size_t x = 0; x < 9; ++x) {
                const std::size_t radius = (x > 4 ? x - 4 : 4 - x) + (y > 4 ? y - 4 : 4 - y);
                EXPECT_EQ(marks[y * 9 + x], radius <= c.passes ? 1 : 0);
            }
    }
    std::vector<std::uint8_t> corner{1, 0, 0, 0};
    grow_edge_marks(corner, 2, 2, 1);
    EXPECT_EQ(corner, (std::vector<std::uint8_t>{1, 1, 1, 0}));
}

}  // namespace
}  // namespace kelvorin::core
