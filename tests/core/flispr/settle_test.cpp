/*
 * Tests settling of sprite colours: changed settings are converted pass after pass, each kept slot
 * that leaves its old colour is picked at that colour, and the passes end when none moves. The
 * fixture's document and the test share one script, so swapping a lambda or flag in it changes the
 * next conversion without rebuilding the document. Settling hands back settings and a conversion;
 * the later tests pass such settings to the apply functions, which change the document and record
 * one undo step. As the converter's answers are scripted, pass counts, picks and recorded pixels
 * can be checked exactly.
 */
#include "core/flispr/settle.hpp"

#include "tests/core/flispr/scripted_pipeline.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

using testing::ScriptedConverter;

// The order of the members matters: doc is built from script, and old from both. old is taken
// while the default converter is in place, so it stays 0 for $D025, 1 for $D026 and 2 for the
// other slots after a test swaps the converter. Kept slots are pinned to these colours.
struct Settling : ::testing::Test {
    std::shared_ptr<ScriptedConverter> script = std::make_shared<ScriptedConverter>();
    Document doc = Document::blank(Format::hiresfli, testing::scripted_pipeline(script));
    SlotColors old = script->automatic(doc.settings);

    // old is not taken again here. The default converter ignores the settings, so the same colours
    // hold for either format.
    void use(Format format) { doc = Document::blank(format, testing::scripted_pipeline(script)); }
    Result<SettledSpriteColors> settle(const Settings& s, const SlotSet& keep, OptionalColor background, bool refined) {
        return settle_sprite_colors(doc, s, keep, old, background, refined);
    }
};

SlotSet slots(std::initializer_list<std::size_t> list) {
    SlotSet set{};
    for (const std::size_t s : list) set[s] = true;
    return set;
}

TEST_F(Settling, NothingToKeepWithoutABackgroundTakesOnePass) {
    Settings s = doc.settings;
    s.fli.set_slot_colour(3, 7);
    const auto settled = settle(s, {}, std::nullopt, false);
    ASSERT_TRUE(settled) << settled.error().display();
    EXPECT_EQ(settled->passes, 1u);
    EXPECT_EQ(settled->settings, s);
    EXPECT_EQ(sprite_slot_colors(*fli_sprites_picture_of(*settled->conversion).value())[3], 7);
    EXPECT_EQ(script->qualities, std::vector<Quality>{Quality::fast});
    // Settling returns its conversion in the result only, so the document's cache is still empty.
    EXPECT_EQ(doc.conversion_cache, nullptr);
}

TEST_F(Settling, PinsEveryKeptSlotTheChangeMovesUntilNoneMoves) {
    // Setting band 3 moves band 4; once band 4 is pinned, band 5 moves, and $D025 with it.
    script->automatic = [](const Settings& s) {
        SlotColors c{};
        c.fill(2);
        c[Fli::d025_slot] = 0;
        c[Fli::d026_slot] = 1;
        if (s.fli.fixed_colour(3) == 7) c[4] = 9;
        // A pin arrives as a pick, which slot_colour reports and fixed_colour leaves out. This
        // therefore starts to hold only in the pass after settling has pinned slot 4.
        if (s.fli.slot_colour(4)) c[5] = c[Fli::d025_slot] = 10;
        return c;
    };
    Settings s = doc.settings;
    s.fli.set_slot_colour(3, 7);
    const auto settled = settle(s, slots({4, 5, 6, Fli::d025_slot}), std::nullopt, false);
    ASSERT_TRUE(settled) << settled.error().display();
    // Pass 1 shows slot 4 at 9 instead of 2 and pins it. Pass 2 shows slot 5 and $D025 at 10 and
    // pins them to 2 and 0. Pass 3 moves nothing, which ends the loop.
    EXPECT_EQ(settled->passes, 3u);
    std::vector<OptionalColor> picked(Fli::slots);
    picked[4] = picked[5] = 2;
    picked[Fli::d025_slot] = 0;
    // Slot 6 was to be kept too, but no pass moved it, so it gets no pick and stays with the
    // converter.
    EXPECT_EQ(settled->settings.fli.picked, picked);
    EXPECT_EQ(settled->settings.fli.owns, s.fli.owns);
    SlotColors shown = old;
    shown[3] = 7;
    EXPECT_EQ(sprite_slot_colors(*fli_sprites_picture_of(*settled->conversion).value()), shown);
}

