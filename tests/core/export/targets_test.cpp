/*
 * Checks which exports list_export_targets offers for a picture, and the texts that describe them.
 * The conversions get a fake picture object with chosen data, one that fails, or none, since a
 * list can depend on that answer as well as on the format, the backgrounds and, for the full
 * screens, on whether the picture fits. ids and names flatten a list into one string, so a single
 * comparison covers both content and order. The description tests compare texts whose sizes follow
 * from the settings.
 */
#include "core/export/targets.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/export/descriptions.hpp"
#include "core/export/files.hpp"
#include "core/export/mod.hpp"
#include "core/prg/fullraced/fit_report.hpp"
#include "tests/core/export/fake_picture.hpp"
#include "tests/core/export/fixtures.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::conversion_of;
using testing::FakePicture;

// Joins the ids with spaces in list order. Some tests cut this string by length, as in "prg bml
// bin ", so the separator is part of what they expect.
std::string ids(const std::vector<ExportTarget>& targets) {
    std::string out;
    for (const ExportTarget& t : targets) out += (out.empty() ? "" : " ") + std::string(t.id);
    return out;
}

// One name, "PNG, 1:1", has a comma of its own, so the joined string can't be split back into
// names; it is for comparing as text.
std::string names(const std::vector<ExportTarget>& targets) {
    std::string out;
    for (const ExportTarget& t : targets) out += (out.empty() ? "" : ", ") + t.name;
    return out;
}

// A conversion of `format` at its canvas whose picture object answers `data` (none: no object).
Conversion fake_conversion(Format format, std::optional<Result<Bytes>> data, OptionalColor background = std::nullopt) {
    const FormatInfo& info = describe_format(format);
    IndexImage pixels(info.w, info.h);
    SharedPicture picture;
    // `data` says whether there is to be an object at all. An error inside it still makes one,
    // which then fails when asked for its data. The pixels are handed over here, before the return
    // moves them into the conversion.
    if (data) picture = std::make_shared<FakePicture>(pixels, *data, background);
    return conversion_of(format, std::move(pixels), std::move(picture), background);
}

// Makes `plain` bytes of bitmap data, then two sprite colors and the sprite count, with no records
// or blocks behind them. sprite_less(10'001, 0) is 10,004 bytes with the count at offset 10,003. A
// count above 0 gives data that claims sprites.
Bytes sprite_less(std::size_t plain, std::uint8_t count) {
    Bytes data(plain + 3, 7);
    data.back() = count;
    return data;
}

// The picture exports, in list order. The tests below expect them also where the raw data fails or
// the program doesn't fit.
const std::string PICTURES = "png png-screen png-display gif-display";

TEST(ExportTargets, EveryFormatsListWithAndWithoutItsPictureObject) {
    struct Case {
        Format format;
        std::string with_picture;
        std::string without;  // empty: the same as with it
    };
    const std::string plain = "prg bin asm " + PICTURES + " viewer-asm";
    std::vector<Case> cases{
        {Format::hires, "prg art doodle hed iph bin asm " + PICTURES + " viewer-asm", ""},
        {Format::koala, "prg koala ocp ipt bin asm " + PICTURES + " viewer-asm", ""},
        {Format::afli, "prg afl bin asm " + PICTURES + " viewer-asm", PICTURES},
        {Format::fli, "prg fli bml bin asm " + PICTURES + " viewer-asm", PICTURES},
        {Format::ecm, "prg charpad bin charset screen-map asm " + PICTURES + " viewer-asm", PICTURES},
        {Format::sprites, "prg spritepad bin sprite-blocks asm " + PICTURES + " viewer-asm", PICTURES},
    };
    // Relies on the enum keeping these formats in one unbroken run. From hiresspr to
    // koalafull_ntsc are 10 values, and 6 + 10 + 3 + 3 + 5 makes the 27 asserted below, so a
    // format put into this range changes the count.
    for (std::uint8_t f = Format::hiresspr; f <= Format::koalafull_ntsc; ++f)
        cases.push_back({Format(static_cast<Format::Value>(f)), plain, PICTURES});
    for (const Format f : {Format::hiresfli, Format::koalafli, Format::koalascpu}) cases.push_back({f, plain, PICTURES});
    for (const Format f : {Format::hireschars, Format::mcchars, Format::ecmchars})
        cases.push_back({f, "prg bin charset screen-map color-map asm " + PICTURES + " viewer-asm", PICTURES});
    // Like hires and koala, these list the same targets without a picture object, which the empty
    // `without` stands for.
    for (const Format f : {Format::hires16, Format::mixed, Format::chunky160, Format::chunky80, Format::hires240})
        cases.push_back({f, plain, ""});
    ASSERT_EQ(cases.size(), 27u);  // every format but the two full screens, which follow their fit

    for (const Case& c : cases) {
        // Background 0 is black, without which the FLI list would lack FLI Designer's file. 64
        // bytes aren't the length of a sprite-less bitmap, so the bitmaps with sprites show no
        // standard files here.
        const Conversion with = fake_conversion(c.format, Bytes(64, 1), 0);
        const auto listed = list_export_targets(with, with.pixels);
        EXPECT_EQ(ids(listed), c.with_picture) << c.format.name();
        const Conversion without = fake_conversion(c.format, std::nullopt, 0);
        EXPECT_EQ(ids(list_export_targets(without, without.pixels)), c.without.empty() ? c.with_picture : c.without)
            << c.format.name();
        // insert's second value is false for an id that is already there. description_of looks
        // targets up by id and would stop at the first of two.
        std::set<std::string_view> seen;
        for (const ExportTarget& t : listed) EXPECT_TRUE(seen.insert(t.id).second) << c.format.name() << " " << t.id;
    }
}

