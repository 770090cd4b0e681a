/*
 * Checks that a guide list is cleaned before it is compared and stored, and that the document
 * records an undo step for a real change and none for a repeat.
 */
#include "core/document/document.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

constexpr Guide x(std::int32_t at) { return {GuideAxis::x, at}; }
constexpr Guide y(std::int32_t at) { return {GuideAxis::y, at}; }

TEST(Guides, CleaningKeepsValidDistinctGuidesInOrder) {
    // Both ends, -100 and 500, are inside the range; one further either way is dropped.
    const Guide ends[] = {x(-100), x(500), x(-101), y(501)};
    EXPECT_EQ(clean_guides(ends), (std::vector<Guide>{x(-100), x(500)}));
    const Guide repeated[] = {x(10), y(10), x(10)};
    EXPECT_EQ(clean_guides(repeated), (std::vector<Guide>{x(10), y(10)}));
    std::vector<Guide> many;
    for (std::int32_t i = 0; i < 120; ++i) many.push_back(x(i));
    const std::vector<Guide> kept = clean_guides(many);
    ASSERT_EQ(kept.size(), 100u);
    EXPECT_EQ(kept.back(), x(99));
}

TEST(Guides, EveryChangeIsOneStep) {
    Document d = Document::blank(Format::hires);
    EXPECT_FALSE(d.set_guides({}, "Clear guides"));
    const Guide first[] = {x(10), y(20)};
    EXPECT_TRUE(d.set_guides(first, "Add guide"));
    EXPECT_FALSE(d.set_guides(first, "Add guide"));
    // The repeat and the out-of-range 900 go first, leaving the stored list, so no step is made.
    const Guide cleans_to_same[] = {x(10), y(20), x(10), y(900)};
    EXPECT_FALSE(d.set_guides(cleans_to_same, "Add guide"));
    // Order counts: the same two guides swapped are a change.
    const Guide reordered[] = {y(20), x(10)};
    EXPECT_TRUE(d.set_guides(reordered, "Move guide"));
    EXPECT_EQ(d.undo.size(), 2u);
    d.undo_step();
    EXPECT_EQ(d.guides, (std::vector<Guide>{x(10), y(20)}));
    d.undo_step();
    EXPECT_TRUE(d.guides.empty());
}

}  // namespace
}  // namespace kelvorin::core
