/*
 * Checks that curve points are brought to one canonical form: clamped to 0 to 1, sorted by x,
 * thinned and limited to 16, with an empty list for a curve that changes nothing.
 */
#include "core/tone.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kelvorin::core {
namespace {

using Curve = std::vector<CurvePoint>;

TEST(NormalizeCurvePoints, CanonicalForms) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Curve twenty;
    // Pushed from the highest x down, so the 16 points kept show that sorting comes before the
    // cut.
    for (int i = 19; i >= 0; --i) twenty.push_back({i * 0.05f, 0.5f});
    Curve first16;
    for (int i = 0; i < 16; ++i) first16.push_back({i * 0.05f, 0.5f});
    // 0.505 lies too close to 0.5 and is dropped, even though its y differs.
    const std::pair<Curve, Curve> cases[] = {
        {{{0, 0}, {1, 1}}, {}},
        {{{0, 0}, {0.5f, 0.6f}, {1, 1}}, {{0, 0}, {0.5f, 0.6f}, {1, 1}}},
        {{{0.3f, 0.3f}}, {}},
        {{}, {}},
        {{{0.5f, 0.2f}, {0.505f, 0.9f}, {1, 1}, {0, 0}}, {{0, 0}, {0.5f, 0.2f}, {1, 1}}},
        {{{0, 0}, {nan, 0.5f}, {0.5f, nan}, {1, 0.5f}}, {{0, 0}, {1, 0.5f}}},
        {twenty, first16},
        {{{1.5f, -2}, {0, 0.2f}}, {{0, 0.2f}, {1, 0}}},
        {{{0.2f, 0.1f}, {0.2f, 0.9f}, {0.8f, 0.5f}}, {{0.2f, 0.1f}, {0.8f, 0.5f}}},  // equal x: the first stays
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(normalize_curve_points(in), want) << in.size();
}

}  // namespace
}  // namespace kelvorin::core
