/*
 * Paints a few pixels on a blank hires document, runs recolor_clashing_cells and checks the
 * counts, the edits left behind and the history. The flat conversion of colour 0 fills the rest of
 * each cell, so its colour takes part in the count. fixed_pipeline, declared in the shared header,
 * is defined here. The last test checks the wording of the notes alone.
 */
#include "core/clash/recolor.hpp"

#include "tests/core/clash/fake_hires.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {

namespace testing {

// Only the services recolouring reaches: the conversion, its settings and its background.
std::shared_ptr<ConversionPipeline> fixed_pipeline(std::shared_ptr<Conversion> conversion) {
    auto p = std::make_shared<ConversionPipeline>();
    p->convert = [conversion](const Settings&, std::shared_ptr<const PreparedSource>) -> Result<std::shared_ptr<Conversion>> {
        return conversion;
    };
    p->settings_of = [](Conversion& c) -> Settings& { return settings_of(c); };
    p->background_of = [](const Conversion& c) { return background_of(c); };
    p->line_backgrounds = [](const Conversion& c, ColorNumber b) { return std::vector<ColorNumber>(height_of(c), b); };
    return p;
}

}  // namespace testing

namespace {

struct RecolorTest : ::testing::Test {
    Document d = Document::blank(Format::hires);
    ClashServices services = testing::hires_clash_services();

    void SetUp() override { d.pipeline = testing::fixed_pipeline(testing::flat_hires_conversion(d.settings, 0)); }
};

TEST_F(RecolorTest, AHiresCellInThreeColoursShowsTwoAndOneUndoBringsTheEditsBack) {
    const std::array<PixelEdit, 7> paint{{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}}};
    d.apply_pixel_edits("Paint", paint);
    const EditLayer painted = d.edits;

    // The cell holds 57 pixels of 0, four of 1, two of 2 and one of 3. The services keep 0 and 1,
    // so the last three pixels show 0: one cell, three pixels.
    auto counts = recolor_clashing_cells(d, services, "Recolor clashing cells");
    ASSERT_TRUE(counts) << counts.error().display();
    EXPECT_EQ(*counts, (RecolorCounts{1, 3}));
    EXPECT_EQ(recolor_note(*counts, false, false), "3 pixels recolored in 1 cell that clashed (Undo brings them back).");
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(d.edits.data[i], 1);
    // Those show the conversion's own colour, so they need no edit any more.
    for (std::uint32_t i = 4; i < 7; ++i) EXPECT_EQ(d.edits.data[i], EDIT_UNSET);
    ASSERT_EQ(d.history().size(), 2u);
    EXPECT_EQ(d.history().back().label, "Recolor clashing cells");

    ASSERT_TRUE(d.undo_step());
    EXPECT_EQ(d.edits, painted);
}

TEST_F(RecolorTest, NoClashRecordsNothing) {
    // Positions 0 and 9 fall in neighbouring cells, so each holds two colours, 0 and 1, which is
    // within the limit.
    const std::array<PixelEdit, 2> paint{{{0, 1}, {9, 1}}};
    d.apply_pixel_edits("Paint", paint);
    auto counts = recolor_clashing_cells(d, services, "Recolor clashing cells");
    ASSERT_TRUE(counts);
    EXPECT_EQ(*counts, (RecolorCounts{0, 0}));
    EXPECT_EQ(d.history().size(), 1u);
    EXPECT_EQ(recolor_note(*counts, false, false), "No cells clash.");
    EXPECT_EQ(recolor_note(*counts, true, false), "No sprites clash.");
}

TEST(RecolorNote, EveryForm) {
    // The last flag picks the wording for a picture that already showed the result, but a pixel
    // count of 0 has its own sentence, which wins over it.
    EXPECT_EQ(recolor_note({2, 0}, false, true), "2 cells over the limit, but recoloring changes none of their pixels.");
    EXPECT_EQ(recolor_note({1, 1234}, true, true),
              "1,234 pixels in 1 sprite that clashed now hold the colors the C64 showed for them, as the picture "
              "already did (Undo brings them back).");
    EXPECT_EQ(count_with_noun(1, "pixel"), "1 pixel");
    EXPECT_EQ(count_with_noun(0, "cell"), "0 cells");
}

}  // namespace
}  // namespace kelvorin::core
