/*
 * Tests the named selections a document stores: saving, renaming, deleting, loading onto another
 * canvas and saving several at once. Names are trimmed and matched without regard to case. Each
 * save or rename yields either an error or a bool that says whether anything changed, and an undo
 * step is recorded in the changed case alone. Undo steps share the masks with the document.
 */
#include "core/document/document.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

// Returns a plain text on success, so a comparison fails readably and the missing error isn't
// read.
template <class T>
std::string error_of(const Result<T>& r) {
    return r ? std::string("no error") : r.error().display();
}

// Two opposite 2 × 2 masks, so an update from one to the other changes all four pixels.
const std::vector<std::uint8_t> A{1, 0, 0, 1};
const std::vector<std::uint8_t> B{0, 1, 1, 0};

std::vector<std::string> names(const Document& d) {
    std::vector<std::string> out;
    for (const SavedSelection& s : d.selections) out.push_back(s.name);
    return out;
}

TEST(Selections, SaveAppendsOrUpdatesInPlace) {
    Document d = Document::blank(Format::hires);
    ASSERT_TRUE(*d.save_selection("  sky  ", 2, 2, {1, 1}, A));
    EXPECT_EQ(d.undo.back().label, "Save selection “sky”");
    ASSERT_TRUE(*d.save_selection("sea", 2, 2, {1, 1}, A));
    // Sky matches the stored sky, so it takes over that slot, with the new spelling and mask.
    ASSERT_TRUE(*d.save_selection("Sky", 2, 2, {1, 1}, B));
    EXPECT_EQ(d.undo.back().label, "Update selection “Sky”");
    EXPECT_EQ(names(d), (std::vector<std::string>{"Sky", "sea"}));
    EXPECT_EQ(*d.selections[0].mask, B);
    const std::size_t steps = d.undo.size();
    EXPECT_FALSE(*d.save_selection("Sky", 2, 2, {1, 1}, B));
    EXPECT_EQ(d.undo.size(), steps);
    EXPECT_EQ(error_of(d.save_selection("   ", 2, 2, {1, 1}, B)), "A selection needs a name.");
    EXPECT_EQ(error_of(d.save_selection("x", 2, 2, {1, 1}, std::vector<std::uint8_t>(9))),
              "the selection has 9 pixels, not 2 × 2");
    EXPECT_EQ(d.undo.size(), steps);
}

TEST(Selections, UndoSharesTheMasks) {
    Document d = Document::blank(Format::hires);
    ASSERT_TRUE(*d.save_selection("sky", 2, 2, {1, 1}, A));
    ASSERT_TRUE(*d.save_selection("sea", 2, 2, {1, 1}, B));
    EXPECT_EQ(d.undo.back().selections->before[0].mask.get(), d.selections[0].mask.get());
    d.undo_step();
    EXPECT_EQ(names(d), (std::vector<std::string>{"sky"}));
    d.redo_step();
    EXPECT_EQ(names(d), (std::vector<std::string>{"sky", "sea"}));
}

TEST(Selections, Rename) {
    Document d = Document::blank(Format::hires);
    ASSERT_TRUE(*d.save_selection("sky", 2, 2, {1, 1}, A));
    ASSERT_TRUE(*d.save_selection("Sea", 2, 2, {1, 1}, B));
    // A selection doesn't clash with its own name, so changing the case alone works.
    ASSERT_TRUE(*d.rename_selection("sky", "SKY"));
    EXPECT_EQ(d.undo.back().label, "Rename selection “sky” to “SKY”");
    const std::size_t steps = d.undo.size();
    EXPECT_FALSE(*d.rename_selection("SKY", " SKY "));
    EXPECT_EQ(d.undo.size(), steps);
    EXPECT_EQ(error_of(d.rename_selection("sky", "sea")), "There's already a selection called Sea.");
    EXPECT_EQ(error_of(d.rename_selection("cloud", "rain")), "No selection called cloud.");
    // Both names are wrong here; the one already taken is reported first.
    EXPECT_EQ(error_of(d.rename_selection("cloud", "sea")), "There's already a selection called Sea.");
    EXPECT_EQ(error_of(d.rename_selection("sky", "")), "A selection needs a name.");
}

TEST(Selections, DeleteAndLoad) {
    Document d = Document::blank(Format::hires);
    EXPECT_FALSE(d.delete_selection("none"));
    EXPECT_TRUE(d.undo.empty());
    ASSERT_TRUE(*d.save_selection("Sky", 2, 1, {2, 1}, std::vector<std::uint8_t>{1, 0}));
    // One stored pixel is two wide, so {1, 0} covers four narrow pixels as 1, 1, 0, 0.
    EXPECT_EQ(d.load_selection("sky", 4, 1, {1, 1}), (std::vector<std::uint8_t>{1, 1, 0, 0}));
    EXPECT_EQ(d.load_selection("cloud", 4, 1, {1, 1}), std::nullopt);
    EXPECT_TRUE(d.delete_selection(" SKY"));
    EXPECT_EQ(d.undo.back().label, "Delete selection “Sky”");
    EXPECT_TRUE(d.selections.empty());
}

TEST(Selections, SaveSeveral) {
    Document d = Document::blank(Format::hires);
    ASSERT_TRUE(*d.save_selection("a", 2, 2, {1, 1}, A));
    ASSERT_TRUE(*d.save_selection("b", 2, 2, {1, 1}, A));
    // The removal of a comes first, so its new version goes after b. Then c is appended, and C
    // replaces it in place with mask B.
    const Document::SelectionItem items[] = {{"a", B}, {"c", A}, {"C", B}};
    const std::string remove[] = {"A"};
    ASSERT_TRUE(*d.save_selections(items, remove, 2, 2, {1, 1}, "Save selections"));
    EXPECT_EQ(names(d), (std::vector<std::string>{"b", "a", "C"}));
    EXPECT_EQ(*d.selections[2].mask, B);
    EXPECT_EQ(d.undo.back().label, "Save selections");

    const Document::SelectionItem same[] = {{"b", A}};
    EXPECT_FALSE(*d.save_selections(same, {}, 2, 2, {1, 1}, "Save selections"));
    const Document::SelectionItem bad[] = {{"d", A}, {"", A}};
    // The valid d isn't kept either: one bad name leaves the whole list as it was.
    EXPECT_EQ(error_of(d.save_selections(bad, {}, 2, 2, {1, 1}, "Save selections")), "A selection needs a name.");
    EXPECT_EQ(names(d), (std::vector<std::string>{"b", "a", "C"}));
}

}  // namespace
}  // namespace kelvorin::core
