/*
 * Tests the undo and redo history: which steps are kept, what they cost in memory, and whether
 * going back and forth restores the document exactly. A step is pushed onto undo and numbered from
 * a running count of steps made; undoing moves it to redo, and a new step empties redo. Old steps
 * leave at the front when the count or the estimated memory passes its limit. Some tests push
 * hand-made steps, others run the document's own operations and compare full copies of its state.
 */
#include "core/document/document.hpp"

#include "tests/core/document/fake_pipeline.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

using testing::picture;

// Everything a step can change, to compare a document before and after undo and redo.
struct Content {
    Settings settings;
    EditLayer edits;
    SketchLayer sketch;
    std::vector<SavedSelection> selections;
    std::vector<Guide> guides;
    std::optional<Source> source;
    std::optional<Settings> painted_settings;
    bool painted_best;
    std::optional<LostSource> lost_source;
    friend bool operator==(const Content&, const Content&) = default;
};

// The values fill Content by position, so they follow its member order. State that a new kind of
// step changes has to be added in both places, or the comparison can't notice when undo misses it.
Content content(const Document& d) {
    return {d.settings, d.edits, d.sketch, d.selections, d.guides, d.source, d.painted_settings, d.painted_best,
            d.lost_source};
}

// The step is built by hand and the document's pixels are left alone, so the limits can be tested
// without painting.
UndoStep paint_step(std::uint32_t pos) {
    UndoStep s;
    s.label = "Paint";
    s.pixels.push_back({pos, EDIT_UNSET, 1});
    return s;
}

TEST(UndoHistory, KeepsAtMost500Steps) {
    Document d = Document::blank(Format::koala);
    // Steps are numbered 1 to 501; the last push removes number 1, and made still counts it.
    for (std::uint32_t i = 0; i < 501; ++i) d.push_step(paint_step(i));
    EXPECT_EQ(d.undo.size(), 500u);
    EXPECT_EQ(d.undo.front().number, 2u);  // the first step went
    EXPECT_EQ(d.made, 501u);
    EXPECT_EQ(d.history_note, HistoryNote::never_raised);  // the count limit says nothing
    int undone = 0;
    while (d.undo_step()) ++undone;
    EXPECT_EQ(undone, 500);
}

// The estimate charges a picture 4 × w × h bytes; the test pictures keep their bytes small.
std::shared_ptr<const SourcePicture> huge(std::uint8_t tag) {
    auto p = std::make_shared<SourcePicture>();
    // The claimed size is 8192 × 8192 × 4 = 268,435,456 bytes, though one byte is stored. The tag
    // makes each picture different.
    p->w = 8192;
    p->h = 8192;
    p->rgba = {tag};
    return p;
}

TEST(UndoHistory, MemoryLimitDropsOldStepsAndNotesItOnce) {
    Document d = Document::blank(Format::koala);
    // One picture in the sole step drops nothing, so no note is due.
    d.replace_source(Source{"a.png", std::nullopt, huge(1)}, "Open source");
    EXPECT_EQ(d.undo.size(), 1u);
    EXPECT_EQ(d.history_note, HistoryNote::never_raised);
    // Each replacement step holds two 256 MiB pictures: alone above the limit, so it stays alone.
    d.replace_source(Source{"b.png", std::nullopt, huge(2)}, "Replace source");
    d.replace_source(Source{"c.png", std::nullopt, huge(3)}, "Replace source");
    // The newest step survives even when it alone is over the limit, so the last change can still
    // be undone.
    ASSERT_EQ(d.undo.size(), 1u);
    EXPECT_EQ(d.undo.back().source->after->name, "c.png");
    EXPECT_EQ(d.take_history_note(), std::string(HISTORY_NOTE_TEXT));
    EXPECT_EQ(d.take_history_note(), std::nullopt);
    // This drops another step, but the note was already taken and is not raised a second time.
    d.replace_source(Source{"d.png", std::nullopt, huge(4)}, "Replace source");
    EXPECT_EQ(d.history_note, HistoryNote::given);
    EXPECT_EQ(d.take_history_note(), std::nullopt);
}