// The converter says 12 for every slot while old says 2 for slots 3 to 5. Slot 3 shows the user's
// 7 and slot 4 its earlier pick 11; both differ from old, yet neither is touched. Only slot 5
// shows 12, so pass 1 pins it to 2 and pass 2 finds nothing left to move.
TEST_F(Settling, NeverPinsAUserSetSlotNorRepinsAPickedOne) {
    script->automatic = [](const Settings&) {
        SlotColors c{};
        c.fill(12);
        return c;
    };
    Settings s = doc.settings;
    s.fli.set_slot_colour(3, 7);
    pick_slot_colour(s.fli, 4, 11);
    const auto settled = settle(s, slots({3, 4, 5}), std::nullopt, false);
    ASSERT_TRUE(settled) << settled.error().display();
    EXPECT_EQ(settled->passes, 2u);
    EXPECT_EQ(settled->settings.fli.fixed_colour(3), 7);
    EXPECT_EQ(slot_choice(settled->settings.fli, 3), SlotChoice::user_set);
    EXPECT_EQ(settled->settings.fli.picked[3], std::nullopt);
    EXPECT_EQ(settled->settings.fli.picked[4], 11);
    EXPECT_EQ(settled->settings.fli.picked[5], old[5]);
}

TEST_F(Settling, KeepsTheBackgroundInTheFirstPassThatMovesItUnlessRefined) {
    use(Format::koalafli);
    // The pipeline asks this only when neither cells.bg nor fli.bg is set, so once settling fixes
    // the background at 0 the answer no longer counts.
    script->background = [](const Settings& s) { return OptionalColor(s.quality == Quality::best ? 11 : 6); };
    const Settings s = doc.settings;

    const auto fast = settle(s, {}, 0, false);
    ASSERT_TRUE(fast) << fast.error().display();
    EXPECT_EQ(fast->passes, 2u);
    EXPECT_EQ(fast->settings.fli.bg, 0);
    EXPECT_EQ(fli_sprites_picture_of(*fast->conversion).value()->bg, 0);

    // Refined: the fast passes try the old background without fixing it; only the best-quality
    // conversion moving it fixes it, and the picture is converted at best again.
    script->qualities.clear();
    const auto refined = settle(s, {}, 0, true);
    ASSERT_TRUE(refined) << refined.error().display();
    EXPECT_EQ(refined->passes, 2u);
    EXPECT_EQ(refined->settings.fli.bg, 0);
    // The first fast pass shows 6, the second tries 0; the first best conversion shows 11, so 0 is
    // fixed and a second one follows. That makes four conversions although passes is 2.
    EXPECT_EQ(script->qualities, (std::vector<Quality>{Quality::fast, Quality::fast, Quality::best, Quality::best}));

    // A best-quality conversion that keeps the background leaves it to the converter.
    script->background = [](const Settings& s) { return OptionalColor(s.quality == Quality::best ? 0 : 6); };
    script->qualities.clear();
    const auto kept = settle(s, {}, 0, true);
    ASSERT_TRUE(kept) << kept.error().display();
    // The fast passes showed 6 and tried 0, but that trial must not leak into the result: the best
    // conversion chose 0 by itself, so fli.bg stays empty.
    EXPECT_EQ(kept->settings.fli.bg, std::nullopt);
    EXPECT_EQ(script->qualities, (std::vector<Quality>{Quality::fast, Quality::fast, Quality::best}));

    // A background the settings fix is left alone.
    Settings given = s;
    // The picture shows 5 while 0 is asked for, yet no second pass runs, because cells.bg already
    // decides the background.
    given.cells.bg = 5;
    script->qualities.clear();
    const auto fixed = settle(given, {}, 0, false);
    ASSERT_TRUE(fixed) << fixed.error().display();
    EXPECT_EQ(fixed->passes, 1u);
    EXPECT_EQ(fixed->settings.fli.bg, std::nullopt);
}

