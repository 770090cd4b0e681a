/*
 * Checks the helpers for run texts: reading a count against the space left, and cutting at commas.
 */
#include "core/layers/runs.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

// The arguments are count, pixels already filled and total. Adding 1 to 18446744073709551615 would
// wrap to 0 and seem to fit.
TEST(SplitRun, CountsAndBounds) {
    EXPECT_EQ(*split_run("", 0, 1), 1u);
    EXPECT_EQ(*split_run("007", 0, 7), 7u);
    EXPECT_FALSE(split_run("", 1, 1));
    EXPECT_FALSE(split_run("18446744073709551615", 1, 18446744073709551615ull));
    EXPECT_EQ(*split_run("18446744073709551614", 1, 18446744073709551615ull), 18446744073709551614ull);
}

TEST(RunPieces, EveryPieceBetweenTheCommasTheEmptyOnesIncluded) {
    EXPECT_EQ(run_pieces(""), (std::vector<std::string_view>{""}));
    EXPECT_EQ(run_pieces("3a,,b,"), (std::vector<std::string_view>{"3a", "", "b", ""}));
}

}  // namespace
}  // namespace kelvorin::core
