#include "core/settings/pins.hpp"

#include <gtest/gtest.h>

#include <set>

namespace kelvorin::core {
namespace {

std::vector<Pin> pins_with_ids(std::initializer_list<std::uint32_t> ids) {
    std::vector<Pin> pins;
    std::int32_t x = 0;
    for (std::uint32_t id : ids) pins.push_back({x++, 0, PinKind::automatic, std::nullopt, id});
    return pins;
}

std::vector<std::uint32_t> ids_of(const std::vector<Pin>& pins) {
    std::vector<std::uint32_t> ids;
    for (const Pin& pin : pins) ids.push_back(pin.id);
    return ids;
}

TEST(AssignPinIds, Cases) {
    constexpr std::uint32_t top = 4294967295u;
    const std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> cases[] = {
        {{}, {}},
        {{0}, {1}},
        {{0, 0, 0}, {1, 2, 3}},
        {{3, 1, 2}, {3, 1, 2}},         // unique ids stay
        {{5, 5, 0, 5}, {5, 6, 7, 8}},   // the first holder keeps its id
        {{0, 4, 0}, {5, 4, 6}},          // numbers start after the largest id
        {{2, 9, 2}, {2, 9, 10}},
        // The largest possible id: counting on would overflow, so the lowest free ids are given.
        {{top, 0, top}, {top, 1, 2}},
        {{top, 1, 0, 2, 0}, {top, 1, 3, 2, 4}},  // ids held later in the list are skipped
        {{top - 1, 0, 0, 0}, {top - 1, top, 1, 2}},
    };
    for (const auto& [in, want] : cases) {
        std::vector<Pin> pins = pins_with_ids({});
        for (std::size_t i = 0; i < in.size(); ++i)
            pins.push_back({static_cast<std::int32_t>(i), 7, PinKind::mc, 3, in[i]});
        const std::vector<Pin> before = pins;
        assign_pin_ids(pins);
        EXPECT_EQ(ids_of(pins), want) << testing::PrintToString(in);
        ASSERT_EQ(pins.size(), before.size());
        for (std::size_t i = 0; i < pins.size(); ++i) {
            Pin same = before[i];
            same.id = pins[i].id;
            EXPECT_EQ(pins[i], same);  // nothing but the id changes, and the order stays
        }
    }
}

TEST(AssignPinIds, ManyPinsAroundTheLargestIdStayUniqueAndNonZero) {
    std::vector<Pin> pins = pins_with_ids({4294967295u, 4294967294u, 0, 1, 1, 0, 3, 4294967295u});
    for (std::uint32_t i = 0; i < 50; ++i) pins.push_back({0, 0, PinKind::automatic, std::nullopt, i % 5});
    assign_pin_ids(pins);
    std::set<std::uint32_t> seen;
    for (const Pin& pin : pins) {
        EXPECT_NE(pin.id, 0u);
        EXPECT_TRUE(seen.insert(pin.id).second) << pin.id;
    }
    const std::vector<Pin> once = pins;
    assign_pin_ids(pins);
    EXPECT_EQ(pins, once);
}

}  // namespace
}  // namespace kelvorin::core
