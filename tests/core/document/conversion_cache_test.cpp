/*
 * Checks when a Document converts its source again and when it keeps the result it has, and how
 * edits, refining, undo and source changes affect that. Each test drives a Document through a fake
 * pipeline that counts its calls, so a conversion that should have come from the cache shows up as
 * a higher count. Changes to the shared counters also steer the fake: its colour, its background
 * and whether it fails. Several tests go back through undo and expect the caches to be emptied or
 * the earlier state to return.
 */
#include "core/document/document.hpp"

#include "tests/core/document/fake_pipeline.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

using testing::fake;
using testing::picture;

// counts must stay declared before doc, since members are initialised in that order and the
// pipeline given to doc takes a copy of the pointer. Through it a test can alter the fake's
// behaviour after the document exists.
struct Fixture {
    std::shared_ptr<testing::FakeCounts> counts = std::make_shared<testing::FakeCounts>();
    Document doc;

    explicit Fixture(Format format, bool with_source = true)
        : doc(Document::blank(format, testing::fake_pipeline(counts))) {
        if (with_source) doc.replace_source(Source{"a.png", "/pics/a.png", picture(320, 200, 1)}, "Open source");
    }
    // Edits a copy and hands it to set_settings, so the document sees the change as a whole
    // instead of having its settings altered behind its back.
    void change(const std::function<void(Settings&)>& edit) {
        Settings s = doc.settings;
        edit(s);
        doc.set_settings(s, "Settings", false);
    }
};

// The fake judges a prepared source by its frame settings alone, which is why a new gamma converts
// again without preparing again, while a flip does both.
TEST(ConversionCache, RenderingTwiceConvertsOnce) {
    Fixture f(Format::koala);
    ASSERT_TRUE(f.doc.conversion());
    ASSERT_TRUE(f.doc.conversion());
    EXPECT_EQ(f.counts->conversions, 1);
    EXPECT_EQ(f.counts->preparations, 1);
    // Tone alone changes: converted again, the prepared source kept.
    f.change([](Settings& s) { s.tone.gamma = 1.5f; });
    ASSERT_TRUE(f.doc.conversion());
    EXPECT_EQ(f.counts->conversions, 2);
    EXPECT_EQ(f.counts->preparations, 1);
    // A new framing prepares the source again.
    f.change([](Settings& s) { s.frame.flip_h = true; });
    ASSERT_TRUE(f.doc.conversion());
    EXPECT_EQ(f.counts->preparations, 2);
}

TEST(ConversionCache, FailuresPassThroughAndCacheNothing) {
    Fixture f(Format::koala);
    f.counts->fail = true;
    const auto failed = f.doc.conversion();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), "the fake conversion failed");
    // With nothing stored from the failed attempt, the next call has to convert afresh and can
    // succeed.
    EXPECT_FALSE(f.doc.conversion_cache);
    f.counts->fail = false;
    EXPECT_TRUE(f.doc.conversion());
}

TEST(ConversionCache, SourceStepsEmptyBothCaches) {
    Fixture f(Format::koala);
    ASSERT_TRUE(f.doc.conversion());
    f.doc.replace_source(Source{"b.png", std::nullopt, picture(320, 200, 2)}, "Replace source");
    EXPECT_FALSE(f.doc.conversion_cache);
    EXPECT_FALSE(f.doc.prepared);
    ASSERT_TRUE(f.doc.conversion());
    f.doc.undo_step();
    EXPECT_FALSE(f.doc.conversion_cache);
    EXPECT_FALSE(f.doc.prepared);
    ASSERT_TRUE(f.doc.conversion());
    f.doc.redo_step();
    EXPECT_FALSE(f.doc.conversion_cache);
    ASSERT_TRUE(f.doc.conversion());
    // One conversion each for the first picture, the replacement, the undo and the redo: none of
    // them may reuse the result of another source.
    EXPECT_EQ(f.counts->conversions, 4);
}

