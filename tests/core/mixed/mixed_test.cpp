/*
 * Tests a picture made of up to three horizontal bands, a hires one between chunky ones whose
 * blocks share a single color. The band list feeds a plan of parts with sizes, offsets and a map
 * from screen line to part and row. Encoding and decoding both follow that plan, so they need the
 * same height, bands, width and clock flag. A picture survives the round trip only if its blocks
 * are uniform and, at 48 MHz, its hires columns repeat as the decoder repeats them. The final test
 * runs real conversions through these same rules.
 */
#include "core/mixed/mixed.hpp"

#include "core/formats/table.hpp"
#include "core/formats/painted.hpp"
#include "core/hires240/hires240.hpp"
#include "tests/core/convert/source_pictures.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

Mixed mixed(std::size_t y0, std::size_t y1, Chunky chunky = Chunky::c2x2) {
    Mixed m;
    m.y0 = y0;
    m.y1 = y1;
    m.chunky = chunky;
    return m;
}

// A band is its top, line count, pixel width and height, and whether it is chunky. Bands without
// lines are left out, but two chunky bands that meet at y0 = y1 = 64 stay separate.
TEST(MixedBands, CoverThePictureInOrder) {
    EXPECT_EQ(mixed_bands(200, Mixed{}), (std::vector<MixedBand>{{0, 64, 2, 2, true}, {64, 64, 1, 1, false},
                                                                 {128, 72, 2, 2, true}}));
    EXPECT_EQ(mixed_bands(200, mixed(0, 200)), (std::vector<MixedBand>{{0, 200, 1, 1, false}}));
    EXPECT_EQ(mixed_bands(200, mixed(64, 64, Chunky::c4x4)),
              (std::vector<MixedBand>{{0, 64, 4, 4, true}, {64, 136, 4, 4, true}}));
    EXPECT_EQ(mixed_bands(200, mixed(0, 0, Chunky::c2x1)), (std::vector<MixedBand>{{0, 200, 2, 1, true}}));
    EXPECT_EQ(mixed_bands(200, mixed(200, 200)), (std::vector<MixedBand>{{0, 200, 2, 2, true}}));
}

TEST(MixedPlan, TheDefaultBandsAt64MHz) {
    // Two pixels share a byte, so a chunky row takes 320 / 2 / 2 = 80 bytes and a hires row 160.
    // Each part starts where the one before it ends: 32 * 80 = 2560, then 2560 + 64 * 160 = 12800.
    const MixedPlan plan = plan_mixed_parts(200, Mixed{}, 320, false);
    ASSERT_EQ(plan.parts.size(), 4u);
    const MixedPart& top = plan.parts[0];
    EXPECT_EQ(top.rows, 32u);
    EXPECT_EQ(top.row_bytes, 80u);
    EXPECT_EQ(top.allowance, 1792u);
    EXPECT_EQ(top.padded_rows, 32u);
    EXPECT_EQ(top.size, 2560u);
    EXPECT_EQ(top.offset, 0u);
    const MixedPart& hires = plan.parts[1];
    EXPECT_EQ(hires.rows, 64u);
    EXPECT_EQ(hires.row_bytes, 160u);
    EXPECT_EQ(hires.allowance, 2304u);
    EXPECT_EQ(hires.size, 10240u);
    EXPECT_EQ(hires.offset, 2560u);
    EXPECT_EQ(hires.first_line, 64u);
    EXPECT_FALSE(hires.is_chunky);
    EXPECT_EQ(plan.parts[2].rows, 32u);
    EXPECT_EQ(plan.parts[2].first_line, 128u);
    EXPECT_EQ(plan.parts[2].offset, 12800u);
    EXPECT_EQ(plan.parts[3].rows, 4u);
    EXPECT_EQ(plan.parts[3].first_row, 32u);
    EXPECT_EQ(plan.parts[3].first_line, 192u);
    EXPECT_EQ(plan.parts[3].padded_rows, 4u);
    EXPECT_EQ(plan.parts[3].size, 512u);  // 320 bytes rounded up
    ASSERT_EQ(plan.line_map.size(), 200u);
    EXPECT_EQ(plan.line_map[0], (MixedLine{0, 0}));
    EXPECT_EQ(plan.line_map[63], (MixedLine{0, 31}));
    EXPECT_EQ(plan.line_map[64], (MixedLine{1, 0}));
    EXPECT_EQ(plan.line_map[199], (MixedLine{3, 3}));
}

