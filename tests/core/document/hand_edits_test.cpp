/*
 * Drives the hand-edit layer of a document through painting, amending, painting together with new
 * settings, and clearing, then checks the pixels against the undo steps recorded. Paint goes into
 * the edit layer and the old and new values into the newest step, as single pixels or, when
 * settings change with it, as whole layers before and after. Undo and redo write these back, so a
 * step has to hold everything its operation touched. The last test builds documents from a file's
 * pixels, which become the edit layer.
 */
#include "core/document/document.hpp"

#include "tests/core/document/fake_pipeline.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

TEST(HandEdits, UnchangedPixelsRecordNothing) {
    Document d = Document::blank(Format::hires);
    // A hires canvas has 320 × 200 = 64000 pixels, so 63999 is the last index and the other two
    // entries are skipped.
    const PixelEdit same[] = {{0, 0xFF}, {64000, 1}, {70000, 2}};  // unedited already, or outside
    d.apply_pixel_edits("Paint", same);
    EXPECT_TRUE(d.undo.empty());
    EXPECT_EQ(d.made, 0u);
    EXPECT_FALSE(d.dirty);
}

TEST(HandEdits, ValuesAreNormalisedAndRepeatsRecordedInOrder) {
    Document d = Document::blank(Format::hires);
    // 0x3A is stored as 0x0A, while 0x1A and 0x2A keep their high digit.
    const PixelEdit edits[] = {{0, 0x3A}, {1, 0x1A}, {2, 0x2A}, {3, 0x05}, {3, 0x06}};
    d.apply_pixel_edits("Paint", edits);
    EXPECT_EQ((std::vector<std::uint8_t>(d.edits.data.begin(), d.edits.data.begin() + 4)),
              (std::vector<std::uint8_t>{0x0A, 0x1A, 0x2A, 0x06}));
    ASSERT_EQ(d.undo.size(), 1u);
    EXPECT_EQ(d.undo.back().pixels.size(), 5u);
    // The second edit of pixel 3 starts from 0x05, not from unset. Undo therefore has to go
    // through the records backwards, 0x06 to 0x05 to unset; forwards it would end on 0x05.
    EXPECT_EQ(d.undo.back().pixels[4], (PixelChange{3, 0x05, 0x06}));
    d.undo_step();
    EXPECT_EQ(d.edits.data[3], EDIT_UNSET);
    EXPECT_TRUE(d.painted_settings.has_value() == false);
}

TEST(HandEdits, PaintingRecordsThePaintedState) {
    Document d = Document::blank(Format::koala);
    const PixelEdit e[] = {{0, 1}};
    d.apply_pixel_edits("Paint", e);
    ASSERT_TRUE(d.painted_settings);
    EXPECT_EQ(*d.painted_settings, d.settings);
    EXPECT_TRUE(d.undo.back().painted);
    // Refine stays held as long as the document has painted settings; undoing the first paint
    // lifts it.
    EXPECT_TRUE(d.is_refine_held());
    const PixelEdit f[] = {{1, 1}};
    d.apply_pixel_edits("Paint", f);
    EXPECT_FALSE(d.undo.back().painted);  // the painted state did not change
    d.undo_step();
    d.undo_step();
    EXPECT_FALSE(d.painted_settings);
    EXPECT_FALSE(d.is_refine_held());
}

TEST(HandEdits, AmendJoinsTheNewestStepByNumber) {
    Document d = Document::blank(Format::hires);
    const PixelEdit first[] = {{0, 1}};
    const PixelEdit second[] = {{1, 2}};
    d.apply_pixel_edits("Paint", first);
    const std::uint64_t number = d.undo.back().number;
    // Joining gives the step a fresh number, 1 becoming 2, so a caller has to read the number
    // again before the next amend.
    d.paint_amend("Paint", second, number);
    ASSERT_EQ(d.undo.size(), 1u);
    EXPECT_EQ(d.undo.back().pixels.size(), 2u);
    EXPECT_EQ(d.undo.back().number, 2u);
    EXPECT_EQ(d.made, 2u);

    const PixelEdit third[] = {{2, 3}};
    d.paint_amend("Paint", third, number);  // no longer the newest step's number
    EXPECT_EQ(d.undo.size(), 2u);
    d.undo_step();
    d.undo_step();
    EXPECT_FALSE(d.edits.any_edited());
}

TEST(HandEdits, AmendWithoutNumberJoinsASettingsStepWithPixelsOrALayerStep) {
    Document d = Document::blank(Format::koala);
    Settings s = d.settings;
    s.ks.pins.push_back(Pin{.x = 1, .y = 1, .kind = {}, .own = {}, .id = 1});
    const PixelEdit first[] = {{0, 1}};
    d.paint_with_settings("Pin", first, s);
    ASSERT_TRUE(d.undo.back().layer);
    const PixelEdit second[] = {{5, 2}};
    // With no number given, the paint joins the newest step although the labels differ.
    d.paint_amend("Other", second, std::nullopt);
    ASSERT_EQ(d.undo.size(), 1u);
    // Pixel 5 has to be in the step's after layer too, or the redo below would lose it.
    EXPECT_EQ(d.undo.back().layer->after, d.edits);
    d.undo_step();
    EXPECT_FALSE(d.edits.any_edited());
    EXPECT_TRUE(d.settings.ks.pins.empty());
    d.redo_step();
    EXPECT_EQ(d.edits.data[5], 2);
    EXPECT_EQ(d.settings.ks.pins.size(), 1u);
}

TEST(HandEdits, PaintWithTheSameSettingsIsAPlainPaint) {
    Document d = Document::blank(Format::koala);
    const PixelEdit e[] = {{0, 1}};
    d.paint_with_settings("Paint", e, d.settings);
    ASSERT_EQ(d.undo.size(), 1u);
    // No settings change means no layer copies, just the pixel record.
    EXPECT_FALSE(d.undo.back().layer);
    EXPECT_EQ(d.undo.back().pixels.size(), 1u);
}

