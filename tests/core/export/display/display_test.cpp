/*
 * Checks the display image that render_display builds around a converted picture. Each test makes
 * a small conversion, renders it through display_of and reads single pixels at positions counted
 * from the returned x and y. The pictures are mostly filled with colour 7, so a pixel of another
 * colour shows that border, band or edge column was drawn there. The last test checks without
 * rendering how the video standard and the recorded pixel shape are chosen.
 */
#include "core/export/display/display.hpp"

#include "core/export/pictures.hpp"
#include "tests/core/export/fake_picture.hpp"
#include "tests/core/export/fixtures.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvorin::core {
namespace {

using testing::fitted_conversion;

// Gives the conversion's own pixels for both picture arguments and leaves the last argument of
// render_display, the encoded background, at its default. The test that needs that argument calls
// render_display itself.
DisplayImage display_of(const Conversion& c, OptionalColor border = std::nullopt, std::optional<bool> ntsc = {}) {
    return render_display(c, c.pixels, c.pixels, border, ntsc);
}

// A picture of one colour that no border or band takes.
Conversion plain(Format format, std::size_t w, std::size_t h, Settings settings = {}, SharedPicture picture = nullptr) {
    return fitted_conversion(format, IndexImage(w, h, 7), 0, std::move(settings), std::move(picture));
}

// The height tells the standards apart: 272 lines for PAL, 247 for NTSC. Koala's 160 double-width
// pixels take 320 columns, which leaves 32 on each side of the 384. An ntsc value that is set wins
// over the framing's aspect, and nullopt lets the framing decide.
TEST(DisplayImage, WhereThePictureLies) {
    Settings ntsc_frame;
    ntsc_frame.frame.aspect = PixelAspect::ntsc;
    const struct {
        std::string what;
        Conversion conversion;
        std::optional<bool> ntsc;
        std::size_t h, x, y;
    } cases[] = {
        {"koala on PAL", plain(Format::koala, 160, 200), false, 272, 32, 35},
        {"koala on NTSC", plain(Format::koala, 160, 200), true, 247, 32, 23},
        {"koala, NTSC by the framing", plain(Format::koala, 160, 200, ntsc_frame), std::nullopt, 247, 32, 23},
        {"the option over the framing", plain(Format::koala, 160, 200, ntsc_frame), false, 272, 32, 35},
        {"hiresfull, PAL whatever the option", plain(Format::hiresfull, 384, 264), true, 272, 0, 3},
        {"hires16pal fills the display", plain(Format::hires16pal, 384, 272), true, 272, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DisplayImage d = display_of(c.conversion, std::nullopt, c.ntsc);
        EXPECT_EQ(d.image.w, 384u);
        EXPECT_EQ(d.image.h, c.h);
        EXPECT_EQ(d.x, c.x);
        EXPECT_EQ(d.y, c.y);
        // The picture's first pixel where the position says, the pixel left of it border.
        EXPECT_EQ(d.image.at(d.x, d.y), 7);
        // A picture at column 0 has no pixel to its left, and the unsigned d.x - 1 would wrap
        // round.
        if (d.x > 0) {
            EXPECT_NE(d.image.at(d.x - 1, d.y), 7);
        }
    }
}

TEST(DisplayImage, PixelBlocks) {
    // Chunky 80 x 50's pixels are 4 x 4 blocks; koala's 2 x 1.
    IndexImage chunky(80, 50, 0);
    // Pixel (1, 1) covers columns and rows 4 to 7 of the picture's area, so offset 8 in either
    // direction is already the next pixel.
    chunky.at(1, 1) = 9;
    const DisplayImage c = display_of(fitted_conversion(Format::chunky80, chunky, std::nullopt));
    for (std::size_t dy = 0; dy < 4; ++dy)
        for (std::size_t dx = 0; dx < 4; ++dx) EXPECT_EQ(c.image.at(c.x + 4 + dx, c.y + 4 + dy), 9);
    EXPECT_NE(c.image.at(c.x + 8, c.y + 4), 9);
    EXPECT_NE(c.image.at(c.x + 4, c.y + 8), 9);

    IndexImage koala(160, 200, 0);
    koala.at(3, 2) = 0x1B;  // only the low four bits count
    const DisplayImage k = display_of(fitted_conversion(Format::koala, koala, 0));
    // 0x1B & 15 is 11. Column 3 doubles to columns 6 and 7, while row 2 stays a single line, so
    // column 8 and row 3 show 0 again.
    EXPECT_EQ(k.image.at(k.x + 6, k.y + 2), 11);
    EXPECT_EQ(k.image.at(k.x + 7, k.y + 2), 11);
    EXPECT_EQ(k.image.at(k.x + 8, k.y + 2), 0);
    EXPECT_EQ(k.image.at(k.x + 6, k.y + 3), 0);
}

// An option of 0 is a colour and not a missing option: it turns ecm's default 14 into 0. 0x13
// keeps its low four bits, 3.
TEST(DisplayImage, BorderColour) {
    Settings bordered;
    bordered.border = 2;
    const struct {
        std::string what;
        Conversion conversion;
        OptionalColor option;
        std::uint8_t want;
    } cases[] = {
        {"ecm without the option", plain(Format::ecm, 320, 64), std::nullopt, 14},
        {"ecm with the option's 0", plain(Format::ecm, 320, 64), 0, 0},
        {"the option's low four bits", plain(Format::ecm, 320, 64), 0x13, 3},
        {"hires with the settings' border", plain(Format::hires, 320, 200, bordered), std::nullopt, 2},
        {"hires without one", plain(Format::hires, 320, 200), std::nullopt, 0},
        {"koala takes its background", fitted_conversion(Format::koala, IndexImage(160, 200, 7), 5), std::nullopt, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(display_of(c.conversion, c.option).image.at(0, 0), c.want);
    }
    // A koala conversion without a background shows the background its data is encoded with.
    const Conversion none = fitted_conversion(Format::koala, IndexImage(160, 200, 7), std::nullopt);
    // The last argument, 6, is the background of the encoded data. It gives the border here
    // because neither the option, the settings nor the conversion names a colour.
    EXPECT_EQ(render_display(none, none.pixels, none.pixels, std::nullopt, std::nullopt, 6).image.at(0, 0), 6);
}

// The band is the 24 columns from 32 to 55, between the left border and the picture: 56 + 296 ends
// at 352, where koala's picture ends too. It covers only the picture's 200 lines, so the lines
// just above and below show border.
TEST(DisplayImage, TheFliBand) {
    const DisplayImage afli = display_of(plain(Format::afli, 296, 200));
    ASSERT_EQ(afli.x, 56u);
    for (std::size_t y = afli.y; y < afli.y + 200; ++y) {
        for (std::size_t x = 32; x < 56; ++x) ASSERT_EQ(afli.image.at(x, y), 15) << x << ", " << y;
        EXPECT_EQ(afli.image.at(31, y), 0);
    }
    EXPECT_EQ(afli.image.at(40, afli.y - 1), 0);
    EXPECT_EQ(afli.image.at(40, afli.y + 200), 0);

    // FLI shows each line's background there, the picture's own on lines without one.
    Settings lines;
    lines.lines.bg.assign(200, std::nullopt);
    lines.lines.bg[0] = 3;
    lines.lines.bg[1] = 4;
    const DisplayImage fli = display_of(fitted_conversion(Format::fli, IndexImage(148, 200, 7), 9, lines));
    ASSERT_EQ(fli.x, 56u);
    EXPECT_EQ(fli.image.at(32, fli.y), 3);
    EXPECT_EQ(fli.image.at(55, fli.y + 1), 4);
    EXPECT_EQ(fli.image.at(40, fli.y + 2), 9);
}

TEST(DisplayImage, TheSuperCpuEdgeColumn) {
    nlohmann::json edge = nlohmann::json::array();
    for (int k = 0; k < 200; ++k) edge.push_back(k % 16);
    // Masking alone would turn -4 into 12, so the 0 expected below shows that negative entries are
    // handled apart from large ones such as 0x2A, which becomes 10.
    edge[1] = -4;    // not a colour: 0
    edge[2] = 0x2A;  // its low four bits
    auto picture = std::make_shared<testing::FakePicture>(IndexImage(160, 200, 7), std::vector<std::uint8_t>{});
    picture->report = nlohmann::json{{"edge", edge}};
    Settings bordered;
    bordered.border = 1;
    const DisplayImage d = display_of(plain(Format::koalascpu, 160, 200, bordered, picture));
    // The edge column takes column 32 and moves the picture one to the right. Its 320 columns
    // would end at 352, but the border starts there, so 319 are shown.
    ASSERT_EQ(d.x, 33u);
    EXPECT_EQ(d.image.at(32, d.y), 0);
    EXPECT_EQ(d.image.at(32, d.y + 1), 0);
    EXPECT_EQ(d.image.at(32, d.y + 2), 10);
    EXPECT_EQ(d.image.at(32, d.y + 5), 5);
    for (std::size_t y = d.y; y < d.y + 200; ++y) {
        EXPECT_EQ(d.image.at(351, y), 7);
        EXPECT_EQ(d.image.at(352, y), 1);  // the last wide pixel's right half isn't shown
    }
    // Without an edge in the report, the column is border.
    const DisplayImage bare = display_of(plain(Format::koalascpu, 160, 200, bordered));
    EXPECT_EQ(bare.image.at(32, bare.y), 1);
}

TEST(DisplayImage, PerLineBordersAcrossWholeRows) {
    Settings lines;
    lines.border = 2;
    lines.lines.border.assign(200, std::nullopt);
    lines.lines.border[0] = 8;
    lines.lines.border[199] = 9;
    const DisplayImage d = display_of(fitted_conversion(Format::koala, IndexImage(160, 200, 7), 0, lines));
    for (const std::size_t x : {std::size_t{0}, std::size_t{31}, std::size_t{352}, std::size_t{383}}) {
        EXPECT_EQ(d.image.at(x, d.y), 8);
        EXPECT_EQ(d.image.at(x, d.y + 1), 2);
        EXPECT_EQ(d.image.at(x, d.y + 199), 9);
        EXPECT_EQ(d.image.at(x, d.y - 1), 2);
        EXPECT_EQ(d.image.at(x, d.y + 200), 2);
    }
    EXPECT_EQ(d.image.at(d.x, d.y), 7);  // the picture lies over them
}

// The pairs give the pixel's width as second over first: 9365 / 10000 = 0.9365 and 3 / 4 = 0.75.
// For both non-square aspects the flag picks the pair, so pal with false still gives 4:3; square
// ignores the flag.
TEST(DisplayImage, ThePixelShapeRecorded) {
    EXPECT_EQ(display_pixel_shape(PixelAspect::square, true), (PngPixelShape{1, 1}));
    EXPECT_EQ(display_pixel_shape(PixelAspect::square, false), (PngPixelShape{1, 1}));
    EXPECT_EQ(display_pixel_shape(PixelAspect::pal, true), (PngPixelShape{10000, 9365}));
    EXPECT_EQ(display_pixel_shape(PixelAspect::pal, false), (PngPixelShape{4, 3}));
    EXPECT_EQ(display_pixel_shape(PixelAspect::ntsc, false), (PngPixelShape{4, 3}));
    // Formats tied to one standard keep it against both the aspect and the option. For hires the
    // aspect decides when there is no option, and square counts as PAL.
    EXPECT_TRUE(display_is_pal(Format::hires16pal, PixelAspect::ntsc, true));
    EXPECT_FALSE(display_is_pal(Format::koalabdr_ntsc, PixelAspect::pal, false));
    EXPECT_FALSE(display_is_pal(Format::hires, PixelAspect::ntsc, std::nullopt));
    EXPECT_TRUE(display_is_pal(Format::hires, PixelAspect::square, std::nullopt));
}

}  // namespace
}  // namespace kelvorin::core