TEST(ConversionCache, RefineOnlyWhereItExists) {
    // Refining depends on the format, the dither method and the resample filter together: koala
    // refines with pair2 but not with hand4 and lanczos, yet it does with hand2 and majority.
    const struct {
        Format format;
        DitherMethod method;
        ResampleFilter filter;
        bool refines;
    } cases[] = {
        {Format::koala, DitherMethod::pair2, ResampleFilter::lanczos, true},
        {Format::koalascpu, DitherMethod::floyd, ResampleFilter::lanczos, true},
        {Format::ecm, DitherMethod::pair2, ResampleFilter::lanczos, false},
        {Format::hiresspr, DitherMethod::pair2, ResampleFilter::lanczos, false},
        {Format::koala, DitherMethod::hand4, ResampleFilter::lanczos, false},
        {Format::koala, DitherMethod::hand2, ResampleFilter::majority, true},
    };
    for (const auto& c : cases) {
        Fixture f(c.format);
        f.change([&](Settings& s) {
            s.dither.method = c.method;
            s.frame.filter = c.filter;
        });
        // There are two answers here: the outer one says whether the call failed, the inner one
        // whether anything was refined. Having nothing to refine is a plain false, not an error.
        const auto refined = f.doc.refine();
        ASSERT_TRUE(refined);
        EXPECT_EQ(*refined, c.refines) << c.format.name() << " " << c.method.name();
        if (!c.refines) continue;
        EXPECT_EQ(f.counts->last_quality, Quality::best);
        EXPECT_FALSE(*f.doc.refine());  // already refined
        EXPECT_TRUE(f.doc.settings_snapshot().best);
    }
    Fixture none(Format::koala, false);
    EXPECT_FALSE(*none.doc.refine());
}

TEST(ConversionCache, EditsPaintedOnARefinedResultHoldIt) {
    Fixture f(Format::koala);
    ASSERT_TRUE(*f.doc.refine());
    const PixelEdit e[] = {{0, 1}};
    f.doc.apply_pixel_edits("Paint", e);
    EXPECT_TRUE(f.doc.painted_best);
    EXPECT_TRUE(f.doc.is_refine_held());
    f.doc.unrefine();
    EXPECT_TRUE(f.doc.conversion_cache);  // held
    EXPECT_FALSE(*f.doc.refine());

    // Kept so that the exact settings the edits were painted under can be set again. The hold
    // belongs to those settings: with another dither method the conversion runs at fast quality,
    // and going back brings best quality with it.
    const Settings painted = f.doc.settings;
    f.change([](Settings& s) { s.dither.method = DitherMethod::floyd; });
    ASSERT_TRUE(f.doc.conversion());
    EXPECT_EQ(f.counts->last_quality, Quality::fast);
    f.doc.set_settings(painted, "Settings", false);
    ASSERT_TRUE(f.doc.conversion());
    EXPECT_EQ(f.counts->last_quality, Quality::best);  // the painted settings again: refined again
}

TEST(ConversionCache, UnrefineDropsAnUnheldRefinedResult) {
    Fixture f(Format::koala);
    ASSERT_TRUE(*f.doc.refine());
    f.doc.unrefine();
    EXPECT_FALSE(f.doc.conversion_cache);
    ASSERT_TRUE(f.doc.conversion());
    EXPECT_EQ(f.counts->last_quality, Quality::fast);
}

TEST(ConversionCache, UndoOfAQualityChangeConvertsAgain) {
    Fixture f(Format::koala);
    const PixelEdit e[] = {{0, 1}};
    f.doc.apply_pixel_edits("Paint", e);  // painted on a fast result
    // Edits painted on a fast result hold that quality just as edits on a refined one do, so
    // refine declines.
    ASSERT_TRUE(*f.doc.refine() == false);  // held: the painted settings match
    f.change([](Settings& s) { s.quality = Quality::best; });
    ASSERT_TRUE(f.doc.conversion());
    // The stored result was made at best quality and no longer fits the restored settings, so it
    // must be dropped.
    f.doc.undo_step();  // fast again, edits painted at fast
    EXPECT_FALSE(f.doc.conversion_cache);
}

