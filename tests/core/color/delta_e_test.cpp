#include "core/color/delta_e.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

// Pairs from the published CIEDE2000 test data (Sharma, Wu and Dalal, 2005): hue near the blue
// rotation, neutral against tinted, large differences and the mean-hue wrap.
TEST(Ciede2000, MatchesThePublishedTestData) {
    const struct {
        Lab p, q;
        float expected;
    } cases[] = {
        {{50.0f, 2.6772f, -79.7751f}, {50.0f, 0.0f, -82.7485f}, 2.0425f},
        {{50.0f, 3.1571f, -77.2803f}, {50.0f, 0.0f, -82.7485f}, 2.8615f},
        {{50.0f, 2.8361f, -74.0200f}, {50.0f, 0.0f, -82.7485f}, 3.4412f},
        {{50.0f, 0.0f, 0.0f}, {50.0f, -1.0f, 2.0f}, 2.3669f},
        {{50.0f, 2.5f, 0.0f}, {73.0f, 25.0f, -18.0f}, 27.1492f},
        {{50.0f, 2.5f, 0.0f}, {61.0f, -5.0f, 29.0f}, 22.8977f},
        {{50.0f, 2.5f, 0.0f}, {56.0f, -27.0f, -3.0f}, 31.9030f},
        {{50.0f, 2.5f, 0.0f}, {58.0f, 24.0f, 15.0f}, 19.4535f},
        {{60.2574f, -34.0099f, 36.2677f}, {60.4626f, -34.1751f, 39.4387f}, 1.2644f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ciede2000(c.p, c.q), c.expected, 1e-4f);
        EXPECT_NEAR(ciede2000(c.q, c.p), c.expected, 1e-4f);
    }
    EXPECT_EQ(ciede2000({40, 10, -20}, {40, 10, -20}), 0.0f);
}

}  // namespace
}  // namespace kelvorin::core
