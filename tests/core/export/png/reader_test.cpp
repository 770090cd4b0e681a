#include "core/export/png/reader.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/export/descriptions.hpp"
#include "core/export/pictures.hpp"
#include "core/export/png/recognise.hpp"
#include "core/export/png/writer.hpp"
#include "tests/core/export/fake_picture.hpp"
#include "tests/core/export/fixtures.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace kelvorin::core {
namespace {

using testing::cell_picture;
using testing::fitted_conversion;
using Bytes = std::vector<std::uint8_t>;

const PaletteColors& colodore() { return BUILTIN_PALETTES[0].rgb; }

// A PNG of the picture in the palette's colours, without a note.
Bytes plain_png(const IndexImage& picture, const PaletteColors& palette = colodore()) {
    auto png = write_png_with_note(picture.w, picture.h, palette_rgb_bytes(picture, palette), std::nullopt, std::nullopt);
    EXPECT_TRUE(png);
    return *png;
}

// The pictures of the round trips, each with settings groups the note must bring back.
struct RoundTrip {
    std::string what;
    Conversion conversion;
};

std::vector<RoundTrip> round_trips() {
    Settings koala;
    koala.border = 4;
    koala.cells.reserve = 9;
    koala.lines.border.assign(200, std::nullopt);
    koala.lines.border[10] = 3;
    Settings hires;
    hires.border = 11;
    Settings chunky;
    chunky.clock = Clock::mhz48;
    std::vector<RoundTrip> out;
    out.push_back({"koala", fitted_conversion(Format::koala, cell_picture(160, 200, 4, 3, 6, 1), 6, koala)});
    out.push_back({"hires", fitted_conversion(Format::hires, cell_picture(320, 200, 8, 2, std::nullopt, 2),
                                              std::nullopt, hires)});
    out.push_back({"chunky80", fitted_conversion(Format::chunky80, testing::noise_picture(80, 50, 3), std::nullopt,
                                                 chunky)});
    out.push_back({"hires16pal", fitted_conversion(Format::hires16pal, testing::noise_picture(384, 272, 4),
                                                   std::nullopt)});
    return out;
}

void expect_same_picture(const Result<OpenedFile>& read, const Conversion& c) {
    ASSERT_TRUE(read) << read.error().display();
    EXPECT_EQ(read->format, c.settings.format);
    ASSERT_EQ(read->picture, c.pixels);
    EXPECT_EQ(read->palette, c.palette);
    EXPECT_EQ(read->bg, c.background);
    EXPECT_EQ(read->border, c.settings.format == Format::chunky80 || c.settings.format == Format::hires16pal
                                ? std::nullopt
                                : c.settings.border);
    EXPECT_EQ(read->reserve, c.settings.format == Format::koala ? c.settings.cells.reserve : std::nullopt);
    EXPECT_EQ(read->clock, c.settings.format == Format::chunky80 ? std::optional<Clock>(c.settings.clock)
                                                                 : std::nullopt);
    if (c.settings.format == Format::koala) {
        ASSERT_TRUE(read->lines);
        EXPECT_EQ(read->lines->border, c.settings.lines.border);
    } else {
        EXPECT_FALSE(read->lines);
    }
    EXPECT_FALSE(read->note);
}

TEST(PngRoundTrip, NativeAndDisplay) {
    for (const RoundTrip& t : round_trips()) {
        SCOPED_TRACE(t.what);
        const PictureExport input{t.conversion, t.conversion.pixels, t.conversion.pixels, std::nullopt};
        const auto native = write_native_png(input);
        ASSERT_TRUE(native);
        expect_same_picture(read_png_picture(*native), t.conversion);
        for (const bool ntsc : {false, true}) {
            SCOPED_TRACE(ntsc ? "NTSC" : "PAL");
            ExportOptions options;
            options.ntsc = ntsc;
            const auto display = write_display_png(input, options);
            ASSERT_TRUE(display);
            expect_same_picture(read_png_picture(*display), t.conversion);
        }
    }
}

TEST(PngRoundTrip, ScreenAtEveryScaleAndAspect) {
    for (const RoundTrip& t : round_trips()) {
        SCOPED_TRACE(t.what);
        const PictureExport input{t.conversion, t.conversion.pixels, t.conversion.pixels, std::nullopt};
        // At 1× on NTSC a picture one screen pixel a pixel is drawn on 3 columns for every 4, each
        // mixing two: the description says that PNG doesn't come back exactly.
        const bool narrow = describe_format(t.conversion.settings.format).px.w == 1;
        EXPECT_EQ(screen_png_description(t.conversion.settings).ends_with("Kelvorin can't open that PNG again exactly."),
                  narrow);
        for (const PixelAspect aspect : {PixelAspect::square, PixelAspect::pal, PixelAspect::ntsc})
            for (std::uint64_t scale = 1; scale <= 8; ++scale) {
                SCOPED_TRACE(std::string(aspect.name()) + " at " + std::to_string(scale));
                ExportOptions options;
                options.scale = scale;
                options.aspect = aspect;
                const auto screen = write_screen_png(input, options);
                ASSERT_TRUE(screen);
                if (narrow && aspect == PixelAspect::ntsc && scale == 1) {
                    const auto read = read_png_picture(*screen);
                    ASSERT_TRUE(read) << read.error().display();
                    EXPECT_NE(read->picture, t.conversion.pixels);
                } else {
                    expect_same_picture(read_png_picture(*screen), t.conversion);
                }
            }
    }
}

// Every format at its own canvas, any colours: its display (PAL and NTSC) and a screen at scale 2
// give back its pixels, whatever its pixel shape and its place on the screen.
TEST(PngRoundTrip, EveryFormatFromItsDisplayAndScreen) {
    for (std::size_t i = 0; i < Format::names.size(); ++i) {
        const Format format = *Format::from_index(i);
        SCOPED_TRACE(std::string(format.name()));
        const FormatInfo& info = describe_format(format);
        const Conversion c = fitted_conversion(format, testing::noise_picture(info.w, info.h, 30 + i), 0);
        const PictureExport input{c, c.pixels, c.pixels, std::nullopt};
        for (const bool ntsc : {false, true}) {
            ExportOptions options;
            options.ntsc = ntsc;
            options.scale = 2;
            options.aspect = ntsc ? PixelAspect::ntsc : PixelAspect::pal;
            for (const auto& png : {write_display_png(input, options), write_screen_png(input, options)}) {
                ASSERT_TRUE(png);
                const auto read = read_png_picture(*png);
                ASSERT_TRUE(read) << read.error().display();
                EXPECT_EQ(read->format, format);
                EXPECT_EQ(read->picture, c.pixels);
            }
        }
    }
}

TEST(PngRoundTrip, ACharsetLogoKeepsItsMode) {
    Settings logo;
    logo.ecm.mode = EcmMode::charset;
    const IndexImage pixels = cell_picture(128, 64, 8, 2, 0, 5);
    const Conversion c = fitted_conversion(Format::ecm, pixels, 0, logo,
                                           std::make_shared<testing::FakePicture>(pixels, Bytes{}, 0));
    const auto png = write_native_png({c, c.pixels, c.pixels, std::nullopt});
    ASSERT_TRUE(png);
    const auto read = read_png_picture(*png);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->picture, pixels);
    ASSERT_TRUE(read->ecm);
    EXPECT_EQ(read->ecm->mode, EcmMode::charset);
}

