/*
 * Checks the picture as a plain RGB image without border, and the PNG written from it.
 * screen_image widens each picture pixel to its format's shape, multiplies by the scale and then
 * narrows the width for the chosen aspect, mixing neighbouring columns where they share an output
 * column. The tests cover the size, the mixing and the limits of the scale in turn.
 */
#include "core/export/display/screen.hpp"

#include "core/export/pictures.hpp"
#include "core/source/source.hpp"
#include "tests/core/export/fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kelvorin::core {
namespace {

const PaletteColors& colodore() { return BUILTIN_PALETTES[0].rgb; }

// Three bytes a pixel, rows following each other without padding. x and y must lie inside the
// image, since the index goes straight into the buffer.
std::array<std::uint8_t, 3> rgb_at(const ScreenImage& s, std::size_t x, std::size_t y) {
    const std::size_t i = (y * s.w + x) * 3;
    return {s.rgb[i], s.rgb[i + 1], s.rgb[i + 2]};
}

// The aspect changes the width only, and it applies after the scale: 640 x 0.9365 = 599.36 gives
// 599, not twice the rounded 300.
TEST(ScreenImage, Sizes) {
    const IndexImage koala(160, 200, 1);
    const struct {
        std::string what;
        // A reference member: the braces of the array keep temporaries such as IndexImage(80, 50)
        // alive as long as the array itself.
        const IndexImage& picture;
        std::size_t pw, ph;
        std::uint64_t scale;
        PixelAspect aspect;
        std::size_t w, h;
    } cases[] = {
        {"koala square", koala, 2, 1, 1, PixelAspect::square, 320, 200},
        {"koala pal: 0.9365 x 320 = 299.68", koala, 2, 1, 1, PixelAspect::pal, 300, 200},
        {"koala ntsc", koala, 2, 1, 1, PixelAspect::ntsc, 240, 200},
        {"koala pal at scale 2", koala, 2, 1, 2, PixelAspect::pal, 599, 400},
        {"scale 0 counts as 1", koala, 2, 1, 0, PixelAspect::square, 320, 200},
        {"chunky80", IndexImage(80, 50), 4, 4, 1, PixelAspect::square, 320, 200},
        {"a 1 x 1 picture stays at least one pixel", IndexImage(1, 1), 1, 1, 1, PixelAspect::ntsc, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenImage s = screen_image(c.picture, colodore(), c.pw, c.ph, c.scale, c.aspect);
        EXPECT_EQ(s.w, c.w);
        EXPECT_EQ(s.h, c.h);
        EXPECT_EQ(s.rgb.size(), c.w * c.h * 3);
    }
}

TEST(ScreenImage, ColumnsMixByTheirShare) {
    // Koala on PAL at scale 1: t = 320 / 300 = 1.0667; output column 1 spans [1.0667, 2.1333),
    // 0.9333 in picture column 0 ([0, 2)) and 0.1333 in column 1: weights 0.875 and 0.125.
    IndexImage picture(160, 1, 0);
    picture.at(0, 0) = 1;  // white
    const ScreenImage s = screen_image(picture, colodore(), 2, 1, 1, PixelAspect::pal);
    ASSERT_EQ(s.w, 300u);
    const auto mixed = rgb_at(s, 1, 0);
    for (std::size_t ch = 0; ch < 3; ++ch) {
        const double want = 0.875 * colodore()[1][ch] + 0.125 * colodore()[0][ch];
        // The mix is made on the palette's channel values as they are and rounded once, to the
        // nearest.
        EXPECT_EQ(mixed[ch], static_cast<std::uint8_t>(std::round(want)));
    }
    // Output column 0 spans [0, 1.0667), wholly inside picture column 0, so nothing is mixed in.
    EXPECT_EQ(rgb_at(s, 0, 0), colodore()[1]);

    // Square pixels copy the palette's colours exactly, each row repeated for the pixel's height.
    const IndexImage noise = testing::noise_picture(80, 50, 3);
    const ScreenImage square = screen_image(noise, colodore(), 4, 4, 2, PixelAspect::square);
    ASSERT_EQ(square.w, 640u);
    ASSERT_EQ(square.h, 400u);
    // A pixel of 4 x 4 at scale 2 is a block of 8 x 8, hence the divisions by 8.
    for (std::size_t y = 0; y < square.h; ++y)
        for (std::size_t x = 0; x < square.w; ++x)
            ASSERT_EQ(rgb_at(square, x, y), colodore()[noise.at(x / 8, y / 8)]) << x << ", " << y;
}

// The scale is held to 1 to 8. Reading the written PNG back shows that the writer applies the
// limit too: 160 x 2 x 8 = 2560 and 200 x 8 = 1600.
TEST(ScreenImage, TheExportsScale) {
    EXPECT_EQ(screen_png_scale(0), 1u);
    EXPECT_EQ(screen_png_scale(3), 3u);
    EXPECT_EQ(screen_png_scale(20), 8u);
    const Conversion c = testing::fitted_conversion(Format::koala, IndexImage(160, 200, 1), 0);
    ExportOptions options;
    options.scale = 20;
    const auto png = write_screen_png({c, c.pixels, c.pixels, std::nullopt}, options);
    ASSERT_TRUE(png) << png.error().display();
    const auto decoded = SourcePicture::decode(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->w, 2560u);
    EXPECT_EQ(decoded->h, 1600u);
}

}  // namespace
}  // namespace kelvorin::core
