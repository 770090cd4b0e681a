/*
 * Checks the C64 programs made from pictures, mostly by building the expected program straight
 * from a viewer builder and comparing it byte for byte with what export_program returns. Formats
 * that leave the work to their picture object are tried with a FakePicture, which records the
 * border and pixels it was asked for. Two tests go further and run the program on the Machine
 * model. Others cover the errors for wrong sizes and the one program a conversion keeps. Programs
 * to compare go through prg_of, which throws on a failed build, so two failures cannot pass as
 * equal.
 */
#include "core/export/program.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/export/bitmap.hpp"
#include "core/export/mod.hpp"
#include "core/mixed/mixed.hpp"
#include "core/parallel.hpp"
#include "core/prg/bitmap/lines.hpp"
#include "core/prg/bitmap/plain.hpp"
#include "core/prg/raced.hpp"
#include "tests/core/export/converted.hpp"
#include "tests/core/export/fake_picture.hpp"
#include "tests/core/prg/element_viewers/built.hpp"
#include "tests/core/prg/fullraced/run.hpp"
#include "tests/core/prg/test_programs.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::conversion_of;
using testing::FakePicture;

// The same seed gives the same picture on every platform, since mt19937 is fixed by the C++
// standard and the remainder is taken directly.
IndexImage noise(std::size_t w, std::size_t h, unsigned seed, unsigned colors = 16) {
    std::mt19937 rng(seed);
    IndexImage out(w, h);
    for (auto& p : out.data) p = static_cast<std::uint8_t>(rng() % colors);
    return out;
}

Bytes prg_of(const Result<Program>& program) {
    if (!program) throw std::runtime_error(program.error().display());
    return program->prg;
}

std::string failure_of(const Result<Program>& program) { return program ? "built" : program.error().display(); }

// The encoded data is 8000 bytes of bitmap followed by 1000 of screen colours: 40 × 25 cells with
// one byte for each of their 8 rows, then one byte a cell.
Bytes hires_viewer(const Bytes& data, std::uint8_t border) {
    return prg_of(build_bitmap_viewer(std::span(data).first(8000), std::span(data).subspan(8000, 1000), std::nullopt, 0,
                                      border));
}
Bytes koala_viewer(const MulticolorBitmap& m, std::uint8_t border) {
    const std::span<const std::uint8_t> d(m.data);
    return prg_of(build_bitmap_viewer(d.first(8000), d.subspan(8000, 1000), d.subspan(9000, 1000), m.background, border));
}

TEST(ProgramExport, HiresAndKoalaGetThePlainViewerAndTheirBorder) {
    const Conversion hires = testing::converted_photo(Format::hires);
    const Bytes hires_data = encode_hires_bitmap(hires.pixels, hires.palette).data;
    EXPECT_EQ(prg_of(export_program(hires, hires.pixels)), hires_viewer(hires_data, 0));
    Conversion bordered = hires;
    // Colours keep their low four bits: 21 is 16 + 5, so the viewer gets border 5.
    bordered.settings.border = 21;
    EXPECT_EQ(prg_of(export_program(bordered, hires.pixels)), hires_viewer(hires_data, 5));

    const Conversion koala = testing::converted_photo(Format::koala);
    const MulticolorBitmap m = encode_koala_data(koala, koala.pixels);
    // Without a border setting Koala takes its background as border. Were that background 0, the
    // check could not tell this rule from the plain default of 0 that Hires gets.
    ASSERT_NE(m.background, 0);
    EXPECT_EQ(prg_of(export_program(koala, koala.pixels)), koala_viewer(m, m.background));

    // The picture object answers the same through the format's row; a border given stands in
    // for the settings'.
    EXPECT_EQ(prg_of(hires.picture->program(hires.pixels, std::nullopt)), hires_viewer(hires_data, 0));
    EXPECT_EQ(prg_of(koala.picture->program(koala.pixels, 2)), koala_viewer(m, 2));
}

