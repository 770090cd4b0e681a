// What the FLI + sprites colour tools share: slot labels, band rectangles, cell grids, texts, and
// the score of a painting against a conversion.
#include "core/flispr/painting.hpp"

#include "core/flispr/owners.hpp"
#include "tests/core/flispr/painting_fixture.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

TEST(FlisprPainting, LabelsEverySlotWithItsBandsLinesOrItsSharedColor) {
    EXPECT_EQ(sprite_color_slot_label(0), "the own color of sprite 0's band on lines 0\u201339");
    EXPECT_EQ(sprite_color_slot_label(5), "the own color of sprite 1's band on lines 0\u201341");
    EXPECT_EQ(sprite_color_slot_label(6), "the own color of sprite 1's band on lines 42\u201383");
    EXPECT_EQ(sprite_color_slot_label(35), "the own color of sprite 6's band on lines 198\u2013199");
    EXPECT_EQ(sprite_color_slot_label(36), "Sprite color 1");
    EXPECT_EQ(sprite_color_slot_label(37), "Sprite color 2");
    EXPECT_THROW((void)sprite_color_slot_label(38), Panic);
}

// `owns` may be shorter than the 36 bands, so a slot past its end must read as having no user
// colour instead of being looked up.
TEST(FlisprPainting, ASlotIsUserSetPickedOrAutomatic) {
    Fli fli;
    fli.owns.assign(3, std::nullopt);
    fli.owns[2] = 7;
    fli.d026 = 1;
    // Picking a colour for one slot sizes `picked` to the 38 slots, 36 bands and two shared
    // colours, and leaves `owns` alone, so the choice is still told apart from the user's.
    pick_slot_colour(fli, 4, 9);
    EXPECT_EQ(fli.picked.size(), 38u);
    EXPECT_EQ(slot_choice(fli, 2), SlotChoice::user_set);
    EXPECT_EQ(slot_choice(fli, 37), SlotChoice::user_set);
    EXPECT_EQ(slot_choice(fli, 4), SlotChoice::picked);
    EXPECT_EQ(slot_choice(fli, 3), SlotChoice::automatic);   // past the end of `owns`
    EXPECT_EQ(slot_choice(fli, 36), SlotChoice::automatic);
    fli.set_slot_colour(4, 5);  // the user's colour replaces the tool's
    EXPECT_EQ(slot_choice(fli, 4), SlotChoice::user_set);
    // Clearing the user's colour leaves the slot automatic: the tool's earlier pick of 9 doesn't
    // come back.
    fli.set_slot_colour(4, std::nullopt);
    EXPECT_EQ(slot_choice(fli, 4), SlotChoice::automatic);
}

// Rectangles are x0, x1, y0, y1 with the ends left out, clipped to the 200 lines. Multicolour
// halves the columns and keeps the lines.
TEST(FlisprPainting, BandRectanglesFollowTheSpritesAndHalveInMulticolor) {
    struct Case {
        std::size_t band;
        FlisprKind kind;
        BandRect rect;
    };
    // Band 15 is sprite 3's first: x from 24 + 2 * 48 = 120 to 168, lines -6 to 36 cut to 0 to 36.
    // Band 16 follows for a full 42 lines, 36 to 78.
    const Case cases[] = {
        {0, FlisprKind::hires, {0, 24, 0, 40}},
        {0, FlisprKind::multicolor, {0, 12, 0, 40}},
        {15, FlisprKind::hires, {120, 168, 0, 36}},       // sprite 3 starts at line -6
        {15, FlisprKind::multicolor, {60, 84, 0, 36}},    // columns 60-83
        {16, FlisprKind::multicolor, {60, 84, 36, 78}},
        {35, FlisprKind::hires, {264, 312, 198, 200}},
    };
    for (const Case& c : cases) EXPECT_EQ(band_rectangle(c.band, c.kind), c.rect) << c.band;
}

