/*
 * Pins down the compact text form of an edit layer, whose bytes hold 0xFF for an untouched pixel
 * or a color in the low four bits, with one mark bit above it. The writer joins equal neighbours
 * into comma-separated runs, and the reader must rebuild the same bytes or name the first problem
 * it meets. Separate cases cover the cleaning of raw bytes and the laying of a layer over a
 * picture.
 */
#include "core/layers/edits.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

std::string error_of(const Result<EditLayer>& r) { return r ? std::string("no error") : r.error().display(); }

// A run is its count, left out for 1, then L for bit 0x10 or P for bit 0x20, then the color as one
// hex digit. Two bytes 0x2f therefore give "2Pf", and 0x4a loses its unknown bit and gives "a".
TEST(EditLayerText, WritesRunsOfEqualBytes) {
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* text;
    } cases[] = {
        {{0xFF, 0xFF, 0x03, 0x03, 0x03, 0x23}, "2.,33,P3"},
        {{0x0a}, "a"},
        {{0x1c, 0x2f, 0x2f}, "Lc,2Pf"},
        {{0x3c}, "c"},  // both marks: only the colour is canonical
        {{0x4a}, "a"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        const std::size_t n = c.bytes.size();
        EXPECT_EQ(EditLayer(c.bytes, n, n ? 1 : 0).to_text(), c.text);
    }
    EXPECT_EQ(EditLayer(320, 200).to_text(), "64000.");
}

TEST(EditLayerText, ReadsWhatItWrites) {
    std::vector<std::uint8_t> bytes;
    // Marks cycle through none, 0x10 and 0x20 but are not combined, since a byte with both would
    // come back changed. For example, i = 12 gives 0x20 | 12 = 0x2C.
    for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<std::uint8_t>(i % 7 == 0 ? 0xFF : (i / 5) % 3 * 0x10 | (i % 16)));
    const EditLayer layer(bytes, 20, 15);
    const auto back = EditLayer::from_text(20, 15, layer.to_text());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, layer);
}

// The last character is the color and digits before it are the count, so "123" means twelve pixels
// of color 3. Empty pieces between commas add no pixel.
TEST(EditLayerText, ReadsRuns) {
    const struct {
        const char* text;
        std::size_t w;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"P5", 1, {0x25}},
        {"L0", 1, {0x10}},
        {"A", 1, {0x0a}},
        {"a", 1, {0x0a}},
        {"13", 1, {0x03}},   // an explicit count of 1
        {"123", 12, std::vector<std::uint8_t>(12, 3)},
        {"2.,33,P3", 6, {0xFF, 0xFF, 3, 3, 3, 0x23}},
        {",,2.,", 2, {0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        const auto got = EditLayer::from_text(c.w, 1, c.text);
        ASSERT_TRUE(got) << c.text << ": " << error_of(got);
        EXPECT_EQ(got->data, c.bytes) << c.text;
    }
    for (const char* text : {"64000.", ",64000.", "64000.,"}) {
        const auto got = EditLayer::from_text(320, 200, text);
        ASSERT_TRUE(got) << text;
        EXPECT_FALSE(got->any_edited());
        EXPECT_EQ(got->w, 320u);
    }
    EXPECT_TRUE(EditLayer::from_text(0, 0, ""));
}

// The count is checked before the color, so "99999x" is reported as too long, not as a bad color.
// A count too big for an integer gets the same message, with its digits as written.
TEST(EditLayerText, DamagedTextsFailWithTheirMessage) {
    const struct {
        const char* text;
        std::size_t w, h;
        const char* message;
    } cases[] = {
        {"", 320, 200, "the edits have 0 pixels, the picture 64000"},
        {"64001.", 320, 200, "a run of 64001 pixels doesn't fit the picture's 64000"},
        {"l5", 1, 1, "a run's count 'l' isn't a number"},
        {"L.", 1, 1, "the edits have a run of '.', not a color"},
        {"P.", 1, 1, "the edits have a run of '.', not a color"},
        {"0.", 1, 1, "a run of 0 pixels doesn't fit the picture's 1"},
        {"99999x", 2, 1, "a run of 99999 pixels doesn't fit the picture's 2"},
        {"x", 1, 1, "the edits have a run of 'x', not a color"},
        {"2é", 2, 1, "the edits have a run of 'é', not a color"},
        {"1.,.", 1, 1, "a run of  pixels doesn't fit the picture's 1"},
        {"3", 4, 1, "the edits have 1 pixels, the picture 4"},
        {"99999999999999999999999.", 4, 1, "a run of 99999999999999999999999 pixels doesn't fit the picture's 4"},
        {"2 .", 4, 1, "a run's count '2 ' isn't a number"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(EditLayer::from_text(c.w, c.h, c.text)), c.message) << c.text;
}

// Bits 0x40 and 0x80 are dropped, then a value with both marks loses both: 0x9A becomes 0x1A, but
// 0x3A becomes 0x0A.
TEST(EditLayer, NormalisesValuesFromOutside) {
    EXPECT_EQ(normalize_edit_value(0xFF), 0xFF);
    EXPECT_EQ(normalize_edit_value(0x3A), 0x0A);
    EXPECT_EQ(normalize_edit_value(0x1A), 0x1A);
    EXPECT_EQ(normalize_edit_value(0x2A), 0x2A);
    EXPECT_EQ(normalize_edit_value(0xCA), 0x0A);
    EXPECT_EQ(normalize_edit_value(0x9A), 0x1A);
}

TEST(EditLayer, OverlayShowsColoursWithoutMarks) {
    const IndexImage picture(std::vector<std::uint8_t>{1, 1, 1, 1}, 2, 2);
    const EditLayer layer(std::vector<std::uint8_t>{0xFF, 0x23, 0x15, 0x07}, 2, 2);
    EXPECT_EQ(layer.overlay(picture).data, (std::vector<std::uint8_t>{1, 3, 5, 7}));
    // With a layer of two values over four pixels, the result stops at the shorter length.
    const EditLayer shorter(std::vector<std::uint8_t>{0x02, 0xFF}, 2, 1);
    EXPECT_EQ(shorter.overlay(picture).data, (std::vector<std::uint8_t>{2, 1}));
}

}  // namespace
}  // namespace kelvorin::core