TEST(MixedPlan, AHiresPictureIsCutWhereThePaddingCostsTooMuch) {
    // The 200 rows are split into 128 + 64 + 8, each a power of two.
    const MixedPlan plan = plan_mixed_parts(200, mixed(0, 200), 320, false);
    ASSERT_EQ(plan.parts.size(), 3u);
    EXPECT_EQ(plan.parts[0].rows, 128u);
    EXPECT_EQ(plan.parts[1].rows, 64u);
    EXPECT_EQ(plan.parts[2].rows, 8u);
    // A part of one row is not padded.
    const MixedPlan one = plan_mixed_parts(1, mixed(0, 1), 320, false);
    ASSERT_EQ(one.parts.size(), 1u);
    EXPECT_EQ(one.parts[0].padded_rows, 1u);
    // One row of 160 bytes still takes up a full 256.
    EXPECT_EQ(one.parts[0].size, 256u);
    // At 48 MHz a hires row holds the 240 distinct pixels.
    EXPECT_EQ(plan_mixed_parts(200, Mixed{}, 320, true).parts[1].row_bytes, 120u);
    EXPECT_EQ(plan_mixed_parts(200, Mixed{}, 320, true).parts[1].allowance, 1792u);  // 40 m + 30
}

// A picture whose blocks are uniform and whose 48 MHz band obeys the column rule.
IndexImage encodable(std::size_t w, std::size_t h, const Mixed& m, bool clock48, std::uint32_t seed) {
    IndexImage p(w, h);
    for (auto& v : p.data) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>((seed >> 16) & 15);
    }
    // One stored pixel stands for a whole block, so random pixels must be made uniform first or
    // the decoded picture could not match.
    fill_mixed_blocks(p, m);
    // At 48 MHz a hires row stores three of every four pixels, 240 of 320, and the decoder fills
    // column 4q + 3 from 4q + 2. The picture must already repeat that way. Chunky bands are
    // skipped, as they store by block.
    if (clock48)
        for (const MixedBand& b : mixed_bands(h, m))
            if (!b.is_chunky)
                for (std::size_t y = b.top; y < b.top + b.line_count; ++y)
                    for (std::size_t q = 0; q < w / 4; ++q) p.at(4 * q + 3, y) = p.at(4 * q + 2, y);
    return p;
}

TEST(MixedData, EncodeThenDecodeGivesThePictureBack) {
    std::uint32_t seed = 7;
    for (const std::size_t w : {320u, 384u})
        for (const bool clock48 : {false, true})
            for (const Chunky chunky : {Chunky::c2x1, Chunky::c2x2, Chunky::c4x4})
                for (const auto& [y0, y1, h] : std::vector<std::array<std::size_t, 3>>{
                         {64, 128, 200}, {0, 200, 200}, {0, 0, 200}, {100, 100, 200}, {0, 8, 117}, {16, 117, 117}}) {
                    const Mixed m = mixed(y0, y1, chunky);
                    SCOPED_TRACE(::testing::Message() << w << " " << clock48 << " " << chunky.name() << " " << y0
                                                      << "-" << y1 << " of " << h);
                    const IndexImage p = encodable(w, h, m, clock48, ++seed);
                    const std::vector<std::uint8_t> data = encode_mixed_data(p, m, clock48);
                    std::size_t total = 0;
                    for (const MixedPart& part : plan_mixed_parts(h, m, w, clock48).parts) total += part.size;
                    EXPECT_EQ(data.size(), total);
                    EXPECT_EQ(data.size() % 256, 0u);
                    EXPECT_EQ(decode_mixed_data(data, h, m, w, clock48), p);
                }
}

TEST(MixedData, TheBytesSitColumnMajorAndShortDataReadsAsZero) {
    const Mixed m = mixed(0, 2);
    IndexImage p(8, 2, 0);
    p.at(0, 1) = 3;
    p.at(1, 1) = 9;
    p.at(2, 0) = 5;
    const std::vector<std::uint8_t> data = encode_mixed_data(p, m, false);
    // Eight pixels make 4 bytes a row, and two rows make 8 bytes, rounded up to 256. A byte sits
    // at column * padded rows + row, with the left pixel in the low four bits: 3 and 9 give 0x93.
    ASSERT_EQ(data.size(), 256u);
    EXPECT_EQ(data[1], 0x93);  // row 1, column 0
    EXPECT_EQ(data[2], 0x05);  // row 0, column 1 (padded_rows 2)
    // Two bytes hold just column 0 of both rows, so the 5 at x = 2, stored in byte 2, is gone and
    // reads as 0.
    const IndexImage short_read = decode_mixed_data(std::span(data).first(2), 2, m, 8, false);
    EXPECT_EQ(short_read.at(0, 1), 3);
    EXPECT_EQ(short_read.at(2, 0), 0);
    // At 48 MHz, columns 3, 7, 11, ... repeat the column before them.
    std::vector<std::uint8_t> bytes(120 * 256);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 29 + 1);
    // The bytes are arbitrary and not from the encoder, so the repeated columns can come only from
    // the decoder.
    const IndexImage h240 = decode_mixed_data(bytes, 200, mixed(0, 200), 320, true);
    for (std::size_t y = 0; y < 200; y += 11)
        for (std::size_t q = 0; q < 80; ++q) ASSERT_EQ(h240.at(4 * q + 3, y), h240.at(4 * q + 2, y));
}