// Scoring cells are two lines high in both kinds, 8 pixels wide in hires and 4 in multicolour,
// with 40 to a row. So (8, 2) in hires and (4, 3) in multicolour both give 1 * 40 + 1 = 41.
TEST(FlisprPainting, CellGridsOfEachKind) {
    EXPECT_EQ(score_cell_index(7, 1, FlisprKind::hires), 0u);
    EXPECT_EQ(score_cell_index(8, 2, FlisprKind::hires), 41u);
    EXPECT_EQ(score_cell_index(4, 3, FlisprKind::multicolor), 41u);
    EXPECT_EQ(score_cell_index(319, 199, FlisprKind::hires), 3'999u);
    EXPECT_EQ(stroke_cell_index(8, 2, FlisprKind::hires), 41u);
    EXPECT_EQ(stroke_cell_index(3, 7, FlisprKind::multicolor), 0u);
    EXPECT_EQ(stroke_cell_index(4, 8, FlisprKind::multicolor), 41u);
    EXPECT_EQ(stroke_cell_index(159, 199, FlisprKind::multicolor), 24u * 40 + 39);
}

// Only the low four bits name a colour: 0x1B reads as 11. Counts take a singular form for 1 and a
// comma between thousands.
TEST(FlisprPainting, TextsOfColorsAndCellCounts) {
    EXPECT_EQ(color_text(6), "6 blue");
    EXPECT_EQ(color_text(0x1B), "11 dark gray");
    EXPECT_EQ(cells_status_text(0), "every cell shows as painted");
    EXPECT_EQ(cells_status_text(1), "1 cell can't show as painted");
    EXPECT_EQ(cells_status_text(1'024), "1,024 cells can't show as painted");
}

// Neither count may rise and at least one must fall. One cell fewer doesn't make up for one pixel
// more, so (1, 6) isn't better than (2, 5), and equal scores aren't better either.
TEST(FlisprPainting, AScoreIsBetterOnlyWhenItShowsMoreAndNothingLess) {
    const auto score = [](std::size_t cells, std::size_t pixels) { return PaintingScore{cells, pixels, {}}; };
    EXPECT_TRUE(score(1, 5).better_than(score(2, 5)));
    EXPECT_TRUE(score(2, 4).better_than(score(2, 5)));
    EXPECT_FALSE(score(2, 5).better_than(score(2, 5)));
    EXPECT_FALSE(score(1, 6).better_than(score(2, 5)));
    EXPECT_FALSE(score(3, 1).better_than(score(2, 5)));
}

TEST(FlisprPainting, PaintedPixelsAndTheirCellsAndSlots) {
    EditLayer edits(4, 1);
    edits.data[1] = 0x15;
    // With the flag true the mask holds just the painted pixels; with false it covers the whole
    // layer, painted or not.
    EXPECT_EQ(painted_pixels_mask(edits, true), (std::vector<std::uint8_t>{0, 1, 0, 0}));
    EXPECT_EQ(painted_pixels_mask(edits, false), (std::vector<std::uint8_t>{1, 1, 1, 1}));

    // A change carries the old colour, here 3 at position 2, and not the 8 that replaced it. Pixel
    // 1 changed as well, but it was painted, so its change was asked for.
    const IndexImage old_pixels({1, 2, 3, 4}, 4, 1), new_pixels({1, 7, 8, 4}, 4, 1);
    const auto changes = unpainted_color_changes(old_pixels, edits, new_pixels);
    ASSERT_EQ(changes.size(), 1u);  // pixel 1 is painted, 0 and 3 keep their colour
    EXPECT_EQ(changes[0].pos, 2u);
    EXPECT_EQ(changes[0].value, 3);

    // Pixel 0 shows band 7's colour but is unpainted, so slot 7 stays out; pixel 1 is painted and
    // shown by slot 36, the one slot expected.
    const std::vector<std::uint8_t> owners{7, 36, FLI_OWNER, 37};
    edits.data[2] = 4;
    SlotSet want{};
    want[36] = true;  // pixel 2 is the FLI layer's, pixel 3 unpainted
    EXPECT_EQ(slots_showing_painted(owners, edits), want);

    // One painted pixel marks its whole scoring cell. (9, 2) is column 9 / 8 = 1 of row pair 1,
    // cell 41, whose 8 by 2 pixels make the 16 counted below.
    const FlisprPicture picture = testing::striped_flispr_picture(FlisprKind::hires);
    EditLayer layer(320, 200);
    layer.data[2 * 320 + 9] = 5;  // cell 41
    const auto mask = edited_cells_mask(picture, layer);
    std::size_t set = 0;
    for (std::size_t i = 0; i < mask.size(); ++i)
        if (mask[i]) {
            ++set;
            EXPECT_EQ(score_cell_index(i % 320, i / 320, FlisprKind::hires), 41u);
        }
    EXPECT_EQ(set, 16u);
}

// The striped picture shows fully on its own, which gives a baseline of zero; whatever is counted
// after that comes from the painting.
TEST(FlisprPainting, ScoresWhatOfThePaintingCantShow) {
    for (const FlisprKind kind : {FlisprKind::hires, FlisprKind::multicolor}) {
        const FlisprPicture picture = testing::striped_flispr_picture(kind);
        const Conversion conversion = testing::conversion_of(picture);
        const std::size_t w = flispr_width(kind);
        EditLayer edits(w, FLISPR_LINES);
        const auto clean = score_painting(conversion, edits, std::nullopt);
        ASSERT_TRUE(clean.has_value());
        EXPECT_EQ(clean->cells, 0u);
        EXPECT_EQ(clean->pixels, 0u);
        // Past every sprite, four more colours in one cell can't all show.
        const std::size_t x = w - 4, y = 100;
        // Gives 5, 7, 9 and 11, none of them the stripes' 0 or 1. The sprites end at x 312 in
        // hires and 156 in multicolour, so no sprite can take over one of these pixels at x
        // 316-319 or 156-159.
        for (std::size_t dx = 0; dx < 4; ++dx) edits.data[y * w + x + dx] = static_cast<std::uint8_t>(5 + 2 * dx);
        const auto painted = score_painting(conversion, edits, std::nullopt);
        ASSERT_TRUE(painted.has_value());
        EXPECT_EQ(painted->cells, 1u);
        // How many pixels lose out depends on the colours the scoring gives the cell, so only a
        // lower bound is held here, and the loop then checks that each unshown pixel lies in the
        // painted cell.
        EXPECT_GE(painted->pixels, 1u);
        for (std::size_t i = 0; i < painted->unshown.size(); ++i)
            if (painted->unshown[i]) {
                EXPECT_EQ(score_cell_index(i % w, i / w, kind), score_cell_index(x, y, kind));
            }
        // Without a source, the unedited pixels are wanted in their old colours too.
        IndexImage old_pixels = conversion.pixels;
        for (std::size_t dx = 0; dx < 4; ++dx) old_pixels.data[w - 4 + dx] = static_cast<std::uint8_t>(9 + dx);
        const auto unsourced = score_painting(conversion, EditLayer(w, FLISPR_LINES), old_pixels);
        ASSERT_TRUE(unsourced.has_value());
        EXPECT_EQ(unsourced->cells, 1u);
    }
}

// The conversion has no FLI + sprites picture attached. Both calls hand back an error instead of
// throwing, with the same text, so a caller can show either one as it stands.
TEST(FlisprPainting, RefusesAConversionOfAnotherFormat) {
    Conversion other;
    other.pixels = IndexImage(320, 200);
    const auto picture = fli_sprites_picture_of(other);
    ASSERT_FALSE(picture.has_value());
    EXPECT_EQ(picture.error().display(), "not a Hires FLI + sprites or Multicolor FLI + sprites picture");
    const auto score = score_painting(other, EditLayer(320, 200), std::nullopt);
    ASSERT_FALSE(score.has_value());
    EXPECT_EQ(score.error().display(), "not a Hires FLI + sprites or Multicolor FLI + sprites picture");
}

}  // namespace
}  // namespace kelvorin::core