TEST(UndoHistory, SharedPicturesAndMasksCountOnce) {
    std::deque<UndoStep> undo(2);
    const auto p = picture(10, 10, 0);
    auto mask = SavedSelection::make("m", 10, 10, {1, 1}, std::vector<std::uint8_t>(100, 1));
    ASSERT_TRUE(mask);
    for (UndoStep& s : undo) {
        s.source = Change<std::optional<Source>>{std::nullopt, Source{"p", std::nullopt, p}};
        s.selections = Change<std::vector<SavedSelection>>{{}, {*mask}};
    }
    // These parts belong to the older step alone and come on top of its fixed 1024: 3 pixels at 8
    // bytes, 2 sketch pixels at 12, layers of 16 + 4 bytes, and sketch layers of (9 + 1) × 4, in
    // all 1132. The newer step pays 1024 + 10 × 10 × 4 for the picture + 100 for the mask = 1524.
    undo[0].pixels.resize(3);
    undo[0].sketch_pixels.resize(2);
    undo[0].layer = Change<EditLayer>{EditLayer(4, 4), EditLayer(2, 2)};
    undo[0].sketch_layer = SketchLayerChange{SketchLayer(3, 3), SketchLayer(1, 1)};
    // Newest first: the newer step pays for the shared picture and mask.
    EXPECT_EQ(estimate_step_costs(undo), (std::vector<std::uint64_t>{1024 + 400 + 100, 1024 + 24 + 24 + 20 + 40}));
}

TEST(UndoHistory, UndoAndRedoRestoreEveryKindOfStep) {
    auto counts = std::make_shared<testing::FakeCounts>();
    counts->background = 3;  // what the tied edits were painted as, so rendering changes none of them
    Document d = Document::blank(Format::koala, testing::fake_pipeline(counts));
    auto sel = SavedSelection::make("Sky", 160, 200, {2, 1}, std::vector<std::uint8_t>(160 * 200, 1));
    ASSERT_TRUE(sel);
    d.lost_source = LostSource{"gone.png", {"/x/gone.png"}, std::nullopt};
    const Content start = content(d);

    // The operations run in this order on one document, each on top of the last. Some need an
    // earlier one: clear sketch needs sketch pixels, remove source a source, clear edits some
    // edits. One that changed nothing would record no step and fail the size check.
    const std::vector<std::pair<const char*, std::function<void(Document&)>>> operations{
        {"paint", [](Document& doc) {
             // Pixel 5 is painted twice, so undo and redo also have to keep the order of the
             // records.
             const PixelEdit edits[] = {{5, 0x02}, {5, 0x13}, {7, 0x23}};
             doc.apply_pixel_edits("Paint", edits);
         }},
        {"sketch", [](Document& doc) {
             const SketchPaint records[] = {{0, 0xff0000ffu}, {0, 0x80112233u}, {3, 0xff00ff00u}};
             doc.paint_sketch("Sketch", records);
         }},
        {"settings", [](Document& doc) {
             Settings s = doc.settings;
             s.dither.method = DitherMethod::floyd;
             doc.set_settings(s, "Settings", false);
         }},
        {"format", [](Document& doc) {
             Settings s = doc.settings;
             s.format = Format::hires;
             s.w = 0;
             s.h = 0;
             doc.set_settings(s, "Settings", false);
         }},
        {"clear sketch", [](Document& doc) { doc.clear_sketch("Clear sketch"); }},
        {"selection", [&](Document& doc) { ASSERT_TRUE(doc.save_selection("Sky", 160, 200, {2, 1}, *sel->mask)); }},
        {"guides", [](Document& doc) {
             const Guide g[] = {{GuideAxis::x, 10}, {GuideAxis::y, 20}};
             doc.set_guides(g, "Add guide");
         }},
        {"source", [](Document& doc) { doc.replace_source(Source{"a.png", "/p/a.png", picture(4, 4, 9)}, "Open source"); }},
        {"remove source", [](Document& doc) { doc.replace_source(std::nullopt, "Remove source"); }},
        {"paint with settings", [](Document& doc) {
             Settings s = doc.settings;
             s.ks.pins.push_back(Pin{.x = 10, .y = 10, .kind = {}, .own = {}, .id = 0});
             const PixelEdit edits[] = {{1, 0x04}};
             doc.paint_with_settings("Paint", edits, s);
         }},
        {"clear edits", [](Document& doc) { doc.clear_edits("Clear edits"); }},
    };
    for (const auto& [name, operation] : operations) {
        const Content before = content(d);
        const std::size_t steps = d.undo.size();
        operation(d);
        ASSERT_EQ(d.undo.size(), steps + 1) << name;
        const Content after = content(d);
        // If the operation had changed nothing, the undo check below would prove nothing.
        ASSERT_FALSE(after == before) << name;
        ASSERT_TRUE(d.undo_step());
        EXPECT_TRUE(content(d) == before) << name << ": undo";
        ASSERT_TRUE(d.redo_step());
        EXPECT_TRUE(content(d) == after) << name << ": redo";
    }
    // Back to the start and forward again through the whole history.
    const Content end = content(d);
    d.goto_step(0);
    EXPECT_TRUE(content(d) == start);
    // A target beyond the 11 steps stops at the last one.
    d.goto_step(1000);
    EXPECT_TRUE(content(d) == end);
}