TEST(ExportTargets, TheHiresListReadsInOrder) {
    const Conversion c = fake_conversion(Format::hires, std::nullopt);
    EXPECT_EQ(names(list_export_targets(c, c.pixels)),
              "C64 program, Art Studio, Doodle!, Hi-Eddi, Interpaint hires, Hires data, Assembly source, PNG, 1:1, PNG "
              "as shown on screen, PNG as C64 display, GIF as C64 display, Viewer source");
    const auto list = list_export_targets(c, c.pixels);
    // Kind and extension together don't identify a target: the GIF has the kind png, and the data
    // source and the viewer source both read source:asm.
    std::vector<std::string> kinds;
    for (const ExportTarget& t : list) kinds.push_back(std::string(t.kind.name()) + ":" + std::string(t.ext));
    EXPECT_EQ(kinds, (std::vector<std::string>{"prg:prg", "standardfile:art", "standardfile:dd", "standardfile:hed",
                                               "standardfile:iph", "bin:bin", "source:asm", "png:png", "png:png",
                                               "png:png", "png:gif", "source:asm"}));
}

TEST(ExportTargets, ABitmapWithSpritesOffersStandardFilesOnlyWithoutAPlacedSprite) {
    struct Case {
        Format format;
        Bytes data;
        std::string files;  // what follows the program
    };
    // In these cases the standard files need a count of 0 and a length of the plain data plus 3
    // bytes: 10,004 for Koala, 9,003 for hires. The last case has a count of 0 but 70 bytes more,
    // the size of one record and one block (6 + 64), and gets no files.
    const std::vector<Case> cases{
        {Format::koalaspr, sprite_less(10'001, 0), "koala ocp ipt"},
        {Format::koalaspr, sprite_less(10'001, 1), ""},
        {Format::koalaspr, sprite_less(9'000, 0), ""},  // the hires kind's length
        {Format::hiresspr, sprite_less(9'000, 0), "art doodle hed iph"},
        {Format::hiresspr, sprite_less(9'000, 2), ""},
        {Format::hiresspr, Bytes(9'000 + 3 + 70, 0), ""},
    };
    for (const Case& c : cases) {
        const Conversion conv = fake_conversion(c.format, c.data);
        // The space after the files is added together with them, so a case without files doesn't
        // end up with two spaces after prg.
        const std::string want = "prg " + (c.files.empty() ? "" : c.files + " ") + "bin asm " + PICTURES + " viewer-asm";
        EXPECT_EQ(ids(list_export_targets(conv, conv.pixels)), want) << c.format.name() << " " << c.data.size();
        // The list and the data have to agree: plain data exists exactly where the standard files
        // are offered.
        const auto plain = bitmap_data_without_sprites(conv, conv.pixels);
        EXPECT_EQ(plain.has_value(), !c.files.empty());
        if (plain) {
            // The two sprite colors and the count come off the end: 10,004 - 3 = 10,001 bytes for
            // Koala.
            EXPECT_EQ(*plain, Bytes(c.data.begin(), c.data.end() - 3));
        }
    }
    // Neither another format nor a failing picture gives plain data.
    EXPECT_FALSE(bitmap_data_without_sprites(fake_conversion(Format::hiresbdr, sprite_less(9'000, 0)), IndexImage(320, 264)));
    // This picture object exists but answers with an error, unlike the nullopt that gives no
    // object.
    const Conversion failing = fake_conversion(Format::koalaspr, std::unexpected(EngineError::msg("no")));
    EXPECT_FALSE(bitmap_data_without_sprites(failing, failing.pixels));
    EXPECT_TRUE(names(list_export_targets(fake_conversion(Format::koalaspr, sprite_less(10'001, 0)), IndexImage(320, 200)))
                    .starts_with("C64 program, Koala Painter, Advanced Art Studio, Interpaint multicolor, Bitmap and "
                                 "sprites, "));
}

TEST(ExportTargets, KoalaLineBackgroundsMustAllBeThePicturesBackground) {
    // One conversion goes through all the states below, so the steps build on one another and
    // their order matters.
    Conversion c = testing::fitted_conversion(Format::koala, IndexImage(160, 200), 6);
    const std::string full = "prg koala ocp ipt bin asm " + PICTURES + " viewer-asm";
    // A Koala file has room for one background color. A line with a different one takes away the
    // three standard files, the raw data and its source, while the program and the viewer source
    // stay.
    const std::string bare = "prg " + PICTURES + " viewer-asm";
    EXPECT_EQ(ids(list_export_targets(c, c.pixels)), full);
    // One entry a picture line, and an empty one sets nothing for its line, so 200 empty entries
    // must leave the list as it was.
    c.settings.lines.bg.assign(200, std::nullopt);
    c.settings.lines.bg[17] = 6;  // set, but the picture's own
    EXPECT_EQ(ids(list_export_targets(c, c.pixels)), full);
    c.settings.lines.bg[17] = 2;
    EXPECT_EQ(ids(list_export_targets(c, c.pixels)), bare);
    EXPECT_EQ(names(list_export_targets(c, c.pixels)),
              "C64 program, PNG, 1:1, PNG as shown on screen, PNG as C64 display, GIF as C64 display, Viewer source");
    // A set line without a picture background can't be checked against one.
    c.settings.lines.bg[17] = 6;
    c.background = std::nullopt;
    EXPECT_EQ(ids(list_export_targets(c, c.pixels)), bare);
}

TEST(ExportTargets, FliDesignerWantsABlackPicture) {
    Conversion black = fake_conversion(Format::fli, Bytes(10, 0), 0);
    // 43 characters reach one letter into the fourth name, which shows that Blackmail FLI is third
    // and complete.
    EXPECT_EQ(names(list_export_targets(black, black.pixels)).substr(0, 43), "C64 program, FLI Designer, Blackmail FLI, F");
    // Another color and no background at all are treated alike: fli goes and bml stays. The 12
    // characters take in the space after bin, so a longer id starting with bin wouldn't match.
    for (const OptionalColor background : {OptionalColor(3), OptionalColor()}) {
        const Conversion other = fake_conversion(Format::fli, Bytes(10, 0), background);
        EXPECT_EQ(ids(list_export_targets(other, other.pixels)).substr(0, 12), "prg bml bin ");
    }
    black.settings.lines.bg.assign(200, std::nullopt);
    // The picture's background is still black here. One line of another color, the last of the
    // 200, is enough to drop FLI Designer.
    black.settings.lines.bg[199] = 1;
    EXPECT_EQ(ids(list_export_targets(black, black.pixels)).substr(0, 12), "prg bml bin ");
    const Conversion afli = fake_conversion(Format::afli, Bytes(10, 0), 0);
    const auto list = list_export_targets(afli, afli.pixels);
    // Stops the test if another target is in second place, as the checks below would then read the
    // wrong entry.
    ASSERT_EQ(list[1].id, "afl");
    EXPECT_EQ(list[1].name, "AFLI");
    EXPECT_EQ(list[1].kind, ExportKind::standardfile);
    EXPECT_TRUE(list[1].description.starts_with("Hires FLI as AFLI: load address $4000, 16,385 bytes"));
}

TEST(ExportTargets, ACharacterPictureWhoseDataFailsOffersOnlyPictures) {
    for (const Format f : {Format::ecm, Format::hireschars, Format::mcchars, Format::ecmchars}) {
        // The object is there but gives an error. The program, the data and both sources drop out
        // with it, and the picture files remain.
        const Conversion c = fake_conversion(f, std::unexpected(EngineError::msg("too many characters")));
        EXPECT_EQ(names(list_export_targets(c, c.pixels)),
                  "PNG, 1:1, PNG as shown on screen, PNG as C64 display, GIF as C64 display")
            << f.name();
    }
}

TEST(ExportTargets, TheFullScreensOfferTheirProgramOnlyWhenThePictureFits) {
    for (const Format f : {Format::hires16full, Format::hires16pal}) {
        const std::size_t h = describe_format(f).h;
        const Conversion fits = conversion_of(f, IndexImage(384, h));
        EXPECT_EQ(ids(list_export_targets(fits, fits.pixels)), "prg bin asm " + PICTURES + " viewer-asm") << f.name();
        // Noise is close to the worst input for packing, so this picture doesn't fit the program.
        // The list then loses the program and the viewer source together and starts with the raw
        // data, which has no such limit.
        const Conversion noise = conversion_of(f, testing::random_picture(384, h, 5));
        const auto list = list_export_targets(noise, noise.pixels);
        const auto report = hires16_fit_report(f, noise.pixels);
        ASSERT_TRUE(report);
        EXPECT_FALSE(report->fits);
        EXPECT_TRUE(report->why);
        EXPECT_EQ(ids(list), "bin asm " + PICTURES) << f.name();
        EXPECT_EQ(list.front().name, "Raced data");
        // The report's cache answers for the pixels it was asked about, not for the last picture.
        EXPECT_EQ(ids(list_export_targets(fits, fits.pixels)).substr(0, 4), "prg ");
    }
}

TEST(ExportTargets, TravelAsJsonObjectsByName) {
    const Conversion c = fake_conversion(Format::hires, std::nullopt);
    const auto json = export_targets_to_json(list_export_targets(c, c.pixels));
    ASSERT_EQ(json.size(), 12u);
    // The keys are expected in alphabetical order. The description is pasted between the quotes as
    // it stands, so this comparison needs a text without quotes or backslashes, which JSON would
    // escape.
    EXPECT_EQ(json[1].dump(), R"({"description":")" + std::string(StandardFile::by_id("art")->description) +
                                  R"(","ext":"art","id":"art","kind":"standardfile","name":"Art Studio"})");
    EXPECT_EQ(json[0]["kind"], "prg");
    // Index 11 is the last of the 12 entries, the viewer source.
    EXPECT_EQ(json[11]["kind"], "source");
}

// The descriptions.

Conversion sized(Format format, std::size_t w, std::size_t h) { return conversion_of(format, IndexImage(w, h)); }

// Takes the first target with that id. For one that isn't offered it returns a marker instead of
// an empty text, so the failed comparison prints the reason.
std::string description_of(const Conversion& c, std::string_view id) {
    for (const ExportTarget& t : list_export_targets(c, c.pixels))
        if (t.id == id) return t.description;
    return "(not listed)";
}

// The noun is passed in the singular and gets an s for counts other than 1; thousands are set off
// with a comma.
TEST(ExportDescriptions, CountText) {
    EXPECT_EQ(count_text(1, "sprite"), "1 sprite");
    EXPECT_EQ(count_text(16, "sprite"), "16 sprites");
    EXPECT_EQ(count_text(2, "multicolor sprite"), "2 multicolor sprites");
    EXPECT_EQ(count_text(1000, "sprite"), "1,000 sprites");
}

TEST(ExportDescriptions, TheRawDataOfTheRacedFormats) {
    Conversion mixed = sized(Format::mixed, 320, 200);
    mixed.settings.clock = Clock::mhz48;
    EXPECT_EQ(raw_data_description(mixed.settings),
              "The 200-line picture's hires band (lines 64-128, Hires 240's pixels) and chunky parts as the 48 MHz "
              "raced viewer reads them. The file name records the band, so Kelvorin can open it again.");
    Settings h16;
    h16.format = Format::hires16;
    // The width is odd, so the last column has no partner and still takes whole bytes: 321 columns
    // make 161 pairs, and 161 × 10 lines is 1,610 bytes.
    h16.w = 321;
    h16.h = 10;
    EXPECT_EQ(raw_data_description(h16),
              "321 × 10 pixels, two a byte (the left one in the low 4 bits), column pairs top to bottom: 1,610 bytes, "
              "what the hires-16 viewer reads. The file name records the size.");
    // Starts as a copy, so the format and both sizes have to be set anew. Three of its pixels
    // cover four hires pixels (1 + 1 + 2), so 320 across become 240, and 240 / 2 × 200 is 24,000
    // bytes.
    Settings h240 = h16;
    h240.format = Format::hires240;
    h240.w = 320;
    h240.h = 200;
    EXPECT_EQ(raw_data_description(h240),
              "Its 240 × 200 pixels (1, 1, 2 hires pixels wide), two a byte (the left one in the low 4 bits), column "
              "pairs top to bottom: 24,000 bytes, what the 48 MHz Hires 240 viewer reads. The file name records the "
              "size.");
}

TEST(ExportDescriptions, ThePngsOfKoalaAndKoalaWithSprites) {
    EXPECT_EQ(png_target(sized(Format::koala, 160, 200)).description,
              "One PNG pixel per C64 pixel: 160 × 200 (a C64 shows each 2 pixels wide). Kelvorin opens it again exactly.");
    // Koala with sprites is described at 320 across, so its text has no note on pixel width,
    // unlike Koala's at 160.
    EXPECT_EQ(png_target(sized(Format::koalaspr, 320, 200)).description,
              "One PNG pixel per C64 pixel: 320 × 200. Kelvorin opens it again exactly.");
    EXPECT_EQ(png_target(sized(Format::chunky80, 80, 50)).description,
              "One PNG pixel per C64 pixel: 80 × 50 (a C64 shows each as a 4 × 4 block). Kelvorin opens it again "
              "exactly.");
    EXPECT_EQ(screen_png_target(sized(Format::koala, 160, 200)).description,
              "The picture as a screen shows it: 320 × 200 screen pixels at 1×, times the scale you choose, in square, "
              "PAL or NTSC pixel shape.");
    // The same 320 × 200 screen as for Koala above, but with pixels one screen pixel wide. Four of
    // those in three columns can't all survive, hence the extra sentence.
    EXPECT_EQ(screen_png_target(sized(Format::hires, 320, 200)).description,
              "The picture as a screen shows it: 320 × 200 screen pixels at 1×, times the scale you choose, in square, "
              "PAL or NTSC pixel shape. At 1× in NTSC shape every four pixels share three columns, so Kelvorin can't "
              "open that PNG again exactly.");
}

TEST(ExportDescriptions, ThePixelNoteAndScreenSizeOfEveryFormat) {
    // Which formats a C64 shows two pixels wide, and chunky80's 4 x 4 blocks.
    const std::set<Format::Value> wide{Format::koala, Format::koalafli, Format::fli, Format::mcchars, Format::sprites,
                                       Format::chunky160, Format::koalascpu};
    // Goes through the formats by number, so one added to the enum is checked as well and must be
    // put in `wide` if its pixels are doubled.
    for (std::uint8_t i = 0; i < Format::count(); ++i) {
        const Format f(static_cast<Format::Value>(i));
        // One size for all formats instead of their own canvases. Doubled pixels turn 96 × 42 into
        // 192 × 42 screen pixels, and chunky80's blocks turn it into 384 × 168.
        const std::size_t w = 96, h = 42;
        const std::string png = png_description(sized(f, w, h).settings);
        const std::string screen = screen_png_description(sized(f, w, h).settings);
        const Settings s = sized(f, w, h).settings;
        std::string note;
        std::size_t a = 1, b = 1;
        // The comma operator puts both assignments under the one condition. A format that matches
        // neither line keeps an empty note and factors of 1.
        if (wide.contains(f)) note = " (a C64 shows each 2 pixels wide)", a = 2;
        if (f == Format::chunky80) note = " (a C64 shows each as a 4 × 4 block)", a = 4, b = 4;
        EXPECT_TRUE(png.starts_with(fmt::format("One PNG pixel per C64 pixel: {} × {}{}. ", s.w, s.h, note))) << png;
        EXPECT_TRUE(screen.starts_with(fmt::format("The picture as a screen shows it: {} × {} screen", a * s.w, b * s.h)))
            << f.name() << ": " << screen;
    }
    EXPECT_TRUE(png_description(sized(Format::hiresfli, 320, 200).settings).ends_with("some cells may not fit."));
}

TEST(ExportDescriptions, TheDisplayScreens) {
    // Both ranges include their last line: 287 - 16 + 1 = 272 and 274 - 28 + 1 = 247.
    const std::string both = "384 × 272 (PAL, lines 16-287) or 384 × 247 (NTSC, lines 28-274), as chosen below";
    EXPECT_EQ(display_png_description(PixelAspect::square, Format::koala),
              "The C64's screen with its border, as VICE shows it: " + both +
                  ", the picture where its viewer puts it, a pixel a hires pixel. The PNG records the pixels' shape, "
                  "square, for programs that show them so. Kelvorin opens it again exactly.");
    EXPECT_NE(display_png_description(PixelAspect::pal, Format::koala).find("shape, the screen's (PAL or NTSC), for"),
              std::string::npos);
    // A format made for one video standard names that screen alone. hires16full isn't one of them
    // and keeps both, as checked further down.
    for (const Format f : {Format::hiresbdr, Format::koalabdr, Format::hiresfull, Format::koalafull, Format::hires16pal})
        EXPECT_NE(display_png_description(PixelAspect::square, f).find("shows it: 384 × 272 (PAL, lines 16-287), the"),
                  std::string::npos)
            << f.name();
    for (const Format f : {Format::hiresbdr_ntsc, Format::koalabdr_ntsc, Format::hiresfull_ntsc, Format::koalafull_ntsc})
        EXPECT_NE(display_png_description(PixelAspect::square, f).find("shows it: 384 × 247 (NTSC, lines 28-274), the"),
                  std::string::npos)
            << f.name();
    EXPECT_NE(display_png_description(PixelAspect::square, Format::hires16full).find(both), std::string::npos);
    // Index 1 is the GIF, which follows the display PNG as it does in the export lists.
    EXPECT_EQ(display_targets(PixelAspect::square, Format::hires)[1].description,
              "The same screen with its border, as a plain GIF: square pixels, nothing else in it.");
}

TEST(ExportDescriptions, TheEcmLogoInCharsetMode) {
    // The object's bytes don't matter here, but there has to be one: without it an ECM logo lists
    // picture files alone, and description_of would find none of these ids.
    Conversion c = fake_conversion(Format::ecm, Bytes(10, 0));
    // The settings change after the conversion is made, while its pixels keep the canvas size; the
    // texts go by the settings. 128 × 64 pixels are 16 × 8 cells, so the map has 128 bytes, and
    // 256 glyphs of 8 bytes make 2,048.
    c.settings.w = 128;
    c.settings.h = 64;
    c.settings.ecm.mode = EcmMode::charset;
    EXPECT_EQ(description_of(c, "bin"),
              "The 256-glyph charset (2,048 bytes, 8 a glyph), then the screen map: a glyph number for each of the 16 "
              "× 8 cells, row by row (128 bytes). No load address.");
    EXPECT_EQ(description_of(c, "charset"), "The 256-glyph charset alone, 8 bytes a glyph (2,048 bytes, no load address).");
    EXPECT_EQ(description_of(c, "screen-map"),
              "A glyph number for each of the 16 × 8 cells, row by row (128 bytes, no load address).");
    EXPECT_EQ(description_of(c, "charpad"),
              "The charset and the 16 × 8 screen map in hires character mode, for CharPad 2.7 or later (a CTM version 7 "
              "file) and C64 Studio: the letters white (background 1), the ink black (the character color).");
    EXPECT_EQ(description_of(c, "prg"),
              "Shows the logo centered on the screen in character mode, white letters on black ink. LOAD and RUN it on "
              "any C64, PAL or NTSC (or an emulator).");
    EXPECT_EQ(description_of(c, "asm"),
              "The data as byte lines under labels (charset, map), with a header that gives each part's size and the "
              "addresses Kelvorin's viewer uses. For KickAssembler, ACME or 64tass / ca65 (choose below).");
}

TEST(ExportDescriptions, TheCharacterPictures) {
    Conversion c = fake_conversion(Format::mcchars, Bytes(10, 0));
    // Multicolor pixels are two hires pixels wide, so a cell is 4 × 8 of them: 160 / 4 = 40
    // across, 200 / 8 = 25 down, 1,000 cells in all. Bit 3 of a color RAM entry is what makes the
    // VIC show that character in multicolor.
    c.settings.w = 160;
    c.settings.h = 200;
    EXPECT_EQ(description_of(c, "bin"),
              "The 256-glyph charset (2,048 bytes, 8 a glyph), the screen map (a screen code for each of the 40 × 25 "
              "cells, row by row: 1,000 bytes), color RAM (a byte a cell, bit 3 set: 1,000 bytes), then $D021-$D024 (4 "
              "bytes). No load address.");
    EXPECT_EQ(description_of(c, "color-map"),
              "Color RAM: a byte for each of the 40 × 25 cells, row by row, bit 3 set (1,000 bytes, no load address).");
    // Extended color mode uses the top two bits of a screen code to choose one of four
    // backgrounds. Six bits are left for the glyph, so the charset has 64 glyphs and 64 × 8 = 512
    // bytes.
    Conversion e = fake_conversion(Format::ecmchars, Bytes(10, 0));
    EXPECT_NE(description_of(e, "screen-map").find("row by row: the glyph in bits 0-5, the background register in bits "
                                                   "6-7 ("),
              std::string::npos);
    EXPECT_TRUE(description_of(e, "bin").starts_with("The 64-glyph charset (512 bytes"));
    EXPECT_EQ(description_of(e, "prg"),
              "Shows the picture centered on the screen in ECM characters, the cells around it blank, the border the "
              "background color. LOAD and RUN it on any C64, PAL or NTSC (or an emulator).");
}

TEST(ExportDescriptions, SpriteSheetsKeepTheirWidthInTheNameOnlyWhenItMatters) {
    struct Case {
        std::size_t w, h;
        bool keeps;
    };
    // A multicolor sprite is 12 pixels wide and 21 high. 96 across is 8 sprites a row and 60 × 21
    // is a single row; neither text mentions the width. 48 × 42 is 4 across and 2 down, which a
    // plain list of 8 sprites can't tell from one row of 8.
    for (const Case& c : {Case{96, 42, false}, Case{60, 21, false}, Case{48, 42, true}}) {
        Settings s;
        s.format = Format::sprites;
        s.w = c.w;
        s.h = c.h;
        EXPECT_EQ(spritepad_description(s).ends_with("without a grid: the file name keeps the sheet's width for Kelvorin."),
                  c.keeps)
            << c.w;
        EXPECT_EQ(sprites_only_description(s).ends_with("own color; the file name keeps the sheet's width for Kelvorin."),
                  c.keeps)
            << c.w;
    }
    Settings s;
    s.format = Format::sprites;
    s.w = 48;
    s.h = 42;
    EXPECT_EQ(spritepad_description(s),
              "The 8 multicolor sprites and their colors, for SpritePad (a version 1 file, SpritePad 2.0's), "
              "Spritemate and C64 Studio. SpritePad lists sprites without a grid: the file name keeps the sheet's "
              "width for Kelvorin.");
    // 48 / 12 = 4 across and 42 / 21 = 2 down give 8 sprites and 8 × 64 = 512 bytes. The 4 bytes
    // after the two shared colors are one color a column, not one a sprite.
    EXPECT_EQ(raw_data_description(s),
              "8 sprites (4 across, 2 down) as 64-byte blocks, row by row (512 bytes), then $D025, $D026 and each "
              "column's own color (4 bytes). No load address.");
    // A single sprite brings out the singular forms, "1 sprite" and "1 byte".
    s.w = 12;
    s.h = 21;
    EXPECT_EQ(raw_data_description(s),
              "1 sprite (1 across, 1 down) as 64-byte blocks, row by row (64 bytes), then $D025, $D026 and each "
              "column's own color (1 byte). No load address.");
    EXPECT_EQ(program_description(s),
              "Shows the 1 sprite edge to edge, 1 across and 1 down, over the transparent color. LOAD and RUN it on "
              "any C64, PAL or NTSC (or an emulator).");
}

TEST(ExportDescriptions, TheProgramsOfTheBordersAndTheTurboFormats) {
    // This object is reused, so a format or clock set for one check stays until it is set again.
    // The clock is left at its default up to the second chunky160 check, and the turbo texts
    // before that say 64 MHz.
    Settings s;
    s.format = Format::koalafull_ntsc;
    EXPECT_EQ(program_description(s),
              "Shows the picture with all four borders open. LOAD and RUN it on an NTSC C64 (the 6567R8, most NTSC "
              "C64s; or an emulator set to NTSC); on another it says so on the screen.");
    // The border formats come in pairs, and the one without _ntsc is the PAL one.
    s.format = Format::hiresbdr;
    EXPECT_EQ(program_description(s),
              "Shows the picture with the top and bottom borders open. LOAD and RUN it on a PAL C64 (or an emulator set "
              "to PAL); on another it says so on the screen.");
    s.format = Format::hires16pal;
    EXPECT_EQ(program_description(s),
              "Runs at 64 MHz: needs a C64 Ultimate or Ultimate 64 Elite-II with Turbo Control set to its turbo "
              "registers (C64U Turbo Registers, or U64 Turbo Registers on an Ultimate 64), with System Mode PAL. The "
              "picture is packed in the program: the screen stays black for about 6 seconds while the turbo starts and "
              "the picture unpacks, then it shows; when the machine isn't running 64 MHz, or runs NTSC, the viewer "
              "says so on the screen instead.");
    s.format = Format::chunky160;
    // chunky160 runs under either video standard, so the text says PAL or NTSC where hires16pal
    // asks for System Mode PAL. The comparison covers the beginning and leaves the rest open.
    EXPECT_TRUE(program_description(s).starts_with(
        "Runs at 64 MHz: needs a C64 Ultimate or Ultimate 64 Elite-II with Turbo Control set to its turbo registers "
        "(C64U Turbo Registers, or U64 Turbo Registers on an Ultimate 64), PAL or NTSC. The screen stays black"));
    s.clock = Clock::mhz48;
    EXPECT_TRUE(program_description(s).starts_with(
        "Runs at 48 MHz: made for the C64 Ultimate (tested) and Ultimate 64 Elite-II (untested, as is any other "
        "machine) with Turbo Control set to its turbo registers (C64U Turbo Registers, or U64 Turbo Registers on an "
        "Ultimate 64), PAL or NTSC. The screen stays black"));
    // The clock is still 48 MHz from the check before and must not show here, as Koala's viewer
    // runs on any C64.
    s.format = Format::koala;
    EXPECT_EQ(program_description(s), "Shows the picture. LOAD and RUN it on any C64, PAL or NTSC (or an emulator).");
}

TEST(ExportDescriptions, TheBitmapsWithSpritesAndTheFliSprites) {
    Settings s;
    s.format = Format::hiresfull_ntsc;
    // 9,000 bytes are 8,000 of bitmap and 1,000 of screen. With all borders open sprites can lie
    // outside the bitmap, so this text also says where the bitmap sits and how the coordinates
    // count.
    EXPECT_EQ(raw_data_description(s),
              "The hires data (9,000 bytes), then $D025, $D026, the sprite count, and for each sprite a 6-byte record "
              "(position, color, kind, hardware sprite) and its 64-byte block. The bitmap is the picture's middle 320 × "
              "200; a sprite's X and Y are its registers' (X 504-511 wrap to the screen's left edge; Y the raster line "
              "before its first).");
    // 10,001 bytes are 8,000 of bitmap, 1,000 of screen, 1,000 of color RAM and the background.
    // The text ends after the blocks, without the notes on position that the open borders get.
    s.format = Format::koalaspr;
    EXPECT_EQ(raw_data_description(s),
              "The Koala data (10,001 bytes), then $D025, $D026, the sprite count, and for each sprite a 6-byte record "
              "(position, color, kind, hardware sprite) and its 64-byte block.");
    // The parts have to add up to the total in the text: 8,000 + 4 × 1,000 + 1,000 + 1 + 2 + 36 +
    // 36 × 64 + 200 = 15,543. A part that changes size changes this sum too.
    s.format = Format::koalafli;
    EXPECT_EQ(raw_data_description(s),
              "The Koala FLI bitmap (8,000 bytes), its four screens (1,000 each, a character row's line pairs), the "
              "color RAM (1,000) and the background (1), $D025 and $D026, the 36 sprite bands' own colors and their "
              "64-byte blocks, then each line's background (200): 15,543 bytes, no load address, as Kelvorin's viewer "
              "reads them.");
    // Koala FLI's data goes under one label, where the ECM logo has one for the charset and one
    // for the map. The header is said to give each part's layout, not the viewer's addresses.
    EXPECT_EQ(data_source_description(Format::koalafli),
              "The data as byte lines under labels (the picture data), with a header that gives each part's size and "
              "layout. For KickAssembler, ACME or 64tass / ca65 (choose below).");
}

}  // namespace
}  // namespace kelvorin::core