TEST(HandEdits, PaintWithANewCanvasCarriesTheLayersFirst) {
    Document d = Document::blank(Format::koala);
    const PixelEdit before[] = {{3, 7}};
    d.apply_pixel_edits("Paint", before);
    Settings s = d.settings;
    s.format = Format::hires;
    s.w = 0;
    const PixelEdit e[] = {{0, 1}};
    d.paint_with_settings("Paint", e, s);
    ASSERT_EQ(d.edits.w, 320u);
    EXPECT_EQ(d.edits.data[0], 1);
    // Koala column 3 covers hires columns 6 and 7. The new paint at index 0 already counts in the
    // 320-wide canvas, and both changes share one step.
    EXPECT_EQ(d.edits.data[6], 7);
    EXPECT_EQ(d.sketch.w, 320u);
    EXPECT_EQ(d.undo.size(), 2u);
    d.undo_step();
    EXPECT_EQ(d.edits.w, 160u);
    EXPECT_EQ(d.edits.data[3], 7);
}

TEST(HandEdits, SetSettingsAndEdits) {
    Document d = Document::blank(Format::sprites);
    EditLayer layer(d.settings.w, d.settings.h);
    layer.data[0] = 3;
    Settings s = d.settings;
    s.sprites.colors = {1, 2, 3, 4};
    d.set_settings_and_edits(s, layer, "Sprite colors");
    EXPECT_EQ(d.edits, layer);
    EXPECT_EQ(d.undo.back().label, "Sprite colors");
    d.undo_step();
    EXPECT_FALSE(d.edits.any_edited());

    // A layer of the wrong size is dropped: a plain settings change carries the old edits.
    Document k = Document::blank(Format::koala);
    const PixelEdit e[] = {{0, 5}};
    k.apply_pixel_edits("Paint", e);
    Settings h = k.settings;
    h.format = Format::hires;
    h.w = 0;
    k.set_settings_and_edits(h, EditLayer(7, 7), "Sprite colors");
    EXPECT_EQ(k.edits.w, 320u);
    EXPECT_EQ(k.edits.data[0], 5);
    EXPECT_EQ(k.edits.data[1], 5);
}

TEST(HandEdits, ClearEditsReturnsToTheOpenedFile) {
    Document d = Document::blank(Format::koala);
    EditLayer own(160, 200);
    for (std::size_t i = 0; i < own.data.size(); ++i) own.data[i] = static_cast<std::uint8_t>(i % 16);
    d.imported = ImportFile{"pic.kla", "Koala", d.settings, std::make_shared<const EditLayer>(own), std::nullopt};
    d.edits = own;
    d.clear_edits("Clear edits");
    EXPECT_TRUE(d.undo.empty());  // nothing changed by hand
    const PixelEdit e[] = {{0, 9}};
    d.apply_pixel_edits("Paint", e);
    d.clear_edits("Clear edits");
    // Clearing goes back to the file's pixels, not to a blank layer, and is a step of its own
    // after the paint.
    EXPECT_EQ(d.edits, own);
    EXPECT_EQ(d.undo.size(), 2u);

    // In another format the file's pixels are carried to the new canvas.
    Settings h = d.settings;
    h.format = Format::hires;
    h.w = 0;
    d.set_settings(h, "Settings", false);
    const auto layer = d.imported_layer();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->w, 320u);
    // Hires columns 2 and 3 both come from file column 1, whose value is 1 % 16 = 1.
    EXPECT_EQ(layer->data[2], 1);
    EXPECT_EQ(layer->data[3], 1);

    Document plain = Document::blank(Format::hires);
    EXPECT_FALSE(plain.imported_layer());
    plain.apply_pixel_edits("Paint", e);
    // Without an opened file, clearing leaves the layer unedited.
    plain.clear_edits("Clear edits");
    EXPECT_FALSE(plain.edits.any_edited());
}

}  // namespace
}  // namespace kelvorin::core

namespace kelvorin::core {
namespace {

TEST(ImportedFile, PixelsBecomeTheEditLayer) {
    Settings s;
    s.format = Format::hires;
    s.w = 320;
    s.h = 200;
    // Colours that match a built-in palette are stored as its name; below, one flipped bit is
    // enough to make them custom.
    set_palette_from_file(s, builtin_palette("pepto"));
    EXPECT_EQ(s.palette, "pepto");
    EXPECT_FALSE(s.custom_palette);
    IndexImage pixels(320, 200, 3);
    pixels.data[1] = 0x1e;  // only colours 0-15 are kept
    const Document d = Document::from_imported_file(s, pixels, "Art Studio");
    EXPECT_EQ(d.edits.data[0], 3);
    EXPECT_EQ(d.edits.data[1], 0x0e);
    ASSERT_TRUE(d.imported);
    EXPECT_EQ(*d.imported->picture, d.edits);
    EXPECT_EQ(d.imported->read_as, "Art Studio");
    EXPECT_TRUE(d.undo.empty());
    EXPECT_FALSE(d.dirty);
    // Of another size the pixels are left out: nothing edited.
    const Document other = Document::from_imported_file(s, IndexImage(10, 10, 1), "raw");
    EXPECT_FALSE(other.edits.any_edited());

    PaletteColors odd = builtin_palette("pepto");
    odd[15][0] ^= 1;
    set_palette_from_file(s, odd);
    EXPECT_EQ(s.palette, "custom");
    EXPECT_EQ(s.custom_palette->rgb, odd);
}

}  // namespace
}  // namespace kelvorin::core