// A PNG with a note of a w x h picture in colodore, no `at`, over the given RGB pixels.
Bytes noted_png(std::size_t png_w, std::size_t png_h, const Bytes& rgb, std::uint64_t w, std::uint64_t h,
                std::optional<std::array<std::uint64_t, 2>> at = std::nullopt) {
    Meta note;
    note.format = Format::hires16;
    note.w = w;
    note.h = h;
    note.view = std::string(VIEW_SCREEN);
    note.palette = colodore();
    note.at = at;
    auto png = write_png_with_note(png_w, png_h, rgb, note, std::nullopt);
    EXPECT_TRUE(png);
    return *png;
}

Bytes rgb_of(std::initializer_list<std::uint8_t> greys) {
    Bytes out;
    for (const std::uint8_t g : greys) out.insert(out.end(), {g, g, g});
    return out;
}

TEST(PngWithNote, WhichSourceColumnsAndLinesAreRead) {
    // r = 4 across, 2 down: the first of four columns and the second of two lines.
    const Bytes four = rgb_of({50, 50, 50, 50, 50, 50, 50, 50,  //
                               255, 50, 50, 50, 0, 50, 50, 50});
    const auto r4 = read_png_picture(noted_png(8, 2, four, 2, 1));
    ASSERT_TRUE(r4) << r4.error().display();
    EXPECT_EQ(r4->picture.data, (std::vector<std::uint8_t>{1, 0}));

    // r = 1.5: column 1 reads source column 2 (overlap 1, nothing mixed in), not the mixed column 1.
    const auto r15 = read_png_picture(noted_png(3, 1, rgb_of({255, 120, 0}), 2, 1));
    ASSERT_TRUE(r15);
    EXPECT_EQ(r15->picture.data, (std::vector<std::uint8_t>{1, 0}));

    // r = 1.25: column 1 reads source column 1 (overlap 0.75), removing the 0.25 of column 0's white:
    // (64 - 63.75) / 0.75 is black, where 64 / 0.75 alone would be dark grey.
    const auto r125 = read_png_picture(noted_png(5, 1, rgb_of({255, 64, 0, 0, 0}), 4, 1));
    ASSERT_TRUE(r125);
    EXPECT_EQ(r125->picture.data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
}

TEST(PngWithNote, ANoteThatDoesNotFitThePng) {
    const std::string sentence = "The PNG's Kelvorin note doesn't match its size.";
    const Bytes rgb(10 * 10 * 3, 0);
    const struct {
        std::string what;
        Bytes png;
    } cases[] = {
        {"h above the PNG's height", noted_png(10, 10, rgb, 10, 11)},
        {"w of 0", noted_png(10, 10, rgb, 0, 10)},
        {"h of 0", noted_png(10, 10, rgb, 10, 0)},
        {"w above 384", noted_png(10, 10, rgb, 385, 10)},
        {"h above 272 on a taller PNG", [] {
             const Bytes tall(1 * 300 * 3, 0);
             return noted_png(1, 300, tall, 1, 273);
         }()},
        {"a region past the right edge", noted_png(10, 10, rgb, 5, 5, std::array<std::uint64_t, 2>{6, 0})},
        {"a region past the bottom", noted_png(10, 10, rgb, 5, 5, std::array<std::uint64_t, 2>{0, 6})},
        {"a position far outside", noted_png(10, 10, rgb, 5, 5, std::array<std::uint64_t, 2>{~0ull, ~0ull})},
    };
    for (const auto& c : cases) {
        const auto read = read_png_picture(c.png);
        ASSERT_FALSE(read) << c.what;
        EXPECT_EQ(read.error().display(), sentence) << c.what;
    }
    // A wide note over a narrow PNG without `at` spreads the pixels; up to 384 it is read.
    const auto wide = read_png_picture(noted_png(10, 10, rgb, 384, 10));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->picture.w, 384u);
    // The region exactly at the edge fits.
    EXPECT_TRUE(read_png_picture(noted_png(10, 10, rgb, 5, 5, std::array<std::uint64_t, 2>{5, 5})));
}

