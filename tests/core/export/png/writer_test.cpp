/*
 * Checks the PNG writer byte by byte: a single chunk first, then whole files, whose chunk order,
 * lengths, checksums and contents are compared with values worked out here. reference_crc is a
 * second way to the same checksum, so an error in the writer's own shows up as a difference.
 * small_note and pixels supply the input of several tests, and a finished file is also read back
 * through Meta::parse and SourcePicture::decode.
 */
#include "core/export/png/writer.hpp"

#include "core/source/source.hpp"
#include "tests/core/export/fixtures.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvorin::core {
namespace {

using testing::chunk_types;
using testing::chunks_of;

// The CRC-32 of the PNG standard, bit by bit, as the standard's appendix gives it.
std::uint32_t reference_crc(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (const std::uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xffffffffu;
}

Meta small_note() {
    Meta m;
    m.format = Format::hires16;
    m.w = 3;
    m.h = 2;
    m.view = std::string(VIEW_NATIVE);
    m.palette = BUILTIN_PALETTES[1].rgb;
    return m;
}

std::vector<std::uint8_t> pixels(std::size_t w, std::size_t h) {
    std::vector<std::uint8_t> rgb(w * h * 3);
    // 37 is odd, so the first 256 bytes all differ, and the 18 of a 3 × 2 picture show a swapped
    // channel or row. Byte 7 is 259, kept as 3.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 37);
    return rgb;
}

TEST(PngWriter, ChunkForm) {
    // IEND's CRC is the one every PNG ends with.
    EXPECT_EQ(png_chunk("IEND", {}), (std::vector<std::uint8_t>{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
    const std::vector<std::uint8_t> data{1, 2, 3, 250};
    const auto chunk = png_chunk("abCD", data);
    ASSERT_EQ(chunk.size(), 16u);
    EXPECT_EQ(testing::big_endian(chunk, 0), 4u);
    EXPECT_EQ(std::string(chunk.begin() + 4, chunk.begin() + 8), "abCD");
    // The checksum covers type and data, 4 + 4 bytes from offset 4, and leaves out the length.
    EXPECT_EQ(testing::big_endian(chunk, 12), reference_crc(std::span(chunk).subspan(4, 8)));
}

TEST(PngWriter, ChunkOrderAndContents) {
    const Meta note = small_note();
    const std::string text = note.to_json();
    const auto both = write_png_with_note(3, 2, pixels(3, 2), note, PngPixelShape{10000, 9365});
    ASSERT_TRUE(both) << both.error().display();
    const auto types = chunk_types(*both);
    ASSERT_GE(types.size(), 5u);
    EXPECT_EQ(std::vector(types.begin(), types.begin() + 3), (std::vector<std::string>{"IHDR", "tEXt", "pHYs"}));
    EXPECT_EQ(types.back(), "IEND");
    for (std::size_t i = 3; i + 1 < types.size(); ++i) EXPECT_EQ(types[i], "IDAT");

    // Every chunk's CRC is the standard's, over its type and data.
    for (std::size_t at = 8; at < both->size();) {
        // The walk starts behind the 8 signature bytes. A chunk takes 12 bytes besides its data,
        // so the 13 bytes of IHDR bring at from 8 to 33.
        const std::size_t length = testing::big_endian(*both, at);
        EXPECT_EQ(testing::big_endian(*both, at + 8 + length),
                  reference_crc(std::span(*both).subspan(at + 4, 4 + length)));
        at += 12 + length;
    }
    const auto chunks = chunks_of(*both);
    EXPECT_EQ(chunks[1].data.size(), 9 + text.size());
    EXPECT_EQ(std::string(chunks[1].data.begin(), chunks[1].data.end()), std::string("Kelvorin") + '\0' + text);
    // 10000 is 0x2710 and 9365 is 0x2495, high byte first. The closing 0 is the unknown unit, so
    // the numbers give a ratio and no real size.
    EXPECT_EQ(chunks[2].data, (std::vector<std::uint8_t>{0, 0, 0x27, 0x10, 0, 0, 0x24, 0x95, 0}));
    EXPECT_EQ(Meta::parse(*both), note);

    const auto shape_only = write_png_with_note(3, 2, pixels(3, 2), std::nullopt, PngPixelShape{4, 3});
    ASSERT_TRUE(shape_only);
    const auto shape_types = chunk_types(*shape_only);
    EXPECT_EQ(std::vector(shape_types.begin(), shape_types.begin() + 3),
              (std::vector<std::string>{"IHDR", "pHYs", "IDAT"}));
    EXPECT_FALSE(Meta::parse(*shape_only));
    const auto plain = write_png_with_note(3, 2, pixels(3, 2), std::nullopt, std::nullopt);
    ASSERT_TRUE(plain);
    EXPECT_EQ(chunk_types(*plain), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

    // The pixels decode as given.
    const auto decoded = SourcePicture::decode(*both);
    ASSERT_TRUE(decoded);
    const auto rgb = pixels(3, 2);
    for (std::size_t i = 0; i < 6; ++i)
        for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(decoded->rgba[i * 4 + c], rgb[i * 3 + c]);
}

TEST(PngWriter, OnePixelAndNoPixels) {
    const auto one = write_png_with_note(1, 1, std::vector<std::uint8_t>{9, 8, 7}, small_note(), std::nullopt);
    ASSERT_TRUE(one);
    const auto ihdr = chunks_of(*one).at(0);
    EXPECT_EQ(ihdr.type, "IHDR");
    // Width 1, height 1, 8 bits a channel, colour type 2 for RGB without alpha; then the zeros for
    // compression, filter and no interlacing.
    EXPECT_EQ(ihdr.data, (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0}));
    const auto none = write_png_with_note(0, 5, {}, small_note(), std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().index(), 1u);  // an Image error
}

TEST(PngWriter, PaletteBytes) {
    IndexImage image(2, 1);
    // 0x2F is 47, whose low four bits are 15, so it takes the last colour; 1 is white.
    image.data = {1, 0x2F};  // only the low four bits count
    const auto& colodore = BUILTIN_PALETTES[0].rgb;
    EXPECT_EQ(palette_rgb_bytes(image, colodore),
              (std::vector<std::uint8_t>{255, 255, 255, colodore[15][0], colodore[15][1], colodore[15][2]}));
}

}  // namespace
}  // namespace kelvorin::core
