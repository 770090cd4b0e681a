/*
 * Paints and clears the sketch layer of a blank 320 x 200 document, checking that a call which
 * changes no pixel leaves no undo step and that undo and redo restore the layer.
 */
#include "core/document/document.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

TEST(SketchPainting, RecordsOnlyChangedPixels) {
    Document d = Document::blank(Format::hires);
    // Neither entry may count: pixel 0 is already empty, and 64000 = 320 * 200 is one past the
    // last pixel.
    const SketchPaint erase_empty[] = {{0, sketch_rgba(10, 20, 30, 0)}, {64000, 0xffffffffu}};
    d.paint_sketch("Sketch", erase_empty);
    EXPECT_TRUE(d.undo.empty());

    // Pixel 0 is painted twice in one step and both writes are recorded, so undo must end on its
    // value before the first.
    const SketchPaint strokes[] = {{0, 0xff0000ffu}, {0, 0x7f00ff00u}, {1, 0xffffffffu}};
    d.paint_sketch("Sketch", strokes);
    ASSERT_EQ(d.undo.size(), 1u);
    EXPECT_EQ(d.undo.back().sketch_pixels.size(), 3u);
    EXPECT_EQ(d.sketch.data[0], 0x7f00ff00u);
    const SketchPaint erase[] = {{1, sketch_rgba(1, 2, 3, 0)}};
    d.paint_sketch("Sketch", erase);
    EXPECT_EQ(d.sketch.data[1], 0u);
    d.undo_step();
    d.undo_step();
    EXPECT_EQ(d.sketch, SketchLayer(320, 200));
}

TEST(SketchPainting, ClearTakesTheCurrentSize) {
    Document d = Document::blank(Format::hires);
    d.clear_sketch("Clear sketch");
    EXPECT_TRUE(d.undo.empty());
    const SketchPaint dot[] = {{5, 0xff0000ffu}};
    d.paint_sketch("Sketch", dot);
    d.clear_sketch("Clear sketch");
    EXPECT_FALSE(d.sketch.any_visible());
    d.undo_step();
    EXPECT_EQ(d.sketch.data[5], 0xff0000ffu);
    d.redo_step();
    EXPECT_EQ(d.sketch, SketchLayer(320, 200));
}

}  // namespace
}  // namespace kelvorin::core