TEST(MixedBlocks, FillAndSpreadFollowTheBands) {
    const Mixed m = mixed(128, 132, Chunky::c4x4);
    IndexImage p(8, 140, 0);
    p.at(0, 132) = 7;
    p.at(1, 133) = 9;
    p.at(5, 130) = 4;  // the hires band is left alone
    // The block takes its top left pixel, so 7 replaces the 9 inside it.
    fill_mixed_blocks(p, m);
    for (std::size_t y = 132; y < 136; ++y)
        for (std::size_t x = 0; x < 4; ++x) EXPECT_EQ(p.at(x, y), 7);
    EXPECT_EQ(p.at(5, 130), 4);
    EXPECT_EQ(p.at(4, 132), 0);

    IndexImage layer(8, 8, 0xFF);
    layer.at(2, 0) = 5;
    layer.at(0, 1) = 6;
    // Unlike filling, spreading skips 0xFF and looks for an edited pixel. The 5 in the upper row
    // wins over the 6 further left but one row down, and a block without edits stays untouched.
    spread_mixed_block_edits(layer, mixed(0, 0, Chunky::c4x4));
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 0; x < 4; ++x) EXPECT_EQ(layer.at(x, y), 5);
    EXPECT_EQ(layer.at(4, 0), 0xFF);
}

// Columns are taken in pairs, each pair written from top to bottom with the left pixel low: 1 and
// 2 give 0x21. The odd third column is packed with zeros, so unpacking needs the true width.
TEST(PackNybbleColumns, ColumnPairsOfWholeColumns) {
    IndexImage p(3, 2);
    p.data = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(pack_nybble_columns(p), (std::vector<std::uint8_t>{0x21, 0x54, 0x03, 0x06}));
    EXPECT_EQ(unpack_nybble_columns(pack_nybble_columns(p), 3, 2), p);
}

TEST(ConvertMixed, BlocksAreUniformAndPaintingSpreadsOverThem) {
    const SourcePicture photo = testing_pictures::photo(160, 100);
    for (const Clock clock : {Clock::mhz64, Clock::mhz48})
        for (const ResampleFilter f : {ResampleFilter::lanczos, ResampleFilter::majority}) {
            Settings s;
            s.format = Format::mixed;
            s.w = 320;
            s.h = 200;
            s.clock = clock;
            s.dither.method = DitherMethod::floyd;
            s.frame.filter = f;
            s = s.effective();
            SCOPED_TRACE(std::string(s.clock.name()) + " " + std::string(ResampleFilter(f).name()));
            const auto prepared = prepare_source(photo, s, std::nullopt);
            ASSERT_TRUE(prepared);
            const auto c = convert_picture(s, &*prepared);
            ASSERT_TRUE(c) << c.error().display();
            // Filling a picture whose blocks are already uniform changes nothing, so equality here
            // proves the converter's blocks are.
            IndexImage filled = c->pixels;
            fill_mixed_blocks(filled, s.mixed);
            EXPECT_EQ(filled, c->pixels);
            EXPECT_FALSE(c->background);
            const bool h240 = s.clock == Clock::mhz48;
            if (h240) {
                for (std::size_t y = s.mixed.y0; y < s.mixed.y1; ++y)
                    for (std::size_t q = 0; q < 80; ++q) {
                        ASSERT_EQ(c->pixels.at(4 * q + 3, y), c->pixels.at(4 * q + 2, y));
                    }
            }
            EXPECT_EQ(decode_mixed_data(encode_mixed_data(c->pixels, s.mixed, h240), 200, s.mixed, 320, h240),
                      c->pixels);

            EditLayer edits(320, 200);
            // Only one pixel is edited, but a block can show just one color, so its other pixels
            // must change as well.
            edits.data[1] = 12;  // the right pixel of the first 2 x 2 block
            const IndexImage shown = resolve_painted_pixels(*c, &edits).shown;
            EXPECT_EQ(shown.at(0, 0), 12);
            EXPECT_EQ(shown.at(1, 1), 12);
        }
}

}  // namespace
}  // namespace kelvorin::core