TEST(PngWithoutNote, RecognisedByItsSizeAndCells) {
    const IndexImage koala = cell_picture(160, 200, 4, 3, 6, 7);
    // Pixels in pairs across would be read as 160 wide: these aren't, and a cell has three colours.
    IndexImage hires16 = cell_picture(320, 200, 8, 2, std::nullopt, 8);
    hires16.at(0, 0) = 1, hires16.at(1, 0) = 2, hires16.at(2, 0) = 3;
    const struct {
        std::string what;
        IndexImage png;
        Format format;
        IndexImage want;
        OptionalColor bg;
        std::optional<std::string> note;
    } cases[] = {
        {"koala, every pixel 4 x 2", koala.enlarge(4, 2), Format::koala, koala, 6, std::nullopt},
        {"koala, every pixel 2 x 1", koala.enlarge(2, 1), Format::koala, koala, 6, std::nullopt},
        {"hires", cell_picture(320, 200, 8, 2, std::nullopt, 9), Format::hires,
         cell_picture(320, 200, 8, 2, std::nullopt, 9), std::nullopt, std::nullopt},
        {"three colours in a hires cell", hires16, Format::hires16, hires16, std::nullopt,
         "Its cells have more colors than hires gives: opened as hires-16."},
        {"100 x 100", IndexImage(100, 100, 3), Format::hires16, IndexImage(100, 100, 3), std::nullopt,
         "A 100 × 100 picture: opened as hires-16."},
        {"chunky 80 x 50", testing::noise_picture(80, 50, 1), Format::chunky80, testing::noise_picture(80, 50, 1),
         std::nullopt, std::nullopt},
        {"chunky 80 x 50 drawn 160 x 200", testing::noise_picture(80, 50, 1).enlarge(2, 4), Format::chunky80,
         testing::noise_picture(80, 50, 1), std::nullopt, std::nullopt},
        {"chunky 160 x 200", testing::noise_picture(160, 200, 2), Format::chunky160, testing::noise_picture(160, 200, 2),
         std::nullopt, "Its cells have more colors than Koala gives: opened as chunky 160 × 200."},
        {"384 x 240", testing::noise_picture(384, 240, 3), Format::hires16full, testing::noise_picture(384, 240, 3),
         std::nullopt, std::nullopt},
        // 1920 x 1200 is also 320 x 200 six times: that factor is tried first and doesn't fit.
        {"384 x 240 five times", testing::noise_picture(384, 240, 3).enlarge(5, 5), Format::hires16full,
         testing::noise_picture(384, 240, 3), std::nullopt, std::nullopt},
        {"384 x 272", testing::noise_picture(384, 272, 4), Format::hires16pal, testing::noise_picture(384, 272, 4),
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = read_png_picture(plain_png(c.png));
        ASSERT_TRUE(read) << read.error().display();
        EXPECT_EQ(read->format, c.format);
        EXPECT_EQ(read->picture, c.want);
        EXPECT_EQ(read->bg, c.bg);
        EXPECT_EQ(read->note, c.note);
        EXPECT_EQ(read->palette, colodore());
        EXPECT_FALSE(read->border || read->lines || read->ks || read->clock || read->ecm);
    }
}

TEST(PngWithoutNote, SizesNoFormatHas) {
    for (const auto& [w, h] : {std::pair<std::size_t, std::size_t>{1024, 768}, {385, 200}, {384, 201}, {320, 201}}) {
        const auto read = read_png_picture(plain_png(IndexImage(w, h, 1)));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().display(),
                  fmt::format("A {} × {} picture isn't a C64 format's size: open it as a source picture to convert "
                              "it instead.",
                              w, h));
    }
    // An enlargement's size whose blocks aren't uniform is named as it is.
    IndexImage spotted(640, 400, 1);
    spotted.at(1, 0) = 2;
    spotted.at(0, 0) = 3;
    const auto read = read_png_picture(plain_png(spotted));
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().display().find("A 640 × 400 picture"), std::string::npos);
}

