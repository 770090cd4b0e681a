/*
 * Follows a saved selection from its raw name and mask to its stored text and back. Making one
 * validates the size, pixel shape and mask length, and turns the mask into zeros and ones that
 * copies then share. The text holds only run lengths, because selected and unselected runs take
 * turns. The last cases go through whole file entries, where a bad entry is dropped with a note
 * while the good ones survive.
 */
#include "core/layers/savedsel.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

template <class T>
std::string error_of(const Result<T>& r) {
    return r ? std::string("no error") : r.error().display();
}

// The arguments must describe a valid selection: EXPECT_TRUE records a failure without leaving the
// helper, and the result is dereferenced right after it.
SavedSelection made(std::vector<std::uint8_t> mask, std::size_t w, std::size_t h, PixelShape px = {1, 1}) {
    auto s = SavedSelection::make("sel", w, h, px, mask);
    EXPECT_TRUE(s) << error_of(s);
    return *s;
}

// Trimming covers Unicode spaces too, and the limit is 60 characters, not bytes: "é" takes two
// bytes but counts once. Trimming also follows the cut. With 59 letters, a space and "cdef", the
// cut at 60 leaves a trailing space, which then goes, so 59 characters remain.
TEST(SelectionNames, AreCleaned) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"  Sky  ", "Sky"},
        {"\u00a0\u3000Sky\t\n", "Sky"},
        {std::string(61, 'a'), std::string(60, 'a')},
        {std::string(59, 'b') + " " + "cdef", std::string(59, 'b')},
        {std::string(70, 'x').replace(0, 2, "é"), std::string("é") + std::string(59, 'x')},
    };
    for (const auto& c : cases) {
        const auto got = clean_selection_name(c.in);
        ASSERT_TRUE(got) << c.in;
        EXPECT_EQ(*got, c.out);
    }
    for (const char* empty : {"", "   ", "\u2003"}) EXPECT_EQ(error_of(clean_selection_name(empty)), "A selection needs a name.");
}

TEST(SelectionNames, MatchTrimmedAndLowerCased) {
    EXPECT_TRUE(names_match("Sky", " sky "));
    EXPECT_TRUE(names_match("ÄRGER", "ärger"));
    EXPECT_TRUE(names_match("ΣΟΦΙΑ", "σοφια"));
    EXPECT_FALSE(names_match("Sky", "Sea"));
}

// The size is judged first: 1025 × 1 also disagrees with the nine mask bytes, and 0 × 9 also comes
// with a bad pixel shape, yet both report the size. The next two cases have a fitting mask length,
// so only the pixel shape can fail.
TEST(SavedSelection, MakeChecksInOrder) {
    const std::vector<std::uint8_t> nine(9, 1);
    EXPECT_EQ(error_of(SavedSelection::make("a", 1025, 1, {1, 1}, nine)), "the selection's size 1025 × 1 isn't a picture's");
    EXPECT_EQ(error_of(SavedSelection::make("a", 0, 9, {9, 1}, nine)), "the selection's size 0 × 9 isn't a picture's");
    EXPECT_EQ(error_of(SavedSelection::make("a", 9, 1, {9, 1}, nine)), "the selection's pixels (9 × 1) aren't a picture's");
    EXPECT_EQ(error_of(SavedSelection::make("a", 9, 1, {0, 1}, nine)), "the selection's pixels (0 × 1) aren't a picture's");
    EXPECT_EQ(error_of(SavedSelection::make("a", 4, 2, {1, 1}, nine)), "the selection has 9 pixels, not 4 × 2");
    // Any nonzero byte counts as selected, so 7 and 255 are both stored as 1.
    const auto ok = SavedSelection::make("a", 3, 1, {1, 1}, std::vector<std::uint8_t>{0, 7, 255});
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok->mask, (std::vector<std::uint8_t>{0, 1, 1}));
}

// The first number counts unselected pixels. A mask that starts selected needs a leading 0 to keep
// the turns right, as in "0,2,2" for 1, 1, 0, 0.
TEST(SelectionMaskText, WritesAlternatingRuns) {
    EXPECT_EQ(selection_mask_to_text(made({0, 0, 1, 1}, 4, 1)), "2,2");
    EXPECT_EQ(selection_mask_to_text(made({1, 1, 0, 0}, 4, 1)), "0,2,2");
    EXPECT_EQ(selection_mask_to_text(made({0, 0, 0, 0}, 2, 2)), "4");
    EXPECT_EQ(selection_mask_to_text(made({1, 1, 1, 1}, 2, 2)), "0,4");
}

