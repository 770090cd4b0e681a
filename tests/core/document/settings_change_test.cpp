/*
 * Tests what happens to a document when its settings change: edits, sketch, selections, pins and
 * zones are carried to the new canvas, and a report counts what was cut, moved or scaled.
 * describe_carry_over turns that report into the note for the user, or into nothing when there is
 * nothing to tell. The later tests call the helpers underneath directly: layer maps, which give
 * each new row or column the range of old ones it takes its pixels from, and zone clipping. Others
 * cover merged steps and reuse of the conversion.
 */
#include "core/document/document.hpp"

#include "tests/core/document/fake_pipeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvorin::core {
namespace {

using testing::picture;

// A size of zero lets the new format choose its own, instead of keeping the old canvas.
Settings with_format(const Settings& s, Format f) {
    Settings out = s;
    out.format = f;
    out.w = 0;
    out.h = 0;
    return out;
}

// x and y are in pixels of the edit layer. The index uses the layer's current width, so it is
// right after a format change too.
void paint(Document& d, std::size_t x, std::size_t y, std::uint8_t value) {
    const PixelEdit e[] = {{static_cast<std::uint32_t>(y * d.edits.w + x), value}};
    d.apply_pixel_edits("Paint", e);
}

TEST(SettingsChange, SameSettingsRecordNothing) {
    Document d = Document::blank(Format::koala);
    const CarryOverReport report = d.set_settings(d.settings, "Settings", false);
    EXPECT_EQ(report, CarryOverReport{});
    EXPECT_EQ(describe_carry_over(report), std::nullopt);
    EXPECT_TRUE(d.undo.empty());
    EXPECT_FALSE(d.dirty);
}

TEST(SettingsChange, KoalaToHiresDoublesEachColumn) {
    auto counts = std::make_shared<testing::FakeCounts>();
    Document d = Document::blank(Format::koala, testing::fake_pipeline(counts));
    d.replace_source(Source{"a.png", std::nullopt, picture(320, 200, 7)}, "Open source");
    for (std::size_t c : {0u, 17u, 159u}) paint(d, c, 3, static_cast<std::uint8_t>(c % 16));
    const EditLayer old_edits = d.edits;

    const CarryOverReport report = d.set_settings(with_format(d.settings, Format::hires), "Settings", false);
    ASSERT_EQ(d.edits.w, 320u);
    for (std::size_t x = 0; x < 320; ++x)
        for (std::size_t y = 0; y < 200; ++y)
            ASSERT_EQ(d.edits.data[y * 320 + x], old_edits.data[y * 160 + x / 2]) << x << "," << y;
    EXPECT_EQ(d.edits.data[3 * 320 + 34], 1);
    EXPECT_EQ(d.edits.data[3 * 320 + 35], 1);
    EXPECT_FALSE(report.scaled);
    EXPECT_EQ(describe_carry_over(report), std::nullopt);
    ASSERT_TRUE(d.undo_step());
    EXPECT_EQ(d.edits, old_edits);
}

TEST(SettingsChange, LosingTheBorderCutsEditsAndSaysSo) {
    Document d = Document::blank(Format::koalabdr);
    ASSERT_EQ(d.settings.h, 264u);
    // The classic window begins at row 32 and has 200 rows: row 40 lands on 8, row 5 on -27 and
    // row 250 on 218, so the last two are cut. The bordered canvas is 320 wide, so column 10
    // becomes 5.
    paint(d, 10, 40, 5);   // inside the classic window: row 8 afterwards
    paint(d, 10, 5, 6);    // top border
    paint(d, 11, 250, 6);  // bottom border
    SketchLayer before_sketch = d.sketch;
    const CarryOverReport report = d.set_settings(with_format(d.settings, Format::koala), "Settings", false);
    EXPECT_EQ(report.edits_cut, 2u);
    EXPECT_EQ(d.edits.edited_count(), 1u);
    EXPECT_EQ(d.edits.data[8 * 160 + 5], 5);
    EXPECT_EQ(describe_carry_over(report), "2 hand-edited pixels fell outside the new size. Undo (Ctrl+Z) brings them back.");
    EXPECT_EQ(d.sketch, SketchLayer(160, 200));

    Document one = Document::blank(Format::koalabdr);
    paint(one, 0, 0, 1);
    EXPECT_EQ(describe_carry_over(one.set_settings(with_format(one.settings, Format::koala), "Settings", false)),
              "1 hand-edited pixel fell outside the new size. Undo (Ctrl+Z) brings it back.");
}

TEST(SettingsChange, SketchAndSelectionsFollowTheCanvas) {
    Document d = Document::blank(Format::koalabdr);
    // The strokes are at (10, 40), (11, 41) and (3, 0). Columns 10 and 11 share koala column 5,
    // and the last stroke is in the top border.
    const SketchPaint strokes[] = {{40 * 320 + 10, 0xff0000ffu}, {41 * 320 + 11, 0x800000ffu}, {3, 0xff00ff00u}};
    d.paint_sketch("Sketch", strokes);
    std::vector<std::uint8_t> mask(320 * 264, 0);
    mask[40 * 320 + 10] = 1;
    mask[0] = 1;
    ASSERT_TRUE(d.save_selection("Sky", 320, 264, {1, 1}, mask));

    const CarryOverReport report = d.set_settings(with_format(d.settings, Format::koala), "Settings", false);
    EXPECT_EQ(report.sketch_cut, 1u);
    ASSERT_EQ(d.sketch.w, 160u);
    EXPECT_EQ(d.sketch.data[8 * 160 + 5], 0xff0000ffu);  // the first visible pixel of the block
    EXPECT_EQ(d.sketch.data[9 * 160 + 5], 0x800000ffu);
    EXPECT_EQ(describe_carry_over(report), "1 sketch pixel fell outside the new size. Undo (Ctrl+Z) brings it back.");
    ASSERT_EQ(d.selections.size(), 1u);
    EXPECT_EQ(d.selections[0].w, 160u);
    EXPECT_EQ(d.selections[0].px, (PixelShape{2, 1}));
    std::vector<std::uint8_t> expected(160 * 200, 0);
    expected[8 * 160 + 5] = 1;
    EXPECT_EQ(*d.selections[0].mask, expected);
    ASSERT_TRUE(d.undo_step());
    // Undo has to bring back the old mask itself; scaling the narrow one up again would also set
    // column 11 and miss pixel 0.
    EXPECT_EQ(*d.selections[0].mask, mask);
    EXPECT_EQ(d.sketch.data[3], 0xff00ff00u);
}

TEST(SettingsChange, PinsAndZonesMoveWithTheBorder) {
    Document d = Document::blank(Format::koalabdr);
    Settings s = d.settings;
    // Pins and zones move up by the 32 border rows. Row 10 would be -22, so that pin is held at 0
    // and counted; row 100 becomes 68, which is an ordinary shift and not counted.
    s.ks.pins.push_back(Pin{.x = 100, .y = 10, .kind = {}, .own = {}, .id = 3});
    s.ks.pins.push_back(Pin{.x = 100, .y = 100, .kind = {}, .own = {}, .id = 4});
    s.ks.zones.push_back(Zone{0, 0, 320, 264});   // the whole canvas
    s.ks.zones.push_back(Zone{50, 10, 20, 10});   // wholly in the top border
    // Rows 20 to 50 shift to -12 to 18, which leaves 18 rows from 0. The zone wholly in the border
    // disappears, and the one covering the whole canvas becomes the new canvas without counting as
    // cut.
    s.ks.zones.push_back(Zone{50, 20, 20, 30});   // reaches into it
    d.set_settings(s, "Settings", false);

    const CarryOverReport report = d.set_settings(with_format(d.settings, Format::koala), "Settings", false);
    ASSERT_EQ(d.settings.ks.pins.size(), 2u);
    EXPECT_EQ(d.settings.ks.pins[0].y, 0);
    EXPECT_EQ(d.settings.ks.pins[1].y, 68);
    EXPECT_EQ(report.pins_moved, 1u);
    EXPECT_EQ(d.settings.ks.zones, (std::vector<Zone>{{0, 0, 320, 200}, {50, 0, 20, 18}}));
    EXPECT_EQ(report.zones_cut, 2u);
    EXPECT_EQ(describe_carry_over(report),
              "A sprite pin was in a border the picture no longer has: moved to its edge. 2 sprite-free zones reached "
              "into a border the picture no longer has: cut at its edge.");
}

TEST(SettingsChange, ScalingThroughTheSourceIsReported) {
    Document d = Document::blank(Format::hires16);
    d.replace_source(Source{"a.png", std::nullopt, picture(320, 200, 1)}, "Open source");
    ASSERT_EQ(d.settings.w, 320u);
    paint(d, 100, 50, 4);
    paint(d, 101, 50, 4);
    paint(d, 5, 50, 4);  // left of what the narrower canvas frames
    Settings s = d.settings;
    s.w = 160;
    CarryOverReport report = d.set_settings(s, "Settings", false);
    EXPECT_TRUE(report.scaled);
    EXPECT_EQ(report.edited_before, 3u);
    EXPECT_EQ(report.edited_after, 2u);
    EXPECT_EQ(report.edits_cut, 1u);
    // Half the width frames the middle of the source: 80 columns go on each side, so column 100
    // becomes 20 and column 5 falls outside.
    EXPECT_EQ(d.edits.data[50 * 160 + 20], 4);
    EXPECT_EQ(d.edits.data[50 * 160 + 21], 4);
    EXPECT_EQ(describe_carry_over(report),
              "Hand edits were scaled with the picture: 3 edited pixels became 2 (1 fell outside the new size). Undo "
              "(Ctrl+Z) brings them back as painted.");

    // The report is altered by hand to reach the wording for an opened file and the comma in large
    // counts.
    report.imported_name = "pic.kla";
    report.edits_cut = 0;
    report.sketch_cut = 1200;
    EXPECT_EQ(describe_carry_over(report),
              "The pixels of pic.kla were scaled with the picture: 3 pixels became 2; 1,200 sketch pixels fell outside "
              "it. Undo (Ctrl+Z) brings them back as painted.");
}

TEST(SettingsChange, NotesForLostPixelsOfAnOpenedFile) {
    CarryOverReport r;
    r.imported_name = "pic.kla";
    r.edits_cut = 1;
    r.sketch_cut = 2;
    r.zones_cut = 1;
    EXPECT_EQ(describe_carry_over(r),
              "1 pixel of pic.kla and 2 sketch pixels fell outside the new size. Undo (Ctrl+Z) brings them back. A "
              "sprite-free zone reached into a border the picture no longer has: cut at its edge.");
    EXPECT_EQ(describe_hand_edited(CarryOverReport{}, 1234), "1,234 hand-edited pixels");
}

TEST(SettingsChange, BorderColourAloneKeepsTheConversion) {
    auto counts = std::make_shared<testing::FakeCounts>();
    Document d = Document::blank(Format::koala, testing::fake_pipeline(counts));
    ASSERT_TRUE(d.conversion());
    Settings s = d.settings;
    // The border colour doesn't need a new conversion: the stored result is reused, and its
    // settings show border 3.
    s.border = 3;
    d.set_settings(s, "Settings", false);
    auto again = d.conversion();
    ASSERT_TRUE(again);
    EXPECT_EQ(counts->conversions, 1);
    EXPECT_EQ(testing::fake(**again).settings.border, OptionalColor(3));
    s.dither.method = DitherMethod::floyd;
    d.set_settings(s, "Settings", false);
    ASSERT_TRUE(d.conversion());
    EXPECT_EQ(counts->conversions, 2);
    d.undo_step();  // back to the border change: converts again
    ASSERT_TRUE(d.conversion());
    EXPECT_EQ(counts->conversions, 3);
}

TEST(SettingsChange, MergeTurnsOneControlIntoOneStep) {
    Document d = Document::blank(Format::koala);
    Settings s = d.settings;
    for (float b : {0.1f, 0.2f, 0.3f}) {
        s.tone.brightness = b;
        // Merging needs the same label. The step keeps the first before value and takes the latest
        // after value, so one undo goes from 0.3 back to 0.
        d.set_settings(s, "Brightness", true);
    }
    ASSERT_EQ(d.undo.size(), 1u);
    EXPECT_EQ(d.undo.back().settings->after.tone.brightness, 0.3f);
    EXPECT_EQ(d.made, 1u);
    s.tone.contrast = 2;
    // A different label starts a new step even with merging on.
    d.set_settings(s, "Contrast", true);
    EXPECT_EQ(d.undo.size(), 2u);
    d.undo_step();
    d.undo_step();
    EXPECT_EQ(d.settings.tone.brightness, 0.0f);
}

TEST(SettingsChange, NewFormatResetsFliPicks) {
    Document d = Document::blank(Format::koalafli);
    Settings s = d.settings;
    s.fli.bg = 4;
    s.fli.picked.assign(38, OptionalColor(2));
    d.set_settings(s, "Settings", false);
    EXPECT_EQ(d.settings.fli.bg, OptionalColor(4));
    // Picks belong to the format they were made in, so moving from koalafli to hiresfli clears
    // both bg and the picked list.
    d.set_settings(with_format(d.settings, Format::hiresfli), "Settings", false);
    EXPECT_EQ(d.settings.fli.bg, std::nullopt);
    EXPECT_TRUE(std::ranges::none_of(d.settings.fli.picked, [](OptionalColor c) { return c.has_value(); }));
}

TEST(CarryOver, ZoneClipping) {
    // dx and dy move the zone before it is clipped to 320 × 200. A zone covering the old canvas
    // becomes the whole new one, uncounted; a zone 40 wide at 300 keeps 20 columns and counts. One
    // that had no width to begin with is dropped but not counted. In the last case 2147483600 +
    // 100 is beyond a signed 32-bit integer, so the sum needs a wider type.
    const struct {
        Zone zone;
        std::int32_t dx, dy;
        Zone out;
        bool stays;
        std::size_t cut;
    } cases[] = {
        {{0, 0, 320, 264}, 0, -32, {0, 0, 320, 200}, true, 0},
        {{-5, 10, 400, 20}, 0, -32, {0, 0, 320, 0}, false, 1},
        {{10, 40, 24, 21}, 0, -32, {10, 8, 24, 21}, true, 0},
        {{300, 40, 40, 21}, 0, -32, {300, 8, 20, 21}, true, 1},
        {{10, 40, 0, 21}, 0, -32, {10, 8, 0, 21}, false, 0},
        {{2147483600, 0, 100, 10}, 100, 0, {320, 0, 0, 10}, false, 1},
    };
    for (const auto& c : cases) {
        Zone z = c.zone;
        std::size_t cut = 0;
        // The zone and the count are changed in place; the return value says whether the zone
        // still has an area.
        EXPECT_EQ(clip_zone_to_canvas(z, c.dx, c.dy, 320, 264, 320, 200, cut), c.stays) << c.zone.x;
        EXPECT_EQ(z, c.out) << c.zone.x;
        EXPECT_EQ(cut, c.cut) << c.zone.x;
    }
}

TEST(CarryOver, FullBorderShiftMovesColumnsToo) {
    Settings koalafull;
    koalafull.format = Format::koalafull;
    koalafull.w = 0;
    koalafull.h = 0;
    koalafull = koalafull.effective();
    Settings koala;
    koala = koala.effective();
    const LayerMap map = layer_scale_map(koalafull, koala, std::nullopt);
    EXPECT_FALSE(map.scaled);
    ASSERT_EQ(map.columns.size(), 160u);
    EXPECT_EQ(map.columns[0], (PixelRange{32, 33}));    // the classic window starts 32 hires pixels in
    // Each koala column is two hires pixels: 32 + 2 × 159 = 350.
    EXPECT_EQ(map.columns[159], (PixelRange{350, 351}));
    EXPECT_EQ(map.rows[0], (PixelRange{32, 33}));
    const LayerMap back = layer_scale_map(koala, koalafull, std::nullopt);
    // The new border has no old pixels, so its ranges are empty. Further in, column 35 comes from
    // (35 - 32) / 2 = 1, rounded down.
    EXPECT_TRUE(back.columns[0].empty());
    EXPECT_EQ(back.columns[32], (PixelRange{0, 1}));
    EXPECT_EQ(back.columns[35], (PixelRange{1, 2}));
    EXPECT_TRUE(back.rows[0].empty());
    EXPECT_EQ(back.rows[32], (PixelRange{0, 1}));
}

TEST(CarryOver, SixteenColourFullScreenMapsByScreenPosition) {
    Settings small;
    small.format = Format::hires16;
    small.w = 320;
    small = small.effective();
    Settings full = small;
    full.format = Format::hires16full;
    full = full.effective();
    ASSERT_EQ(full.w, 384u);
    // The positions are line and column on the screen. Lines differ by 51 - 31 = 20 and columns by
    // 0 - (-32) = 32, so old pixel (0, 0) is new column 32, row 20.
    const ScreenPlacer place = [](Format f, std::size_t, std::size_t) {
        return f == Format::hires16full ? ScreenPosition{31, -32} : ScreenPosition{51, 0};
    };
    const LayerMap map = layer_scale_map(small, full, std::nullopt, place);
    EXPECT_TRUE(map.rows[19].empty());
    EXPECT_EQ(map.rows[20], (PixelRange{0, 1}));
    EXPECT_TRUE(map.columns[31].empty());
    EXPECT_EQ(map.columns[32], (PixelRange{0, 1}));
    // The old 320 columns end at 351, so 352 is empty again.
    EXPECT_TRUE(map.columns[383 - 31].empty());
    EXPECT_FALSE(map.scaled);
    // Without the placement service the pixel-shape map stands in.
    EXPECT_EQ(layer_scale_map(small, full, std::nullopt).columns[0], (PixelRange{0, 1}));
}

TEST(CarryOver, RescaleEditLayerOfAnUneditedPictureIsBlank) {
    Settings koala;
    koala = koala.effective();
    Settings hires = koala;
    hires.format = Format::hires;
    hires = hires.effective();
    EXPECT_EQ(rescale_edit_layer(EditLayer(160, 200), koala, hires), EditLayer(320, 200));
    EditLayer one(160, 200);
    // The whole value 0x21 is copied, high digit included, to columns 2 and 3.
    one.data[1] = 0x21;
    const EditLayer wide = rescale_edit_layer(one, koala, hires);
    EXPECT_EQ(wide.data[2], 0x21);
    EXPECT_EQ(wide.data[3], 0x21);
    EXPECT_EQ(wide.edited_count(), 2u);
}

}  // namespace
}  // namespace kelvorin::core