TEST(PngWithoutNote, ThePaletteThatFitsBest) {
    // Black alone is in several palettes exactly: the first, colodore, keeps it.
    const auto black = read_png_picture(plain_png(IndexImage(100, 100, 0)));
    ASSERT_TRUE(black);
    EXPECT_EQ(black->palette, colodore());
    // A picture in every colour of another palette picks that palette.
    const PaletteColors& pepto = BUILTIN_PALETTES[1].rgb;
    ASSERT_NE(pepto, colodore());
    IndexImage all(16, 1);
    for (std::uint8_t i = 0; i < 16; ++i) all.at(i, 0) = i;
    const auto read = read_png_picture(plain_png(all, pepto));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->palette, pepto);
    EXPECT_EQ(read->picture, all);
}

TEST(PngWithoutNote, TheNearestPaletteEntry) {
    EXPECT_EQ(nearest_palette_index(colodore(), {0, 0, 0}).index, 0);
    EXPECT_EQ(nearest_palette_index(colodore(), {0, 0, 0}).distance, 0u);
    EXPECT_EQ(nearest_palette_index(colodore(), {250, 250, 250}).index, 1);
    EXPECT_EQ(nearest_palette_index(colodore(), {250, 250, 250}).distance, 75u);
    // On a tie the lower index.
    PaletteColors two{};
    two[3] = {10, 0, 0};
    two[5] = {10, 0, 0};
    for (auto& c : two)
        if (c == std::array<std::uint8_t, 3>{0, 0, 0}) c = {200, 200, 200};
    EXPECT_EQ(nearest_palette_index(two, {10, 0, 0}).index, 3);
}

