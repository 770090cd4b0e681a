/*
 * Checks the bytes that native_data produces for a conversion, and the pixels that
 * picture_as_shown gives for it. Formats with an encoder here are compared with that encoder or
 * with sizes and offsets worked out by hand; the rest must pass the request on to the conversion's
 * picture object, played by FakePicture. Most inputs are noise pictures from fixed seeds, so a
 * swapped row or column is likely to show.
 */
#include "core/export/mod.hpp"

#include "core/export/bitmap.hpp"
#include "core/hires240/hires240.hpp"
#include "core/mixed/mixed.hpp"
#include "tests/core/export/converted.hpp"
#include "tests/core/export/fake_picture.hpp"

#include <gtest/gtest.h>

#include <random>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::conversion_of;
using testing::FakePicture;

// The same seed gives the same picture on each run. The remainder keeps every value in 0-15, the
// range of a colour index that fits four bits.
IndexImage noise(std::size_t w, std::size_t h, unsigned seed) {
    std::mt19937 rng(seed);
    IndexImage out(w, h);
    for (auto& p : out.data) p = static_cast<std::uint8_t>(rng() % 16);
    return out;
}

TEST(NativeData, ThePlainBitmaps) {
    const Conversion hires = testing::converted_photo(Format::hires);
    const auto h = native_data(hires, hires.pixels);
    ASSERT_TRUE(h);
    EXPECT_EQ(*h, encode_hires_bitmap(hires.pixels, hires.palette).data);
    EXPECT_EQ(h->size(), 9000u);

    const Conversion koala = testing::converted_photo(Format::koala);
    const auto k = native_data(koala, koala.pixels);
    ASSERT_TRUE(k);
    ASSERT_EQ(k->size(), 10001u);
    // Must hold before the next line dereferences it. The background is the last of the 10,001
    // bytes, after bitmap, screen and colour RAM.
    ASSERT_TRUE(koala.background);
    EXPECT_EQ(k->back(), *koala.background);
    // The picture object answers the same through the format's row.
    for (const Conversion* c : {&hires, &koala}) {
        // The other way to the same bytes: the picture object's own data() must agree with
        // native_data.
        const auto via_picture = c->picture->data(c->pixels);
        ASSERT_TRUE(via_picture) << via_picture.error().display();
        EXPECT_EQ(*via_picture, *native_data(*c, c->pixels));
    }
}

TEST(NativeData, TheSixteenColourFormats) {
    const IndexImage chunky = noise(80, 50, 1);
    const auto c80 = native_data(conversion_of(Format::chunky80, chunky), chunky);
    ASSERT_TRUE(c80);
    ASSERT_EQ(c80->size(), 4000u);
    // One byte per pixel, stored column by column: byte 1 is the pixel below the first, and with
    // 50 rows byte 50 starts the second column.
    EXPECT_EQ((*c80)[1], chunky.at(0, 1));
    EXPECT_EQ((*c80)[50], chunky.at(1, 0));
    // The rows are 31 42 and 53 64. Only the low four bits are kept, and going down the columns
    // gives 1, 3, then 2, 4.
    EXPECT_EQ(chunky_to_columns(IndexImage(Bytes{0x31, 0x42, 0x53, 0x64}, 2, 2)), (Bytes{1, 3, 2, 4}));

    const IndexImage narrow = noise(7, 3, 2);
    const Conversion h16 = conversion_of(Format::hires16, narrow);
    // The odd width must survive the settings, or the unpaired last column below would not be
    // tested.
    ASSERT_EQ(h16.settings.w, 7u);
    const auto packed = native_data(h16, narrow);
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->size(), 12u);  // four column pairs, the last a single column
    // Each column pair takes 3 bytes, so byte 9 is the top of the fourth pair. Column 6 has no
    // partner, and the byte equals the pixel alone, with the upper four bits zero.
    EXPECT_EQ((*packed)[9], narrow.at(6, 0));

    const IndexImage wide = noise(320, 30, 3);
    const auto h240 = native_data(conversion_of(Format::hires240, wide), wide);
    ASSERT_TRUE(h240);
    // The 320 columns are squeezed before packing, which leaves 120 bytes of two pixels for each
    // of the 30 rows.
    EXPECT_EQ(h240->size(), 120u * 30);
    EXPECT_EQ(*h240, pack_nybble_columns(squeeze_hires240_columns(wide)));

    const IndexImage mixed = noise(320, 200, 4);
    for (const Clock clock : {Clock::mhz64, Clock::mhz48}) {
        Conversion c = conversion_of(Format::mixed, mixed);
        // Set after conversion_of has computed the effective settings, so native_data has to read
        // the clock from the conversion it is given.
        c.settings.clock = clock;
        EXPECT_EQ(*native_data(c, mixed), encode_mixed_data(mixed, c.settings.mixed, clock == Clock::mhz48));
    }
    const IndexImage full = noise(384, 240, 5);
    EXPECT_EQ(native_data(conversion_of(Format::hires16full, full), full)->size(), 192u * 240);
}