TEST(ConversionCache, BackgroundTiedEditsFollowTheConversion) {
    Fixture f(Format::koala);
    Settings s = f.doc.settings;
    s.lines.bg.assign(200, std::nullopt);
    s.lines.bg[1] = 9;
    f.doc.set_settings(s, "Settings", false);
    const PixelEdit e[] = {{0, 0x13}, {160, 0x13}, {161, 0x24}, {2, 0x05}};
    f.doc.apply_pixel_edits("Paint", e);
    const std::size_t steps = f.doc.undo.size();
    f.doc.dirty = false;
    f.counts->background = 0x1b;  // only the low four bits count
    ASSERT_TRUE(f.doc.conversion());
    EXPECT_EQ(f.doc.edits.data[0], 0x1b);
    EXPECT_EQ(f.doc.edits.data[160], 0x19);
    EXPECT_EQ(f.doc.edits.data[161], 0x2b);
    EXPECT_EQ(f.doc.edits.data[2], 0x05);
    // Recolouring tied edits is a consequence of converting, not a user's step, so it adds no undo
    // entry and does not mark the document as changed.
    EXPECT_EQ(f.doc.undo.size(), steps);
    EXPECT_FALSE(f.doc.dirty);
}

TEST(ConversionCache, RemovingTheSourceFixesTheBackgroundOfTiedEdits) {
    Fixture f(Format::koala);
    f.counts->background = 11;
    const PixelEdit e[] = {{0, 0x2b}};
    f.doc.apply_pixel_edits("Paint", e);
    f.doc.replace_source(std::nullopt, "Remove source");
    EXPECT_FALSE(f.doc.source);
    // Without a source no conversion can report a background any more, so the last one, 11, is
    // written into the settings for the tied edits to rely on. Undo must take it out again along
    // with restoring the source.
    EXPECT_EQ(f.doc.settings.cells.bg, OptionalColor(11));
    EXPECT_FALSE(f.doc.painted_settings);
    f.doc.undo_step();
    EXPECT_EQ(f.doc.settings.cells.bg, std::nullopt);
    EXPECT_TRUE(f.doc.source);
    EXPECT_TRUE(f.doc.painted_settings);

    Fixture chars(Format::mcchars);
    chars.counts->background = 4;
    chars.doc.apply_pixel_edits("Paint", e);
    chars.doc.replace_source(std::nullopt, "Remove source");
    // In this format the background lives in the first character colour. It takes the reported 4,
    // not the 11 in the low bits of the edit.
    EXPECT_EQ(chars.doc.settings.chars.colors[0], OptionalColor(4));
}

TEST(ConversionCache, AnIdenticalPictureIsStoredOnce) {
    Fixture f(Format::koala);
    const auto first = f.doc.source->picture;
    f.doc.replace_source(Source{"b.png", std::nullopt, picture(320, 200, 2)}, "Replace source");
    f.doc.replace_source(Source{"a again.png", std::nullopt, picture(320, 200, 1)}, "Replace source");
    // The third picture is a separate object with the same bytes as the first, so equal addresses
    // prove that the document found the earlier one and shared it.
    EXPECT_EQ(f.doc.source->picture.get(), first.get());
    f.doc.undo_step();
    f.doc.undo_step();
    // The redo list holds the picture too: opening it again finds it there.
    f.doc.replace_source(Source{"b again.png", std::nullopt, picture(320, 200, 2)}, "Replace source");
    EXPECT_NE(f.doc.source->picture.get(), first.get());
    // The lookup gets a freshly made picture, so it has to match by content, and it finds the
    // first picture in the newest undo step.
    EXPECT_EQ(find_shared_source_picture(*picture(320, 200, 1), f.doc.undo.back()).get(), first.get());
}