TEST(PngWithoutNote, KoalaBackground) {
    // Colour 2 is the most frequent but leaves four colours in the first cell; the second most
    // frequent, 12, leaves three (as 7 would, were the colours tried in their own order).
    IndexImage picture(8, 8, 2);
    for (std::size_t y = 0; y < 8; ++y) {
        picture.at(0, y) = 12, picture.at(1, y) = 7, picture.at(2, y) = 8, picture.at(3, y) = 9;
        picture.at(4, y) = 12;
    }
    EXPECT_EQ(koala_background(picture), 12);
    // Most frequent first.
    EXPECT_EQ(koala_background(IndexImage(8, 8, 4)), 4);
    // Equal counts: the lower colour first; colours that don't occur come last and are tried too.
    IndexImage even(4, 8);
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < 4; ++x) even.at(x, y) = static_cast<std::uint8_t>(9 + x);
    EXPECT_EQ(koala_background(even), 9);
    IndexImage crowded(4, 8);
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < 4; ++x) crowded.at(x, y) = static_cast<std::uint8_t>(x + 4 * (y % 2));
    EXPECT_FALSE(koala_background(crowded));
}

// Exported and hand-made PNGs cut at every chunk boundary, a byte either side, and with bytes
// changed: a picture or a message, never a crash.
TEST(HostilePng, CutAndDamagedPngs) {
    const Conversion koala = fitted_conversion(Format::koala, cell_picture(160, 200, 4, 3, 0, 9), 0);
    const PictureExport input{koala, koala.pixels, koala.pixels, std::nullopt};
    std::vector<Bytes> pngs{*write_native_png(input), *write_display_png(input, {}),
                            plain_png(IndexImage(100, 100, 3)),
                            noted_png(10, 10, Bytes(300, 0), 5, 5, std::array<std::uint64_t, 2>{5, 5})};
    for (const Bytes& png : pngs) {
        std::vector<std::size_t> cuts{0, 7, 8, 20, 33};
        for (std::size_t at = 8; at + 8 <= png.size();) {
            const std::size_t length = testing::big_endian(png, at);
            cuts.insert(cuts.end(), {at - 1, at, at + 1, at + 8, at + 8 + length, at + 12 + length - 1});
            at += 12 + length;
        }
        for (const std::size_t cut : cuts) {
            if (cut > png.size()) continue;
            const auto read = read_png_picture(std::span(png).first(cut));
            if (!read) {
                EXPECT_FALSE(read.error().display().empty());
            }
        }
        std::uint32_t state = 77;
        for (int round = 0; round < 40; ++round) {
            Bytes damaged = png;
            for (int k = 0; k < 4; ++k) {
                state = state * 1664525u + 1013904223u;
                damaged[8 + (state >> 8) % (damaged.size() - 8)] ^= static_cast<std::uint8_t>(state | 1);
            }
            (void)read_png_picture(damaged);
        }
    }
}

}  // namespace
}  // namespace kelvorin::core
