#include "core/dither/edges.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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
