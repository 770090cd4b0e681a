/*
 * Checks the canvas layout in which every four columns hold three distinct pixels and the last of
 * them is shown twice. Geometry is tested first on a hand-made row, then raw nybble data is
 * decoded, and finally whole pictures go through prepare_source and convert_picture. A shared
 * helper tests the repeat on the results of the last two stages.
 */
#include "core/hires240/hires240.hpp"

#include "core/formats/table.hpp"
#include "core/formats/painted.hpp"
#include "tests/core/convert/source_pictures.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

// Stops at the first pair that differs. The division drops a remainder, so up to three columns at
// the right edge go unexamined when the width is no multiple of four.
bool obeys_column_rule(const IndexImage& p) {
    for (std::size_t y = 0; y < p.h; ++y)
        for (std::size_t q = 0; q < p.w / 4; ++q)
            if (p.at(4 * q + 3, y) != p.at(4 * q + 2, y)) return false;
    return true;
}

TEST(Hires240, ColumnGeometry) {
    EXPECT_EQ(hires240_distinct_width(320), 240u);
    EXPECT_EQ(hires240_distinct_width(384), 288u);
    EXPECT_EQ(hires240_distinct_width(8), 6u);
    // Distinct pixels 0-5 start at canvas columns 0, 1, 2, 4, 5, 6; pixel 2 covers columns 2 and 3.
    const std::vector<std::uint8_t> distinct{10, 11, 12, 13, 14, 15};
    const IndexImage canvas = expand_hires240_columns(distinct, 8, 1);
    EXPECT_EQ(canvas.data, (std::vector<std::uint8_t>{10, 11, 12, 12, 13, 14, 15, 15}));
    EXPECT_EQ(squeeze_hires240_columns(canvas).data, distinct);
    IndexImage broken = canvas;
    // Column 3 is the repeat of column 2. The squeeze discards the 1 written here, so expanding
    // again brings back 12.
    broken.at(3, 0) = 1;
    EXPECT_EQ(expand_hires240_columns(squeeze_hires240_columns(broken).data, 8, 1), canvas);
}

TEST(Hires240, DecodingRawDataRepeatsEveryThirdColumn) {
    const std::size_t h = 3;
    // 240 distinct pixels a line at two per byte make 120 bytes for each line.
    std::vector<std::uint8_t> data(120 * h);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 5);
    const IndexImage p = decode_hires240_data(data, 320, h);
    ASSERT_EQ(p.w, 320u);
    ASSERT_EQ(p.h, h);
    EXPECT_TRUE(obeys_column_rule(p));
    // Byte (pair c, line y) is at c * h + y: pixel 0 of line 1 is the low nybble of byte 1.
    EXPECT_EQ(p.at(0, 1), data[1] & 15);
    EXPECT_EQ(p.at(1, 1), data[1] >> 4);
    // Pixel 2 opens column pair 1, whose bytes start at h. With h = 3 that is byte 4, 4 * 37 + 5 =
    // 153 = 0x99, so the pixel is 9.
    EXPECT_EQ(p.at(2, 1), data[h + 1] & 15);
    EXPECT_EQ(squeeze_hires240_columns(p), unpack_nybble_columns(data, 240, h));
    // Short data reads as colour 0.
    EXPECT_EQ(decode_hires240_data({}, 16, 2), IndexImage(16, 2, 0));
}

TEST(Hires240, ConversionsKeepTheColumnRule) {
    const SourcePicture photo = testing_pictures::photo(160, 100);
    for (const DitherMethod m : {DitherMethod::bayer4, DitherMethod::floyd, DitherMethod::hand2})
        for (const ResampleFilter f : {ResampleFilter::lanczos, ResampleFilter::majority}) {
            SCOPED_TRACE(std::string(m.name()) + " " + std::string(ResampleFilter(f).name()));
            Settings s;
            s.format = Format::hires240;
            s.w = 320;
            s.h = 200;
            s.dither.method = m;
            s.frame.filter = f;
            s.edges.protect = 0.5f;
            // Both calls below must see the same effective settings, so they are replaced before
            // the source is prepared.
            s = s.effective();
            const auto prepared = prepare_source(photo, s, std::nullopt);
            ASSERT_TRUE(prepared);
            const auto c = convert_picture(s, &*prepared);
            ASSERT_TRUE(c);
            EXPECT_EQ(c->pixels.w, 320u);
            EXPECT_EQ(c->pixels.h, 200u);
            EXPECT_TRUE(obeys_column_rule(c->pixels));
            // Edge protection is requested for both filters, yet a majority conversion carries no
            // edges.
            EXPECT_EQ(c->edges.has_value(), f != ResampleFilter::majority);
            EXPECT_EQ(c->source_size, (SourceSize{prepared->rotated_w, prepared->rotated_h}));
            EXPECT_FALSE(c->background);
            EXPECT_EQ(resolve_painted_pixels(*c, nullptr).shown, c->pixels);
            // The target has to repeat its columns as well as the final pixels. Every seventh line
            // is sampled to keep the loop short.
            for (std::size_t y = 0; y < 200; y += 7)
                for (std::size_t q = 0; q < 80; ++q) ASSERT_EQ(c->target.at(4 * q + 3, y), c->target.at(4 * q + 2, y));
        }
}

}  // namespace
}  // namespace kelvorin::core
