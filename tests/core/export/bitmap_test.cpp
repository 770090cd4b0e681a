#include "core/export/bitmap.hpp"

#include "core/convert/conversion.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

const PaletteColors& colodore() { return builtin_palette("colodore"); }

// A palette of greys 0, 16, 32, ... so that nearness is plain arithmetic on the colour numbers.
PaletteColors grey_steps() {
    PaletteColors p{};
    for (std::size_t c = 0; c < 16; ++c) p[c] = {static_cast<std::uint8_t>(16 * c), static_cast<std::uint8_t>(16 * c),
                                                 static_cast<std::uint8_t>(16 * c)};
    return p;
}

// Cell 0's pixels from `pixel(x, y)` (x 0-7 or 0-3, y 0-7), every other pixel `rest`.
IndexImage with_first_cell(std::size_t w, std::uint8_t rest, const std::function<std::uint8_t(std::size_t, std::size_t)>& pixel) {
    IndexImage out(w, 200, rest);
    const std::size_t cw = w == 320 ? 8 : 4;
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < cw; ++x) out.at(x, y) = pixel(x, y);
    return out;
}

Bytes cell_bitmap(const Bytes& data) { return Bytes(data.begin(), data.begin() + 8); }

TEST(HiresEncoder, CellTable) {
    struct Case {
        const char* name;
        std::function<std::uint8_t(std::size_t, std::size_t)> pixel;
        std::uint8_t screen;
        Bytes bitmap;
    };
    const Case cases[] = {
        {"one colour", [](std::size_t, std::size_t) { return std::uint8_t{6}; }, 0x66, Bytes(8, 0xFF)},
        // 40 pixels of 5 take the 0 bits, 24 of 7 the 1 bits.
        {"5 (40) and 7 (24)", [](std::size_t x, std::size_t) { return std::uint8_t(x < 5 ? 5 : 7); }, 0x75,
         Bytes(8, 0x07)},
        // Equal counts: colour 2 ranks first and takes the 0 bits.
        {"32 of 5 and 32 of 2", [](std::size_t x, std::size_t) { return std::uint8_t(x < 4 ? 5 : 2); }, 0x52,
         Bytes(8, 0xF0)},
        // High nybble garbage is not a colour of its own.
        {"colours above 15", [](std::size_t x, std::size_t) { return std::uint8_t(x < 4 ? 0x35 : 0xF2); }, 0x52,
         Bytes(8, 0xF0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HiresBitmap out = encode_hires_bitmap(with_first_cell(320, 0, c.pixel), colodore());
        ASSERT_EQ(out.data.size(), 9000u);
        EXPECT_EQ(out.data[8000], c.screen);
        EXPECT_EQ(cell_bitmap(out.data), c.bitmap);
        EXPECT_EQ(out.data[8001], 0x00);  // an all-0 cell: both nybbles 0, every bit set
        EXPECT_EQ(out.data[8], 0xFF);
    }
}

TEST(HiresEncoder, AThirdColourTakesTheNearerOfTheCellsTwo) {
    // Greys: 2 (40 pixels) and 8 (20) are the cell's colours; 4 is nearer 2, 6 nearer 8, 5 halfway.
    const std::uint8_t row_colors[8] = {2, 2, 2, 2, 2, 8, 8, 4};
    IndexImage picture = with_first_cell(320, 0, [&](std::size_t x, std::size_t) { return row_colors[x]; });
    picture.at(6, 0) = 6;
    picture.at(6, 1) = 5;
    const HiresBitmap out = encode_hires_bitmap(picture, grey_steps());
    EXPECT_EQ(out.data[8000], 0x82);
    EXPECT_EQ(out.shown.at(7, 0), 2);  // 4 → 2
    EXPECT_EQ(out.shown.at(6, 0), 8);  // 6 → 8
    EXPECT_EQ(out.shown.at(6, 1), 2);  // 5: a tie goes to the first-ranked colour
    EXPECT_EQ(out.data[0], 0b0000'0110);
    EXPECT_EQ(out.data[1], 0b0000'0100);
    EXPECT_EQ(decode_hires_bitmap(std::span(out.data).first(8000), std::span(out.data).subspan(8000)), out.shown);
}

struct McCell {
    Bytes bitmap;
    std::uint8_t screen, colors;
};

McCell first_cell(const MulticolorBitmap& out) { return {cell_bitmap(out.data), out.data[8000], out.data[9000]}; }

TEST(MulticolorEncoder, CellTable) {
    // Background 0 given; the rest of the picture is background.
    struct Case {
        const char* name;
        std::function<std::uint8_t(std::size_t, std::size_t)> pixel;
        OptionalColor reserve;
        Bytes bitmap;
        std::uint8_t screen, colors;
    };
    const Case cases[] = {
        {"all background", [](std::size_t, std::size_t) { return std::uint8_t{0}; }, std::nullopt, Bytes(8, 0), 0x00,
         0x00},
        // One colour besides the background is repeated; its pixels take the first choice, %01.
        {"one colour", [](std::size_t x, std::size_t) { return std::uint8_t(x == 0 ? 7 : 0); }, std::nullopt,
         Bytes(8, 0b0100'0000), 0x77, 0x07},
        // Three colours by count: 3 (16), 5 (8), 9 (4); the background's pixels stay %00.
        {"three colours",
         [](std::size_t x, std::size_t y) { return std::uint8_t(x < 2 ? 3 : x == 2 ? 5 : y < 4 ? 9 : 0); },
         std::nullopt, Bytes{0x5B, 0x5B, 0x5B, 0x5B, 0x58, 0x58, 0x58, 0x58}, 0x35, 0x09},
        // A reserved colour fills colour RAM and leaves two free colours; where the cell holds it,
        // its pixels are %11.
        {"reserved 12 present",
         [](std::size_t x, std::size_t) { return std::uint8_t(x == 0 ? 12 : x == 1 ? 3 : x == 2 ? 5 : 0); },
         std::uint8_t{12}, Bytes(8, 0b1101'1000), 0x35, 0x0C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MulticolorBitmap out =
            encode_multicolor_bitmap(with_first_cell(160, 0, c.pixel), 0, c.reserve, colodore(), std::nullopt);
        ASSERT_EQ(out.data.size(), 10001u);
        const McCell cell = first_cell(out);
        EXPECT_EQ(cell.bitmap, c.bitmap);
        EXPECT_EQ(cell.screen, c.screen);
        EXPECT_EQ(cell.colors, c.colors);
        EXPECT_EQ(out.data[10000], 0);
        EXPECT_EQ(out.background, 0);
    }
}

TEST(MulticolorEncoder, AnAllBackgroundCellRepeatsTheBackground) {
    const MulticolorBitmap out = encode_multicolor_bitmap(IndexImage(160, 200, 9), 9, std::nullopt, colodore(), std::nullopt);
    for (std::size_t cell : {0u, 517u, 999u}) {
        EXPECT_EQ(out.data[8000 + cell], 0x99);
        EXPECT_EQ(out.data[9000 + cell], 0x09);
    }
    EXPECT_EQ(Bytes(out.data.begin(), out.data.begin() + 8000), Bytes(8000, 0));
    EXPECT_EQ(out.data[10000], 9);
}

TEST(MulticolorEncoder, AReservedColourIsNeverCodedWhereTheCellLacksIt) {
    // Greys; reserved 8. The cell holds 2 and 4 (free colours) and 7, which is nearest 8 but must
    // take one of background 0, 2 and 4.
    IndexImage picture =
        with_first_cell(160, 0, [](std::size_t x, std::size_t) { return std::uint8_t(x == 0 ? 2 : x == 1 ? 4 : x == 2 ? 7 : 0); });
    picture.at(5, 0) = 8;  // another cell holds the reserved colour: there it is %11
    const MulticolorBitmap out = encode_multicolor_bitmap(picture, 0, 8, grey_steps(), std::nullopt);
    for (std::size_t cell = 0; cell < 1000; ++cell) EXPECT_EQ(out.data[9000 + cell], 8) << cell;
    const McCell cell = first_cell(out);
    EXPECT_EQ(cell.screen, 0x24);
    EXPECT_EQ(out.shown.at(2, 0), 4);
    EXPECT_EQ(cell.bitmap[0], 0b0110'1000);
    EXPECT_EQ(out.data[8 + 0] >> 4 & 3, 3);  // cell 1's pixel 1 of colour 8
}

TEST(MulticolorEncoder, PerLineBackgroundsCodeTheirLinesColourAsBackground) {
    // Line 0's background is 5, every other line's 0. Colour 5 fills lines 1-7 of the cell, so it
    // is L0; on line 0 it is that line's background.
    LineList lines(200, 0);
    lines[0] = 5;
    const IndexImage picture =
        with_first_cell(160, 0, [](std::size_t x, std::size_t y) { return std::uint8_t(y == 0 ? (x < 2 ? 5 : 3) : 5); });
    const MulticolorBitmap out = encode_multicolor_bitmap(picture, 0, std::nullopt, colodore(), lines);
    const McCell cell = first_cell(out);
    EXPECT_EQ(cell.screen >> 4, 5);
    EXPECT_EQ(cell.bitmap[0] >> 4, 0b0000);  // two pixels of 5 on line 0: %00
    EXPECT_EQ(cell.bitmap[1], 0b0101'0101);
    EXPECT_EQ(out.data[10000], 0);
    // Decoding has one background: line 0's 00 pixels come back as 0.
    const IndexImage decoded = decode_koala_data(out.data);
    EXPECT_EQ(out.shown.at(0, 0), 5);
    EXPECT_EQ(decoded.at(0, 0), 0);
    EXPECT_EQ(decoded.at(0, 1), 5);
}

TEST(MulticolorEncoder, WithoutABackgroundTheMostFrequentColourTheLowerOnATie) {
    IndexImage picture(160, 200, 6);
    for (std::size_t y = 0; y < 100; ++y)
        for (std::size_t x = 0; x < 160; ++x) picture.at(x, y) = 0;
    EXPECT_EQ(encode_multicolor_bitmap(picture, std::nullopt, std::nullopt, colodore(), std::nullopt).background, 0);
    picture.at(0, 0) = 6;
    EXPECT_EQ(encode_multicolor_bitmap(picture, std::nullopt, std::nullopt, colodore(), std::nullopt).background, 6);
    EXPECT_EQ(encode_multicolor_bitmap(picture, 0x1B, std::nullopt, colodore(), std::nullopt).background, 11);
}

// Random pictures, most cells far over their limit: the shown picture is what the data decodes to.
TEST(BitmapCodecs, DecodingTheDataGivesTheShownPicture) {
    std::mt19937 rng(41);
    for (int round = 0; round < 3; ++round) {
        IndexImage hires(320, 200), mc(160, 200);
        const unsigned spread = round == 0 ? 16 : 3;  // round 0 every colour, later three a cell or so
        for (auto& p : hires.data) p = static_cast<std::uint8_t>(rng() % spread + round);
        for (auto& p : mc.data) p = static_cast<std::uint8_t>(rng() % (spread + 2) + round);

        const HiresBitmap h = encode_hires_bitmap(hires, colodore());
        EXPECT_EQ(decode_hires_bitmap(std::span(h.data).first(8000), std::span(h.data).subspan(8000)), h.shown);
        for (const OptionalColor reserve : {OptionalColor{}, OptionalColor{std::uint8_t(round + 1)}}) {
            const MulticolorBitmap m = encode_multicolor_bitmap(mc, std::nullopt, reserve, colodore(), std::nullopt);
            EXPECT_EQ(decode_koala_data(m.data), m.shown) << "reserve " << reserve.has_value();
        }
        // A picture its cells can hold comes back unchanged.
        const IndexImage clean = decode_koala_data(encode_multicolor_bitmap(mc, 4, std::nullopt, colodore(), std::nullopt).data);
        EXPECT_EQ(encode_multicolor_bitmap(clean, 4, std::nullopt, colodore(), std::nullopt).shown, clean);
        EXPECT_EQ(encode_hires_bitmap(h.shown, colodore()).shown, h.shown);
    }
}

TEST(BitmapCodecs, WrongSizesAreBrokenInvariants) {
    try {
        encode_hires_bitmap(IndexImage(160, 200), colodore());
        ADD_FAILURE() << "no panic";
    } catch (const Panic& p) {
        EXPECT_STREQ(p.what(), "a hires bitmap is 320 x 200");
    }
    try {
        encode_multicolor_bitmap(IndexImage(320, 200), std::nullopt, std::nullopt, colodore(), std::nullopt);
        ADD_FAILURE() << "no panic";
    } catch (const Panic& p) {
        EXPECT_STREQ(p.what(), "a multicolor bitmap is 160 x 200");
    }
    EXPECT_THROW(encode_multicolor_bitmap(IndexImage(160, 200), 0, std::nullopt, colodore(), LineList(199, 0)), Panic);
    const Bytes short_bitmap(7999, 0), screen(1000, 0);
    EXPECT_THROW(decode_hires_bitmap(short_bitmap, screen), Panic);
    EXPECT_THROW(decode_koala_data(Bytes(10000, 0)), Panic);
    // Longer input is read only as far as needed.
    EXPECT_EQ(decode_hires_bitmap(Bytes(9000, 0), Bytes(2000, 0x10)), IndexImage(320, 200, 0));
}

TEST(KoalaData, TakesTheConversionsBackgroundReserveAndLineBackgrounds) {
    Conversion c;
    c.settings.format = Format::koala;
    c.settings = c.settings.effective();
    c.palette = colodore();
    c.background = 6;
    IndexImage pixels(160, 200, 6);
    pixels.at(0, 0) = 2;
    EXPECT_EQ(encode_koala_data(c, pixels).background, 6);

    c.settings.cells.reserve = 0x1D;
    const MulticolorBitmap reserved = encode_koala_data(c, pixels);
    EXPECT_EQ(reserved.data[9000], 13);
    EXPECT_EQ(reserved.data[9999], 13);

    // One set line: every other line takes the conversion's background.
    c.settings.cells.reserve = std::nullopt;
    c.settings.lines.bg.assign(200, std::nullopt);
    c.settings.lines.bg[0] = 2;
    const MulticolorBitmap lined = encode_koala_data(c, pixels);
    EXPECT_EQ(lined.data[0] >> 6, 0);  // pixel (0, 0) is its line's background
    EXPECT_EQ(lined.data[10000], 6);
    // Per-line backgrounds are koala's alone.
    c.settings.format = Format::koalaspr;
    EXPECT_EQ(encode_koala_data(c, pixels).data[0] >> 6, 1);
}

}  // namespace
}  // namespace kelvorin::core
