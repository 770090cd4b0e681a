/*
 * Covers the text form of a sketch layer, where each pixel is a 32-bit color with alpha or empty.
 * Equal neighbours become one run, written as an optional count and then "." or #rrggbbaa. Reading
 * accepts a little more than writing produces, and damaged text yields a specific message.
 */
#include "core/layers/sketch.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

std::string error_of(const Result<SketchLayer>& r) { return r ? std::string("no error") : r.error().display(); }

constexpr std::uint32_t RED = sketch_rgba(0xff, 0, 0, 0xff);

TEST(SketchText, WritesRuns) {
    EXPECT_EQ(SketchLayer(320, 200).to_text(), "64000.");
    SketchLayer layer(320, 200);
    layer.data[0] = RED;
    EXPECT_EQ(layer.to_text(), "#ff0000ff,63999.");
    EXPECT_EQ(SketchLayer(std::vector<std::uint32_t>{0, 0, RED}, 3, 1).to_text(), "2.,#ff0000ff");
    // Whatever a value with alpha 0 holds, it is empty.
    EXPECT_EQ(SketchLayer(std::vector<std::uint32_t>{0x00abcdef}, 1, 1).to_text(), ".");
    EXPECT_EQ(SketchLayer(std::vector<std::uint32_t>{sketch_rgba(1, 2, 3, 4), sketch_rgba(1, 2, 3, 4)}, 2, 1).to_text(),
              "2#01020304");
}

TEST(SketchText, ReadsRuns) {
    const auto red = SketchLayer::from_text(3, 1, "2.,#FF0000Ff");
    ASSERT_TRUE(red) << error_of(red);
    EXPECT_EQ(red->data, (std::vector<std::uint32_t>{0, 0, RED}));
    // Empty pieces are skipped and a color with alpha 0 is read as empty, so this text fills just
    // two pixels.
    const auto clear = SketchLayer::from_text(2, 1, ",#12345600,.,");
    ASSERT_TRUE(clear) << error_of(clear);
    EXPECT_EQ(clear->data, (std::vector<std::uint32_t>{0, 0}));

    SketchLayer layer(7, 3);
    // Alpha cycles through 0, 100 and 200. At i = 3 the color is 3, 6, 3 with alpha 0, which the
    // text writes as "."; without the canonical form first, the layer read back would differ.
    for (std::size_t i = 0; i < layer.data.size(); ++i) layer.data[i] = canonical_sketch_value(sketch_rgba(i, 2 * i, 3, i % 3 * 100));
    const auto back = SketchLayer::from_text(7, 3, layer.to_text());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, layer);
}

// A count that doesn't fit is reported before the color is looked at, as "5#zz" shows. "12" is all
// count, so it lacks a color.
TEST(SketchText, DamagedTextsFailWithTheirMessage) {
    const struct {
        const char* text;
        std::size_t w;
        const char* message;
    } cases[] = {
        {"12", 12, "the sketch has a run '12' without a color"},
        {"#ff0000", 1, "the sketch has a color '#ff0000', not #rrggbbaa"},
        {"#ff0000ffx", 1, "the sketch has a color '#ff0000ffx', not #rrggbbaa"},
        {"..", 1, "the sketch has a color '..', not #rrggbbaa"},
        {"#gg0000ff", 1, "the sketch has a color '#gg0000ff', not #rrggbbaa"},
        {"5#zz", 2, "a run of 5 pixels doesn't fit the picture's 2"},
        {"x.", 2, "a run's count 'x' isn't a number"},
        {".", 2, "the sketch has 1 pixels, the picture 2"},
        {"", 2, "the sketch has 0 pixels, the picture 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(SketchLayer::from_text(c.w, 1, c.text)), c.message) << c.text;
}

}  // namespace
}  // namespace kelvorin::core