TEST(ProgramExport, LineColoursGetThePerLineViewer) {
    const Conversion plain = testing::converted_photo(Format::koala);
    Conversion lined = plain;
    lined.settings.lines.bg.assign(200, std::nullopt);
    lined.settings.lines.bg[100] = 3;
    const MulticolorBitmap m = encode_koala_data(lined, lined.pixels);
    const ResolvedLines lines = LineColors::resolve(lined.settings, m.background, m.background);
    ASSERT_TRUE(lines.bg);
    const std::span<const std::uint8_t> d(m.data);
    const Bytes want = prg_of(build_line_colors_viewer(d.first(8000), d.subspan(8000, 1000), d.subspan(9000, 1000),
                                                       m.background, m.background, lines, LINE_KERNEL_CHIPS));
    EXPECT_EQ(prg_of(export_program(lined, lined.pixels)), want);

    Conversion hires = testing::converted_photo(Format::hires);
    hires.settings.lines.border.assign(200, std::nullopt);
    hires.settings.lines.border[0] = 7;
    const Bytes data = encode_hires_bitmap(hires.pixels, hires.palette).data;
    const Bytes want_hires =
        prg_of(build_line_colors_viewer(std::span(data).first(8000), std::span(data).subspan(8000), std::nullopt, 0, 0,
                                        LineColors::resolve(hires.settings, 0, 0), LINE_KERNEL_CHIPS));
    EXPECT_EQ(prg_of(export_program(hires, hires.pixels)), want_hires);
}

TEST(ProgramExport, TheOtherFormatsGetTheirPicturesProgramAndBorder) {
    struct Case {
        Format format;
        OptionalColor border_setting;
        OptionalColor background;
        OptionalColor want;  // the border the picture object is given
    };
    // The order of choice is the border setting, then for a Koala kind the background, then 0. So
    // koalaspr with background 11 gives 11, fli with background 6 gives 0, and a setting of 0x13
    // comes out as 3.
    const Case cases[] = {
        {Format::koalaspr, std::nullopt, 11, 11},  // a Koala kind: its background
        {Format::koalafull_ntsc, std::nullopt, std::nullopt, 0},
        {Format::hiresspr, std::nullopt, 11, 0},
        {Format::koalaspr, 0x13, 11, 3},
        {Format::fli, std::nullopt, 6, 0},
        {Format::afli, 9, std::nullopt, 9},
        {Format::koalascpu, std::nullopt, 4, 0},
        {Format::koalascpu, 2, 4, 2},
        {Format::ecm, 5, 1, std::nullopt},  // the element formats set no border
        {Format::hireschars, 5, 1, std::nullopt},
        {Format::mcchars, 5, 1, std::nullopt},
        {Format::ecmchars, 5, 1, std::nullopt},
        {Format::sprites, 5, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format.name()));
        const IndexImage pixels = noise(describe_format(c.format).w, describe_format(c.format).h, 9);
        const auto fake = std::make_shared<FakePicture>(pixels, Bytes{});
        Conversion conversion = conversion_of(c.format, pixels, fake, c.background);
        conversion.settings.border = c.border_setting;
        // Seed 10 against 9: the painted picture differs from the conversion's, so the check on
        // asked->pixels proves that the edited one is passed on.
        const IndexImage painted = noise(pixels.w, pixels.h, 10);
        ASSERT_TRUE(export_program(conversion, painted));
        // Wrapping want keeps two cases apart: a border argument with no colour in it, which the
        // element formats must send, and no border argument at all.
        EXPECT_EQ(fake->asked->border, std::optional<OptionalColor>(c.want));
        EXPECT_EQ(fake->asked->pixels, painted);
    }
    // Every format from hiresspr on but the five element formats gets a border colour.
    for (std::size_t i = 0; i < Format::count(); ++i) {
        const Format g = *Format::from_index(i);
        if (exports_from_pixels(g)) continue;
        const IndexImage pixels(describe_format(g).w, describe_format(g).h, 0);
        const auto fake = std::make_shared<FakePicture>(pixels, Bytes{});
        ASSERT_TRUE(export_program(conversion_of(g, pixels, fake), pixels)) << g.name();
        // Relies on the element formats standing side by side in the Format order, from ecm to
        // sprites; a format put between them would count as one.
        const bool element = g.index() >= Format(Format::ecm).index() && g.index() <= Format(Format::sprites).index();
        EXPECT_EQ(fake->asked->border->has_value(), !element) << g.name();
    }
    const IndexImage pixels(320, 200, 0);
    EXPECT_EQ(failure_of(export_program(conversion_of(Format::hiresfli, pixels), pixels)), "this format has no program");
}

