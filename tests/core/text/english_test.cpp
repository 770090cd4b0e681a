/*
 * Checks two helpers for building sentences: one joins a list with commas and a final "and"
 * without a comma before it, the other raises the first letter.
 */
#include "core/text/english.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvorin::core::text {
namespace {

TEST(English, JoinsAListTheWayASentenceDoes) {
    using List = std::vector<std::string>;
    EXPECT_EQ(join_english_list(List{}), "");
    EXPECT_EQ(join_english_list(List{"a"}), "a");
    EXPECT_EQ(join_english_list(List{"a", "b"}), "a and b");
    EXPECT_EQ(join_english_list(List{"a", "b", "c"}), "a, b and c");
    EXPECT_EQ(join_english_list(List{"a", "b", "c", "d"}), "a, b, c and d");
}

TEST(English, CapitalizesOnlyALeadingLowerCaseLetter) {
    EXPECT_EQ(capitalize_first("every cell"), "Every cell");
    EXPECT_EQ(capitalize_first("Every cell"), "Every cell");
    EXPECT_EQ(capitalize_first("3 cells"), "3 cells");
    EXPECT_EQ(capitalize_first(""), "");
    // The é is two bytes in UTF-8 and stays as it is: only an ASCII letter is raised.
    EXPECT_EQ(capitalize_first("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
}

}  // namespace
}  // namespace kelvorin::core::text