TEST(UndoHistory, HistoryListsDoneThenUndoneSteps) {
    Document d = Document::blank(Format::hires);
    for (const char* label : {"a", "b", "c"}) {
        UndoStep s = paint_step(0);
        s.label = label;
        d.push_step(std::move(s));
    }
    d.goto_step(1);
    // Undone steps are listed in the order redo would bring them back.
    EXPECT_EQ(d.history(), (std::vector<HistoryItem>{{"a", true}, {"b", false}, {"c", false}}));
    EXPECT_EQ(d.made, 3u);
    d.goto_step(2);
    EXPECT_EQ(d.undo.size(), 2u);
    d.push_step(paint_step(1));  // a new step drops what was undone
    EXPECT_TRUE(d.redo.empty());
    // Undoing doesn't lower the count, so after a, b and c the next number is 4, and numbers are
    // not reused.
    EXPECT_EQ(d.undo.back().number, 4u);
}

TEST(UndoHistory, MergeJoinsTheTwoNewestSteps) {
    Document d = Document::blank(Format::hires);
    const PixelEdit first[] = {{0, 1}};
    d.apply_pixel_edits("Freeze conversion into edits", first);
    d.replace_source(Source{"a.png", std::nullopt, picture(2, 2, 1)}, "Remove source");
    const std::uint64_t newest = d.undo.back().number;
    // The merged step keeps the newer number and carries both the pixels and the source, so one
    // undo takes back both.
    d.merge_last_steps("Freeze and remove source");
    ASSERT_EQ(d.undo.size(), 1u);
    EXPECT_EQ(d.undo.back().label, "Freeze and remove source");
    EXPECT_EQ(d.undo.back().number, newest);
    EXPECT_EQ(d.undo.back().pixels.size(), 1u);
    ASSERT_TRUE(d.undo.back().source);
    d.undo_step();
    EXPECT_FALSE(d.source);
    EXPECT_EQ(d.edits.data[0], EDIT_UNSET);

    // A step with a layer snapshot is never merged.
    Document e = Document::blank(Format::hires);
    e.apply_pixel_edits("Paint", first);
    Settings s = e.settings;
    s.format = Format::koala;
    s.w = 0;
    e.set_settings(s, "Settings", false);
    e.merge_last_steps("x");
    EXPECT_EQ(e.undo.size(), 2u);
}

TEST(UndoHistory, DropNoopStepOnlyForUnchangedSettings) {
    Document d = Document::blank(Format::koala);
    Settings s = d.settings;
    s.frame.place = std::array<double, 4>{0, 0, 1, 1};
    d.set_settings(s, "Move", false);
    UndoStep noop;
    noop.label = "Move";
    Settings nudged = d.settings;
    (*nudged.frame.place)[2] = 1 + 1e-13;
    noop.settings = Change<Settings>{d.settings, nudged};
    d.push_step(noop);
    // The label has to match the newest step's, so this does nothing.
    d.drop_noop_step("Other");
    EXPECT_EQ(d.undo.size(), 2u);
    UndoStep with_pixels = noop;
    with_pixels.pixels.push_back({0, 1, 2});
    d.push_step(with_pixels);
    d.drop_noop_step("Move");
    EXPECT_EQ(d.undo.size(), 3u);
    d.undo.pop_back();
    d.drop_noop_step("Move");
    EXPECT_EQ(d.undo.size(), 1u);  // the nudge was within rounding
    d.drop_noop_step("Move");
    EXPECT_EQ(d.undo.size(), 1u);  // a real change stays
    // Neither dropping nor removing steps lowers the count of the three that were made.
    EXPECT_EQ(d.made, 3u);
}

TEST(UndoHistory, BlankDocumentHasTheFormatsDefaultSize) {
    const Document d = Document::blank(Format::hires);
    EXPECT_EQ(d.settings.w, 320u);
    EXPECT_EQ(d.settings.h, 200u);
    EXPECT_EQ(d.edits.data.size(), 64000u);
    EXPECT_EQ(d.sketch.data.size(), 64000u);
    EXPECT_FALSE(d.dirty);
    EXPECT_TRUE(d.undo.empty());
}

}  // namespace
}  // namespace kelvorin::core