TEST_F(Settling, FailsWithTheConversionOrWithoutAnFliSpritesPicture) {
    script->fail = true;
    const auto failed = settle(doc.settings, {}, std::nullopt, false);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), "the scripted conversion failed");

    script->fail = false;
    Settings koala = doc.settings;
    koala.format = Format::koala;
    // The scripted converter makes an FLI + sprites picture for any format, so this case needs the
    // real pipeline.
    doc = Document::blank(Format::koala, shared_conversion_pipeline());
    const auto other = settle(doc.settings, {}, std::nullopt, false);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().display(), "not a Hires FLI + sprites or Multicolor FLI + sprites picture");
}

TEST_F(Settling, EndsWithinFortyPassesWhenEachPassMovesOneMoreSlot) {
    // The worst case: the background moves, then each pass moves the first slot left to the converter.
    use(Format::koalafli);
    script->background = [](const Settings&) { return OptionalColor(6); };
    script->automatic = [](const Settings& s) {
        SlotColors c{};
        c.fill(2);
        c[Fli::d025_slot] = 0;
        c[Fli::d026_slot] = 1;
        // The break lets only the first open slot move. Slot 0 shows 12 and is pinned to 2, then
        // slot 1 moves, and so on; without the break all open slots would move in the same pass
        // and the limit would not be reached.
        for (std::size_t slot = 0; slot < Fli::slots; ++slot)
            if (!s.fli.slot_colour(slot)) {
                c[slot] = 12;
                break;
            }
        return c;
    };
    SlotSet every{};
    every.fill(true);
    const auto settled = settle(doc.settings, every, 0, false);
    ASSERT_TRUE(settled) << settled.error().display();
    EXPECT_EQ(settled->passes, MAX_SETTLE_PASSES);
    EXPECT_EQ(settled->settings.fli.bg, 0);
    for (std::size_t slot = 0; slot < Fli::slots; ++slot) EXPECT_EQ(settled->settings.fli.picked[slot], old[slot]) << slot;
}

TEST(CountKeptSlots, CountsOnlyTheSlotsSettlingNewlyPicked) {
    Fli stored, settled;
    pick_slot_colour(stored, 1, 4);
    settled = stored;
    pick_slot_colour(settled, 1, 5);               // picked before too
    pick_slot_colour(settled, 2, 6);               // asked
    pick_slot_colour(settled, 3, 7);               // newly kept
    // Colour 0 is a pick like any other: what counts is whether the slot holds a pick, not whether
    // its colour is non-zero.
    pick_slot_colour(settled, Fli::d026_slot, 0);  // newly kept
    settled.set_slot_colour(4, 8);                 // the user's
    SlotSet asked{};
    asked[2] = true;
    EXPECT_EQ(count_kept_slots(settled, stored, asked), 2u);
    EXPECT_EQ(count_kept_slots(stored, stored, {}), 0u);
}