// replace_source returns true only when it had to move a free placement. The first call changes
// the shape but no placement is set, the second changes it from 640 x 200 to 200 x 640 with one
// set, and the third keeps the shape. The moved placement is stored in the same undo step as the
// source.
TEST(ConversionCache, ANewShapeMovesTheFreePlacement) {
    Fixture f(Format::koala);
    EXPECT_FALSE(f.doc.replace_source(Source{"wide.png", std::nullopt, picture(640, 200, 3)}, "Replace source"));
    f.change([](Settings& s) { s.frame.place = std::array<double, 4>{0.1, 0.1, 0.9, 0.9}; });
    EXPECT_TRUE(f.doc.replace_source(Source{"tall.png", std::nullopt, picture(200, 640, 4)}, "Replace source"));
    ASSERT_TRUE(f.doc.undo.back().settings);
    EXPECT_NE(*f.doc.settings.frame.place, (std::array<double, 4>{0.1, 0.1, 0.9, 0.9}));
    EXPECT_FALSE(f.doc.replace_source(Source{"tall2.png", std::nullopt, picture(200, 640, 5)}, "Replace source"));
}

TEST(ConversionCache, RemovingTheSourceClearsALostSource) {
    Fixture f(Format::koala, false);
    f.doc.lost_source = LostSource{"gone.png", {"/a/gone.png"}, std::nullopt};
    // There is no source to remove, yet the call still clears the lost one and records a step that
    // undo can reverse.
    f.doc.replace_source(std::nullopt, "Remove source");
    EXPECT_FALSE(f.doc.lost_source);
    f.doc.undo_step();
    EXPECT_TRUE(f.doc.lost_source);
}

TEST(ConversionCache, AutoTone) {
    Fixture none(Format::koala, false);
    EXPECT_FALSE(none.doc.auto_tone());
    Fixture f(Format::koala);
    const auto report = f.doc.auto_tone();
    ASSERT_TRUE(report);
    EXPECT_EQ(f.doc.settings.tone.brightness, 0.25f);
    EXPECT_EQ(f.doc.undo.back().label, "Auto tone");
}

TEST(SketchTrace, TracesTheShownPictureOnce) {
    Fixture f(Format::koala);
    f.counts->colour = 2;
    // Paints pixel 0 in colour 7 over a conversion filled with colour 2, so the trace must show
    // the edit at 0 and the conversion at 1.
    const PixelEdit e[] = {{0, 0x07}};
    f.doc.apply_pixel_edits("Paint", e);
    ASSERT_TRUE(f.doc.trace_conversion_to_sketch("Sketch the picture"));
    const auto& red = builtin_palette("colodore")[2];
    const auto& yellow = builtin_palette("colodore")[7];
    EXPECT_EQ(f.doc.sketch.data[1], sketch_rgba(red[0], red[1], red[2], 255));
    EXPECT_EQ(f.doc.sketch.data[0], sketch_rgba(yellow[0], yellow[1], yellow[2], 255));
    const std::size_t steps = f.doc.undo.size();
    // The sketch already equals the trace, so no second undo step may appear.
    ASSERT_TRUE(f.doc.trace_conversion_to_sketch("Sketch the picture"));
    EXPECT_EQ(f.doc.undo.size(), steps);

    f.doc.sketch = SketchLayer(3, 3);
    const auto failed = f.doc.trace_conversion_to_sketch("Sketch the picture");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), "the picture and the sketch layer differ in size");
}

}  // namespace
}  // namespace kelvorin::core

namespace kelvorin::core {
namespace {

// Without a source both queries come back empty instead of failing.
TEST(ConversionCache, NoSourceNoHistogramNoMask) {
    Fixture f(Format::koala, false);
    EXPECT_FALSE(f.doc.tone_histogram());
    EXPECT_FALSE(f.doc.source_transparency());
}

}  // namespace
}  // namespace kelvorin::core