TEST(SelectionMaskText, ReadsRunsAndRefusesDamage) {
    const struct {
        const char* text;
        std::vector<std::uint8_t> mask;
    } good[] = {{"2,2", {0, 0, 1, 1}}, {"0,4", {1, 1, 1, 1}}, {"4", {0, 0, 0, 0}}, {"1,1,1,1", {0, 1, 0, 1}}};
    for (const auto& c : good) {
        const auto got = selection_mask_from_text("a", 4, 1, {1, 1}, c.text);
        ASSERT_TRUE(got) << c.text << ": " << error_of(got);
        EXPECT_EQ(*got->mask, c.mask) << c.text;
    }
    // Only a first run spelled exactly "0" may be empty; "00" and a later 0 are refused, which
    // leaves one spelling for each mask. In "3,3" the first run fits and the second finds one
    // pixel left.
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"00,4", "a run of 00 pixels doesn't fit the picture's 4"},
        {"2,0,2", "a run of 0 pixels doesn't fit the picture's 4"},
        {"2,2,", "the selection has an empty run"},
        {"", "the selection has an empty run"},
        {"2, 2", "a run's count ' 2' isn't a number"},
        {"3", "the selection has 3 pixels, the picture 4"},
        {"3,3", "a run of 3 pixels doesn't fit the picture's 4"},
        {"99999999999999999999999", "a run of 99999999999999999999999 pixels doesn't fit the picture's 4"},
    };
    for (const auto& c : bad) EXPECT_EQ(error_of(selection_mask_from_text("a", 4, 1, {1, 1}, c.text)), c.message) << c.text;
    // The text "0" matches zero pixels exactly, so the size check has to refuse this one.
    EXPECT_EQ(error_of(selection_mask_from_text("a", 0, 1, {1, 1}, "0")), "the selection's size 0 × 1 isn't a picture's");
}

TEST(SelectionMaskText, RoundTrips) {
    std::vector<std::uint8_t> mask(37 * 11);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = (i * 7 / 5) % 3 == 0;
    // Both starting values are tried, since only a selected first pixel makes the writer put the
    // leading 0.
    for (std::size_t first : {0, 1}) {
        mask[0] = static_cast<std::uint8_t>(first);
        const SavedSelection s = made(mask, 37, 11, {2, 1});
        const auto back = selection_mask_from_text("sel", 37, 11, {2, 1}, selection_mask_to_text(s));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, s);
    }
}

// Masks are matched by screen position, not by column number. A saved pixel is two units wide, so
// the picture with 1 × 1 pixels reads column x / 2: x = 3 takes column 1. With 2 × 1 pixels the
// columns agree, and those from 160 on lie outside the saved area and read as 0.
TEST(SavedSelection, MaskAtSizeLinesUpScreenUnits) {
    std::vector<std::uint8_t> mask(160 * 200, 0);
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 160; ++x) mask[y * 160 + x] = (x * 3 + y) % 5 == 0;
    const SavedSelection koala = made(mask, 160, 200, {2, 1});

    const auto hires = koala.mask_at_size(320, 200, {1, 1});
    const auto wide = koala.mask_at_size(320, 200, {2, 1});
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 320; ++x) {
            ASSERT_EQ(hires[y * 320 + x], mask[y * 160 + x / 2]) << x << "," << y;
            ASSERT_EQ(wide[y * 320 + x], x < 160 ? mask[y * 160 + x] : 0) << x << "," << y;
        }
    EXPECT_EQ(koala.mask_at_size(160, 200, {2, 1}), mask);
}

TEST(SavedSelection, CopiesShareTheMask) {
    const SavedSelection a = made({0, 1}, 2, 1);
    const SavedSelection b = a;
    EXPECT_EQ(a.mask.get(), b.mask.get());
    EXPECT_EQ(a, made({0, 1}, 2, 1));  // equal bytes, another object
    // The copy still points to the same mask, so the pixel shape alone must make the two unequal.
    SavedSelection c = a;
    c.px = {2, 1};
    EXPECT_FALSE(a == c);
}

}  // namespace
}  // namespace kelvorin::core

namespace kelvorin::core {
namespace {

TEST(SelectionFiles, WrittenAndReadBack) {
    const SavedSelection sky = *SavedSelection::make("Sky", 4, 1, {2, 1}, std::vector<std::uint8_t>{1, 1, 0, 1});
    const std::vector<SelectionFile> files = selection_files(std::vector<SavedSelection>{sky});
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], (SelectionFile{"Sky", 4, 1, {2, 1}, "0,2,1,1"}));
    const ReadSelections back = read_selection_files(files);
    EXPECT_EQ(back.selections, std::vector<SavedSelection>{sky});
    EXPECT_EQ(back.note, std::nullopt);
}

TEST(SelectionFiles, DamagedEntriesAreLeftOutWithANote) {
    // The second entry has a valid size and mask. It is dropped because its name equals the
    // cleaned "Sky" once case is ignored, and the earlier entry is kept.
    const std::vector<SelectionFile> one_bad{{" Sky ", 4, 1, {1, 1}, "4"}, {"sky", 4, 1, {1, 1}, "2,2"}};
    const ReadSelections read = read_selection_files(one_bad);
    ASSERT_EQ(read.selections.size(), 1u);
    EXPECT_EQ(read.selections[0].name, "Sky");
    EXPECT_EQ(read.note, "A saved selection couldn't be read and was left out.");
    // Each entry fails for its own reason: a blank name, a run of 5 in 4 pixels, a width of 2^40
    // and a bad pixel shape. More than one loss switches the note to the plural.
    const std::vector<SelectionFile> two_bad{
        {"  ", 4, 1, {1, 1}, "4"}, {"a", 4, 1, {1, 1}, "5"}, {"b", 1ull << 40, 1, {1, 1}, "4"}, {"c", 4, 1, {9, 1}, "4"}};
    EXPECT_EQ(read_selection_files(two_bad).note, "Some saved selections couldn't be read and were left out.");
}

}  // namespace
}  // namespace kelvorin::core