TEST(NativeData, TheOtherFormatsAskTheirPictureObject) {
    const IndexImage pixels = noise(320, 200, 6);
    // No picture object is passed, so the request must end in an error value rather than a null
    // dereference.
    const auto none = native_data(conversion_of(Format::hiresspr, pixels), pixels);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().display(), "this picture has no data of its own to export");

    const auto fake = std::make_shared<FakePicture>(pixels, Bytes{1, 2, 3});
    EXPECT_EQ(*native_data(conversion_of(Format::koalaspr, pixels, fake), pixels), (Bytes{1, 2, 3}));
    // `asked` is shared state that the const data() can still write to, so it shows here that the
    // pixels arrived unchanged.
    EXPECT_EQ(fake->asked->pixels, pixels);

    const auto failing = std::make_shared<FakePicture>(pixels, std::unexpected(EngineError::msg("the sprites' own words")));
    const auto failed = native_data(conversion_of(Format::sprites, pixels, failing), pixels);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), "the sprites' own words");
}

TEST(PictureAsShown, RecoloursOnlyWhatThePlainBitmapsCantHold) {
    // The first 8x8 cell gets four colours where hires holds two. Black (60 pixels) and white (2)
    // stay, and each single grey pixel moves to the nearer of them.
    IndexImage three(320, 200, 0);
    three.at(0, 0) = 1;
    three.at(1, 0) = 1;
    three.at(2, 0) = 15;  // light grey: nearer white than black
    three.at(3, 0) = 11;  // dark grey: nearer black
    const Conversion hires = conversion_of(Format::hires, three);
    const IndexImage shown = picture_as_shown(hires, three);
    EXPECT_EQ(shown.at(2, 0), 1);
    EXPECT_EQ(shown.at(3, 0), 0);
    EXPECT_EQ(shown.at(0, 0), 1);

    IndexImage five(160, 200, 0);
    // Colours 1-4 land in the first 4x8 cell beside background 0, one more than the four it can
    // hold. Colour 5 falls at x = 4, in the next cell.
    for (std::uint8_t c = 1; c < 6; ++c) five.at(c - 1, c) = c;  // one cell, five colours
    const Conversion koala = conversion_of(Format::koala, five, nullptr, 0);
    EXPECT_EQ(picture_as_shown(koala, five), encode_koala_data(koala, five).shown);
    // Without this, the line above would also pass if neither side recoloured anything.
    EXPECT_NE(picture_as_shown(koala, five), five);

    // Every other format shows its pixels, also a character picture without its object.
    const IndexImage fli = noise(160, 200, 7);
    // The noise breaks the format's cell rules, yet it must come back untouched.
    EXPECT_EQ(picture_as_shown(conversion_of(Format::fli, fli), fli), fli);
    const IndexImage chars = noise(320, 200, 8);
    EXPECT_EQ(picture_as_shown(conversion_of(Format::hireschars, chars), chars), chars);
}

}  // namespace
}  // namespace kelvorin::core