TEST(ProgramExport, APaintedPictureOfAnotherSizeFailsBeforeAnyEncoding) {
    for (const Format f : {Format::hires, Format::koala, Format::hires16, Format::hires16full, Format::hires16pal,
                           Format::mixed, Format::chunky160, Format::chunky80, Format::hires240}) {
        SCOPED_TRACE(std::string(f.name()));
        const FormatInfo& info = describe_format(f);
        const Conversion c = conversion_of(f, IndexImage(info.w, info.h, 0));
        // One row short and as wide as before, so the height must be compared as well as the
        // width.
        const IndexImage painted(info.w, info.h - 1, 0);
        EXPECT_EQ(failure_of(export_program(c, painted)),
                  fmt::format("the painted picture is {} × {}, the conversion {} × {}", info.w, info.h - 1, info.w,
                              info.h));
    }
}

TEST(ProgramExport, TheMixedBand) {
    struct Case {
        std::size_t h, y0, y1;
        Chunky chunky;
        MixedBandRows want;
    };
    // Rows are cut to the picture height and rounded down to the block height: with 4 × 4 blocks
    // 67 becomes 64 and 131 becomes 128, while 2 × 1 blocks leave 63 and 131 alone. In a picture
    // 100 high, 51 to 150 gives 48 to 100.
    const Case cases[] = {
        {200, 63, 130, Chunky::c2x2, {62, 130}},
        {200, 63, 10, Chunky::c2x2, {62, 62}},  // y1 below y0: the end from y0, rounded
        {200, 64, 128, Chunky::c4x4, {64, 128}},
        {200, 67, 131, Chunky::c4x4, {64, 128}},
        {200, 63, 131, Chunky::c2x1, {63, 131}},
        {100, 150, 180, Chunky::c2x2, {100, 100}},  // a band below the picture stays unrounded
        {100, 51, 150, Chunky::c4x4, {48, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mixed_band_rows(c.h, Mixed{c.y0, c.y1, c.chunky}), c.want) << c.h << " " << c.y0 << " " << c.y1;

    // The program races the picture with its blocks made uniform; at 48 MHz the band takes
    // Hires 240's pixel shape.
    const IndexImage pixels = noise(320, 200, 11);
    for (const Clock clock : {Clock::mhz64, Clock::mhz48}) {
        SCOPED_TRACE(clock == Clock::mhz48 ? "48 MHz" : "64 MHz");
        Conversion c = conversion_of(Format::mixed, pixels);
        c.settings.mixed = Mixed{63, 130, Chunky::c2x2};
        c.settings.clock = clock;
        // The expected picture is made by hand from the rounded band, 62 to 130, although the
        // settings say 63.
        IndexImage want = pixels;
        fill_mixed_blocks(want, Mixed{62, 130, Chunky::c2x2});
        // Within the band, columns 3, 7, 11 and so on to 319 repeat the pixel to their left, so
        // each group of four dots holds at most three colours. Rows outside the band stay as they
        // are.
        if (clock == Clock::mhz48)
            for (std::size_t y = 62; y < 130; ++y)
                for (std::size_t x = 3; x < 320; x += 4) want.at(x, y) = want.at(x - 1, y);
        const BandedPicture banded{want, 62, 130, Chunky::c2x2};
        const Bytes expected = clock == Clock::mhz48 ? prg_of(build_raced48_viewer(banded, 484, 484))
                                                     : prg_of(build_raced_viewer(banded, 744, 744));
        EXPECT_EQ(prg_of(export_program(c, pixels)), expected);
    }
}

TEST(ProgramExport, TheRacedFormatsAndTheirD1) {
    // hires16 races at 64 MHz whatever the clock, 320 or 384 wide.
    for (const std::size_t w : {320u, 384u, 200u}) {
        const IndexImage pixels = noise(w, 120, 12);
        Conversion c = conversion_of(Format::hires16, pixels);
        c.settings.clock = Clock::mhz48;
        const BandedPicture banded = pixels.center_in_screen();
        // The width after centring decides, not w, so the 200 wide picture is judged by the screen
        // it was placed on.
        const std::uint64_t d1 = banded.image.w == 384 ? 436 : 744;
        EXPECT_EQ(prg_of(export_program(c, pixels)), prg_of(build_raced_viewer(banded, d1, d1))) << w;
    }
    // chunky80 at 48 MHz reaches the 48 MHz builder four times enlarged.
    const IndexImage blocks = noise(80, 50, 13);
    Conversion c80 = conversion_of(Format::chunky80, blocks);
    c80.settings.clock = Clock::mhz48;
    // Enlarging 4 × 4 turns 80 × 50 into 320 × 200, and c4x4 names the block shape that results.
    // Chunky160 below reaches the same size from 160 × 200 with 2 × 1.
    EXPECT_EQ(prg_of(export_program(c80, blocks)),
              prg_of(build_raced48_viewer(BandedPicture{blocks.enlarge(4, 4), 0, 0, Chunky::c4x4}, 484, 484)));
    const IndexImage columns = noise(160, 200, 14);
    EXPECT_EQ(prg_of(export_program(conversion_of(Format::chunky160, columns), columns)),
              prg_of(build_raced_viewer(BandedPicture{columns.enlarge(2, 1), 0, 0, Chunky::c2x1}, 744, 744)));
    // Hires 240 is a 48 MHz picture whatever the clock.
    const IndexImage h240 = noise(320, 200, 15);
    EXPECT_EQ(prg_of(export_program(conversion_of(Format::hires240, h240), h240)),
              prg_of(build_raced48_viewer(h240.center_in_screen_hires240(), 484, 484)));
}

TEST(ProgramExport, TheFullScreens) {
    // 240 rows suit hires16full but not hires16pal, so the size asked for has to come from the
    // format and not from the picture.
    const IndexImage short_picture(384, 240, 0);
    const Conversion pal = conversion_of(Format::hires16pal, short_picture);
    EXPECT_EQ(failure_of(export_program(pal, short_picture)), "a full-screen picture is 384 x 272, not 384 x 240");
    EXPECT_EQ(failure_of(build_fullraced_viewer(IndexImage(320, 240, 0), HIRES16FULL_LAYOUT)),
              "a full-screen picture is 384 x 240, not 320 x 240");
    // A picture too busy to pack gets the packer's failure.
    const IndexImage busy = noise(384, 272, 16);
    const std::string too_busy = failure_of(build_fullraced_viewer(busy, HIRES16PAL_LAYOUT));
    EXPECT_TRUE(too_busy.starts_with("the picture packs to ") &&
                too_busy.ends_with(" more than its C64 program has room for"))
        << too_busy;
}

// A converted picture that packs gets the full-screen viewer, through the export and through its
// picture object alike, and the program unpacks the painted pixels on the timing model.
TEST(ProgramExport, AConvertedFullScreenPictureRunsOnTheModel) {
    for (const Format f : {Format::hires16full, Format::hires16pal}) {
        SCOPED_TRACE(std::string(f.name()));
        const Conversion c = testing::converted_photo(f);
        IndexImage painted = c.pixels;
        // Adding 1 modulo 16 gives another valid colour, 15 going to 0. The edit makes painted
        // differ from c.pixels, so a program built from the unedited picture would fail the
        // comparison after unpacking.
        painted.at(0, 0) = static_cast<std::uint8_t>((painted.at(0, 0) + 1) % 16);  // a hand edit
        const Result<Program> exported = export_program(c, painted);
        ASSERT_TRUE(exported) << exported.error().display();
        EXPECT_EQ(prg_of(c.picture->program(painted, std::nullopt)), exported->prg);
        const FullScreenLayout frame = *full_screen_layout(f);
        const Result<FittedPacking> packed = pack_fullraced_picture(painted, frame);
        ASSERT_TRUE(packed);
        EXPECT_EQ(exported->prg, prg_of(build_fullraced_program(packed->packed, frame)));
        // Equal bytes show that the builders agree, not that the code works, so the program is run
        // and its unpacked picture read back from the machine.
        Machine m = testing::run_until_unpacked(*exported, Standard::pal);
        EXPECT_EQ(testing::columns_picture(m, frame.lines), painted);
        // On to the first picture line's pass, racing.
        const std::uint16_t line_loop = testing::fullraced_label(*exported, "fr_p.l1");
        // The step limit ends a program that never gets to the label; the check after the loop
        // then fails, where an open loop would hang.
        for (std::size_t n = 0; n < 10'000'000 && m.pc != line_loop; ++n) ASSERT_TRUE(m.step());
        EXPECT_EQ(m.pc, line_loop);
        EXPECT_EQ(m.ram[0xFE], 0);
    }
}

// The full-screen programs once took half a second to pack and build at every export: the program
// is kept with the conversion for its pixels, and built afresh for other pixels.
TEST(ProgramExport, TheProgramIsKeptWithTheConversionForItsPixels) {
    const Conversion c = testing::converted_photo(Format::hires16full);
    EXPECT_EQ(c.programs->find(c, c.pixels), nullptr);
    const Result<Program> first = export_program(c, c.pixels);
    ASSERT_TRUE(first) << first.error().display();
    const auto kept = c.programs->find(c, c.pixels);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->prg, first->prg);
    EXPECT_EQ(prg_of(export_program(c, c.pixels)), first->prg);
    // Compares the pointers, not the bytes: a rebuilt program would have equal bytes but be
    // another object.
    EXPECT_EQ(c.programs->find(c, c.pixels), kept) << "the second export built nothing";
    IndexImage painted = c.pixels;
    painted.at(5, 5) = static_cast<std::uint8_t>((painted.at(5, 5) + 1) % 16);
    EXPECT_EQ(c.programs->find(c, painted), nullptr);
    const Result<Program> edited = export_program(c, painted);
    ASSERT_TRUE(edited);
    EXPECT_NE(edited->prg, first->prg);
    EXPECT_EQ(prg_of(build_picture_program(c, painted)), edited->prg);
    EXPECT_NE(c.programs->find(c, painted), nullptr);
    EXPECT_EQ(c.programs->find(c, c.pixels), nullptr) << "one program is kept, the last";
    // A copy of other settings shares the memo, and builds its own.
    Conversion bordered = c;
    // The program now kept is the one for painted, so the pixels match and the miss can come from
    // the settings alone; if they were not compared, this copy would get a program with the wrong
    // border.
    bordered.settings.border = 3;
    EXPECT_EQ(bordered.programs->find(bordered, painted), nullptr);
}

TEST(ProgramExport, ConvertedPhotosRunToMainWithTheSameBytesOnAnyThreadCount) {
    for (const Format f : {Format::hires, Format::koala}) {
        SCOPED_TRACE(std::string(f.name()));
        Bytes one, many;
        {
            // The cap lives until the closing brace, so the second conversion runs without it. The
            // whole path is made twice, conversion and export, since Floyd dithering passes errors
            // from pixel to pixel and depends on the order of work.
            ThreadCap cap(1);
            const Conversion c = testing::converted_photo(f, [](Settings& s) { s.dither.method = DitherMethod::floyd; });
            one = prg_of(export_program(c, c.pixels));
        }
        const Conversion c = testing::converted_photo(f, [](Settings& s) { s.dither.method = DitherMethod::floyd; });
        const auto program = export_program(c, c.pixels);
        many = prg_of(program);
        EXPECT_EQ(one, many);
        for (const Standard standard : {Standard::pal, Standard::ntsc}) {
            Machine m(standard, false);
            m.load_prg(program->prg);
            // main is looked up in the program's own labels, so the test follows when the code
            // before it grows or moves.
            testing::run_to(m, testing::code_of(*program).assembler.labels().at("main"));
            EXPECT_TRUE(m.in_idle_loop());
        }
    }
}

}  // namespace
}  // namespace kelvorin::core