TEST_F(Settling, ApplyingTheStoredSettingsWithoutAPixelChangeRecordsNoStep) {
    ASSERT_TRUE(doc.conversion());
    const std::uint64_t made = doc.made;
    // Neither edit changes a pixel: pixel 10 is already unset, and a 320 x 200 layer ends at index
    // 63,999, so 64,000 lies past it.
    const std::vector<PixelEdit> same{{10, EDIT_UNSET}, {64'000, 5}};
    ASSERT_TRUE(apply_sprite_color_settings(doc, doc.settings, "Sprite colors", nullptr, true, same));
    EXPECT_TRUE(doc.undo.empty());
    EXPECT_EQ(doc.made, made);
    EXPECT_FALSE(doc.dirty);
}

TEST_F(Settling, AppliedColorsAndEditsAreOneUndoStep) {
    const Settings before = doc.settings;
    Settings s = before;
    s.fli.set_slot_colour(3, 7);
    const auto settled = settle(s, {}, std::nullopt, false);
    ASSERT_TRUE(settled) << settled.error().display();
    // A later edit of a pixel wins (each change recorded, so undo plays them back in turn); both
    // marks at once keep neither; a pixel past the layer is skipped.
    const std::vector<PixelEdit> edits{{10, 5}, {10, 6}, {11, 0x35}, {12, 0x2A}, {64'000, 3}};
    ASSERT_TRUE(apply_sprite_color_settings(doc, settled->settings, "Band color", settled->conversion, true, edits));
    // The settled conversion is taken over as it is, the same object, rather than made again.
    EXPECT_EQ(doc.conversion_cache, settled->conversion);
    EXPECT_EQ(doc.settings, settled->settings);
    ASSERT_EQ(doc.undo.size(), 1u);
    EXPECT_EQ(doc.undo.back().label, "Band color");
    // Pixel 10 has two records, unset to 5 and 5 to 6; undone last to first they lead back to
    // unset. 0x35 carries both mark bits, 0x10 and 0x20, and is stored as 5, while 0x2A carries
    // one and is stored whole. Pixel 64,000 leaves no record.
    EXPECT_EQ(doc.undo.back().pixels, (std::vector<PixelChange>{{10, EDIT_UNSET, 5}, {10, 5, 6}, {11, EDIT_UNSET, 5}, {12, EDIT_UNSET, 0x2A}}));
    EXPECT_TRUE(doc.dirty);

    ASSERT_TRUE(doc.undo_step());
    EXPECT_EQ(doc.settings, before);
    EXPECT_EQ(doc.edits.data, EditLayer(320, 200).data);
    ASSERT_TRUE(doc.redo_step());
    EXPECT_EQ(doc.edits.data[10], 6);
    EXPECT_EQ(doc.settings, settled->settings);
}

TEST_F(Settling, AFailedConversionWhileApplyingPutsTheOldSettingsBack) {
    const Settings before = doc.settings;
    Settings s = before;
    s.fli.set_slot_colour(Fli::d025_slot, 4);
    script->fail = true;
    // No finished conversion is passed, so applying has to convert and meets the scripted failure.
    // By then the new settings must be out of the document again, with nothing cached and no step
    // recorded.
    const auto applied = apply_sprite_color_settings(doc, s, "Sprite colors", nullptr, false, {});
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().display(), "the scripted conversion failed");
    EXPECT_EQ(doc.settings, before);
    EXPECT_EQ(doc.conversion_cache, nullptr);
    EXPECT_TRUE(doc.undo.empty());
}

TEST_F(Settling, AFitOnAPictureWithoutASourcePaintsWhatTheNewColorsWouldChange) {
    doc.edits.data[7] = 9;
    const IndexImage old_pixels(320, 200, 5);  // the old conversion's; the new one is black and white
    Settings s = doc.settings;
    pick_slot_colour(s.fli, 3, 7);
    ASSERT_TRUE(apply_fitted_sprite_colors(doc, s, nullptr, true, false, old_pixels, doc.edits));
    ASSERT_EQ(doc.undo.size(), 1u);
    EXPECT_EQ(doc.undo.back().label, "Fit sprite colors");
    // Of the 64,000 pixels only pixel 7 is left out, because it already has an edit, which keeps
    // its 9. The others get the old conversion's 5 as an edit, so the picture looks as it did
    // before the fit.
    EXPECT_EQ(doc.undo.back().pixels.size(), 63'999u);
    EXPECT_EQ(doc.edits.data[0], 5);
    EXPECT_EQ(doc.edits.data[7], 9);

    // With a source the new colours paint nothing.
    ASSERT_TRUE(doc.undo_step());
    Settings t = doc.settings;
    pick_slot_colour(t.fli, 3, 8);
    ASSERT_TRUE(apply_fitted_sprite_colors(doc, t, nullptr, true, true, old_pixels, doc.edits));
    // The new pick still records a step, but its pixel list is empty.
    EXPECT_TRUE(doc.undo.back().pixels.empty());
    EXPECT_EQ(doc.edits.data[0], EDIT_UNSET);
}

}  // namespace
}  // namespace kelvorin::core
