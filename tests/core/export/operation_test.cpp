/*
 * Exercises the export side from a conversion to the finished file: the name a target gets, the
 * tag that raw data carries in its name, and the bytes export_picture returns or the sentence it
 * refuses with. Many tests put a FakePicture with hand-made data behind the conversion, so the
 * splitting and wrapping of that data can be compared byte for byte. Others encode real pixels and
 * compare the export with a direct call of the encoder and writer. A few read the finished project
 * back with read_spd or read_ctm.
 */
#include "core/export/mod.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/export/bitmap.hpp"
#include "core/export/elements/ctm.hpp"
#include "core/export/elements/spd.hpp"
#include "core/export/files.hpp"
#include "core/export/png/writer.hpp"
#include "core/export/program.hpp"
#include "core/fli/data.hpp"
#include "tests/core/export/fake_picture.hpp"
#include "tests/core/export/fixtures.hpp"
#include "tests/core/fli/fli_data.hpp"

#include <gtest/gtest.h>


namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::conversion_of;
using testing::FakePicture;

// The picture is built from `pixels` before they are moved into the conversion; the other way
// round it would get an emptied image. `data` is a Result, so a test can also hand in an error and
// see what the export makes of it.
Conversion fake(Format format, std::size_t w, std::size_t h, Result<Bytes> data, OptionalColor background = std::nullopt) {
    IndexImage pixels(w, h);
    auto picture = std::make_shared<FakePicture>(pixels, std::move(data), background);
    return conversion_of(format, std::move(pixels), std::move(picture), background);
}

// A success becomes a text of its own, so a refusal that fails to come shows as a plain mismatch
// and error() isn't called on a value.
std::string failure(const Result<Bytes>& r) { return r ? std::string("(no failure)") : r.error().display(); }

TEST(ExportFileName, FollowsTheTargetAndTheRawDataTags) {
    // The sprite count is the last of the 10,004 bytes, at index 10,003, and ends up in the tag: 3
    // gives ".ks-3".
    Bytes ks(10'004, 0);
    ks[10'003] = 3;
    const Conversion koalaspr = fake(Format::koalaspr, 320, 200, ks);
    EXPECT_EQ(export_file_name(koalaspr, koalaspr.pixels, "bin", "pic", ks), "pic.ks-3.bin");
    // Without the data argument the count is 0, although the conversion's picture holds the same
    // bytes with a 3. A caller that wants the right tag has to pass the data.
    EXPECT_EQ(export_file_name(koalaspr, koalaspr.pixels, "bin", "pic"), "pic.ks-0.bin");

    Conversion mixed = conversion_of(Format::mixed, IndexImage(320, 200));
    // The 48 MHz clock adds the "-48" at the end of the tag.
    mixed.settings.clock = Clock::mhz48;
    EXPECT_EQ(export_file_name(mixed, mixed.pixels, "bin", "pic"), "pic.mixed-h200-y64-128-2x2-48.bin");
    const Conversion chunky80 = conversion_of(Format::chunky80, IndexImage(80, 50));
    EXPECT_EQ(export_file_name(chunky80, chunky80.pixels, "bin", "pic"), "pic.chunky80.bin");
    const Conversion hires = conversion_of(Format::hires, IndexImage(320, 200));
    EXPECT_EQ(export_file_name(hires, hires.pixels, "bin", "pic"), "pic.bin");

    struct Sheet {
        std::size_t w, h;
        std::string_view id, name;
    };
    // A sprite is 12 x 21 pixels here, so 48 x 63 is a sheet of 4 x 3 and gets its shape in the
    // name. The sheets of 8 x 2 and 5 x 1 go without.
    for (const Sheet& s : {Sheet{48, 63, "sprite-blocks", "pic.spr-4x3.spr"}, Sheet{96, 42, "sprite-blocks", "pic.spr"},
                           Sheet{60, 21, "spritepad", "pic.spd"}, Sheet{48, 63, "spritepad", "pic.spr-4x3.spd"}}) {
        const Conversion sheet = fake(Format::sprites, s.w, s.h, Bytes{});
        // The fake's settings have to carry the sheet's width, or the name below would be tested
        // for another shape.
        ASSERT_EQ(sheet.settings.w, s.w);
        EXPECT_EQ(export_file_name(sheet, sheet.pixels, s.id, "pic"), s.name);
    }

    struct Named {
        Conversion conversion;
        std::string_view id, name;
    };
    // The id decides the ending, and some targets put a word before it, as in "pic.screen.png". An
    // id the picture doesn't offer, or one that doesn't exist, falls back to ".bin" instead of
    // failing.
    const std::vector<Named> named{
        {conversion_of(Format::koala, IndexImage(160, 200)), "koala", "pic.koa"},
        {hires, "doodle", "pic.dd"},
        {hires, "asm", "pic.asm"},
        {hires, "png", "pic.png"},
        {hires, "png-screen", "pic.screen.png"},
        {hires, "png-display", "pic.display.png"},
        {hires, "gif-display", "pic.display.gif"},
        {hires, "viewer-asm", "pic.viewer.asm"},
        {hires, "prg", "pic.prg"},
        {hires, "charpad", "pic.bin"},  // not offered
        {hires, "zzz", "pic.bin"},
        {fake(Format::afli, 320, 200, Bytes{}), "afl", "pic.afl"},
        {fake(Format::ecm, 128, 64, Bytes{}), "charpad", "pic.ctm"},
        {fake(Format::ecm, 128, 64, Bytes{}), "screen-map", "pic.map.bin"},
        {fake(Format::hireschars, 320, 200, Bytes{}), "color-map", "pic.colors.bin"},
    };
    for (const Named& n : named)
        EXPECT_EQ(export_file_name(n.conversion, n.conversion.pixels, n.id, "pic"), n.name) << n.id;
}

TEST(ExportFileName, TheShownPicturesListGivesTheExtension) {
    // The conversion's own pixels place a sprite; the shown picture, with the edits, places none.
    const Conversion ks = fake(Format::koalaspr, 320, 200, Bytes(10'004, 0));
    EXPECT_EQ(export_file_name(ks, ks.pixels, "koala", "pic"), "pic.koa");
    // Here the count byte is 1. A Koala file has no place for a sprite, so the target isn't
    // offered and the name falls back to ".bin".
    const Conversion placed = fake(Format::koalaspr, 320, 200, Bytes(10'004, 1));
    EXPECT_EQ(export_file_name(placed, placed.pixels, "koala", "pic"), "pic.bin");
}

TEST(BinFileTag, ReadsTheSpriteCountWhereTheDataHasOne) {
    const Conversion hs = fake(Format::hiresspr, 320, 200, Bytes{});
    // 9,000 bytes end before the count's place at index 9,002, so the count is taken as 0 and
    // nothing is read past the end.
    EXPECT_EQ(bin_file_tag(hs, Bytes(9'000, 0)), ".hs-0");
    Bytes data(9'003, 0);
    data[9'002] = 64;
    EXPECT_EQ(bin_file_tag(hs, data), ".hs-64");
    struct Case {
        Format format;
        std::size_t w, h;
        std::string_view tag;
    };
    // The numbers in a tag have different units: ECM and multicolour charsets count character
    // cells (128 x 64 pixels are 16 x 8, and 160 x 200 are 40 x 25, their cells being 4 pixels
    // wide), sprites count sprites, and hires16 counts pixels. Plain Koala has no tag, as its data
    // is known without one.
    for (const Case& c : {Case{Format::koalafull_ntsc, 384, 232, ".kfn-0"}, Case{Format::hiresfli, 320, 200, ".hfli"},
                          Case{Format::ecm, 128, 64, ".ecm-16x8"}, Case{Format::mcchars, 160, 200, ".mchars-40x25"},
                          Case{Format::sprites, 48, 63, ".spr-4x3"}, Case{Format::hires16, 321, 10, ".hires16-321x10"},
                          Case{Format::hires16pal, 384, 272, ".hires16pal"}, Case{Format::koala, 160, 200, ""},
                          Case{Format::koalascpu, 160, 200, ".scpu"}}) {
        const Conversion conv = fake(c.format, c.w, c.h, Bytes{});
        EXPECT_EQ(bin_file_tag(conv, {}), c.tag) << c.format.name();
    }
}

TEST(ExportPicture, RefusesWhatThePictureCantHave) {
    const Conversion hires = conversion_of(Format::hires, IndexImage(320, 200));
    // The target is one this picture has, so the refusal comes from the size alone: the shown
    // pixels must be as large as the settings say.
    EXPECT_EQ(failure(export_picture(hires, IndexImage(10, 20), "png", {})), "the picture is 10 × 20, its settings 320 × 200");
    EXPECT_EQ(failure(export_picture(hires, hires.pixels, "zzz", {})), "zzz isn't an export this picture can have");
    // A target that exists but belongs to another format is refused in the same words as one that
    // doesn't exist.
    EXPECT_EQ(failure(export_picture(hires, hires.pixels, "koala", {})), "koala isn't an export this picture can have");
    const Conversion full = conversion_of(Format::hires16pal, testing::random_picture(384, 272, 3));
    EXPECT_EQ(failure(export_picture(full, full.pixels, "prg", {})), "prg isn't an export this picture can have");

    ExportOptions ca65;
    ca65.asm_ = Assembler::ca65;
    EXPECT_EQ(failure(export_picture(hires, hires.pixels, "viewer-asm", ca65)),
              "The viewer source is for KickAssembler or ACME: the assemblers it is checked with, byte for byte (64tass "
              "and ca65 aren't).");
    // Refused before any program is built.
    auto sheet = std::make_shared<FakePicture>(IndexImage(24, 21), Bytes(132, 0));
    const Conversion sprites = conversion_of(Format::sprites, IndexImage(24, 21), sheet);
    // Comparing the first 26 characters is enough to tell this sentence from the others.
    EXPECT_EQ(failure(export_picture(sprites, sprites.pixels, "viewer-asm", ca65)).substr(0, 26), "The viewer source is for K");
    EXPECT_FALSE(sheet->asked->border);
    // The writers that come later say so with the target's name.
    // The viewer source names the file it is saved under in its build line.
    ExportOptions acme;
    acme.asm_ = Assembler::acme;
    acme.file = "My pic.viewer.asm";
    auto source = export_picture(hires, hires.pixels, "viewer-asm", acme);
    ASSERT_TRUE(source.has_value()) << source.error().display();
    EXPECT_NE(std::string(source->begin(), source->end()).find("My pic.viewer.asm"), std::string::npos);
    // The data source: the data as assembly source, here for 64tass / ca65.
    auto data_source = export_picture(hires, hires.pixels, "asm", ca65);
    ASSERT_TRUE(data_source.has_value()) << data_source.error().display();
    EXPECT_NE(std::string(data_source->begin(), data_source->end()).find("Kelvorin layout:"), std::string::npos);
    // An FLI file passes on the failure of reading the picture's data as FLI data.
    const Conversion fli = fake(Format::fli, 148, 200, Bytes(5, 0));
    EXPECT_EQ(failure(export_picture(fli, fli.pixels, "bml", {})), "plain FLI data is 17472 bytes, not 5");

    // A sheet of 2 x 1 sprites is 2 blocks, $D025, $D026 and two own colours.
    EXPECT_EQ(failure(export_picture(fake(Format::sprites, 24, 21, Bytes(131, 0)), IndexImage(24, 21), "sprite-blocks", {})),
              "the sprite data isn't its sprites and their colors");
    // The picture's own error comes through with its text unchanged.
    const Conversion failing = fake(Format::sprites, 24, 21, std::unexpected(EngineError::msg("no sheet")));
    EXPECT_EQ(failure(export_picture(failing, failing.pixels, "bin", {})), "no sheet");
}

// An FLI file is its load address, then the picture's memory image from where the kind loads it.
TEST(ExportPicture, TheFliFilesAreThePicturesDataAsEachKindLoadsIt) {
    // The flag picks multicolour or hires FLI data and the number seeds it, so a test run gets the
    // same bytes each time.
    const Bytes mc = build_fli_memory(testing::random_fli_data(true, 3));
    const Bytes hires = build_fli_memory(testing::random_fli_data(false, 4));
    const auto file = [](Format format, const Bytes& data, std::string_view id) {
        // The width comes from the format's description, because the FLI kinds differ in it and
        // export_picture refuses pixels that don't match the settings.
        const Conversion c = fake(format, describe_format(format).w, 200, data, 0);
        auto bytes = export_picture(c, c.pixels, id, {});
        // The message after << is evaluated only when the expectation fails, so error() isn't
        // called on a good result. After a failure value_or returns no bytes, and the comparison
        // below fails too instead of throwing.
        EXPECT_TRUE(bytes.has_value()) << id << ": " << bytes.error().display();
        return bytes.value_or(Bytes{});
    };
    // Builds the expected file: the address low byte first, the image, then `zeros` bytes left at
    // zero.
    const auto loaded = [](std::uint16_t address, std::span<const std::uint8_t> image, std::size_t zeros) {
        Bytes out(2 + image.size() + zeros, 0);
        out[0] = static_cast<std::uint8_t>(address & 0xFF);
        out[1] = static_cast<std::uint8_t>(address >> 8);
        std::copy(image.begin(), image.end(), out.begin() + 2);
        return out;
    };
    EXPECT_EQ(file(Format::fli, mc, "bml"), loaded(0x3B00, mc, 0));
    EXPECT_EQ(file(Format::afli, hires, "afl"), loaded(0x4000, hires, 0));
    // FLI Designer's file leaves out the line backgrounds.
    EXPECT_EQ(file(Format::fli, mc, "fli"), loaded(0x3C00, std::span(mc).subspan(256), 191));
}

TEST(ExportPicture, SpriteSheetPiecesGiveEachSpriteItsColumnsColour) {
    // 2 x 1 sprites: two blocks, $D025 = 3, $D026 = 4, the columns' own colours 5 and 6.
    Bytes data(2 * 64);
    // Counting bytes show which block a piece came from: the first sprite starts at 0 and the
    // second at 64.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
    data.insert(data.end(), {3, 4, 5, 6});
    Conversion sheet = fake(Format::sprites, 24, 21, data);
    // The conversion hands out its picture as const. Casting that away is allowed because fake()
    // made the object itself non-const. The any_cast has to name the exact pointer type, or it
    // throws.
    auto* picture = const_cast<FakePicture*>(std::any_cast<const FakePicture*>(sheet.picture->as_any()));
    // Must be set before the exports below. The 11 comes back as the first of the SpritePad
    // project's three shared colours, in front of $D025 and $D026.
    picture->report = nlohmann::json{{"colors", {11, 2}}};

    auto blocks = export_picture(sheet, sheet.pixels, "sprite-blocks", {});
    ASSERT_TRUE(blocks.has_value()) << blocks.error().display();
    ASSERT_EQ(blocks->size(), 128u);
    EXPECT_EQ(Bytes(blocks->begin(), blocks->begin() + 63), Bytes(data.begin(), data.begin() + 63));
    // The 64th byte of a block isn't part of the shape: its low four bits take the sprite's own
    // colour. The source bytes there, 63 and 127, both end in 15, so a 5 and a 6 prove that the
    // export wrote them. The mask leaves the upper four bits out of the comparison.
    EXPECT_EQ((*blocks)[63] & 15, 5);
    EXPECT_EQ((*blocks)[127] & 15, 6);

    auto project = export_picture(sheet, sheet.pixels, "spritepad", {});
    ASSERT_TRUE(project.has_value()) << project.error().display();
    auto read = read_spd(*project);
    ASSERT_TRUE(read.has_value()) << read.error().display();
    ASSERT_EQ(read->sprites.size(), 2u);
    // 63 bytes are 21 rows of 3; the 64th is left out, as it holds the colour.
    EXPECT_EQ(Bytes(read->sprites[1].begin(), read->sprites[1].begin() + 63), Bytes(data.begin() + 64, data.begin() + 127));
    EXPECT_EQ(read->colors, (std::array<std::uint8_t, 3>{11, 3, 4}));
}

TEST(ExportPicture, TheLogosCharpadProjectHoldsTheGlyphsItsMapUses) {
    // A 16 x 8 logo: four glyphs of charset, a map of glyphs 0 and 2.
    Bytes data(4 * 8, 0xAA);
    // 16 x 8 pixels are two cells, so the map is the last two bytes and the 32 before it are the
    // charset.
    data.insert(data.end(), {0, 2});
    const Conversion logo = fake(Format::ecm, 16, 8, data);
    auto project = export_picture(logo, logo.pixels, "charpad", {});
    ASSERT_TRUE(project.has_value()) << project.error().display();
    auto read = read_ctm(*project);
    ASSERT_TRUE(read.has_value()) << read.error().display();
    // The charset ends after the highest glyph the map names: glyph 3 is dropped, while the unused
    // glyph 1 stays, so the map's numbers remain valid. The glyphs look alike but aren't merged.
    EXPECT_EQ(read->glyphs.size(), 3u);
    EXPECT_EQ(read->cells, (std::vector<std::uint16_t>{0, 2}));
    // A map that names a glyph beyond the charset.
    Bytes beyond(4 * 8, 0);
    // The charset has glyphs 0 to 3, so 9 points past its end and the export fails instead of
    // writing the project.
    beyond.insert(beyond.end(), {2, 9});
    const Conversion broken = fake(Format::ecm, 16, 8, beyond);
    EXPECT_EQ(failure(export_picture(broken, broken.pixels, "charpad", {})), "the charset and map don't fit together");
}

TEST(ExportPicture, CutsTheEcmDataIntoCharsetAndMap) {
    // 16 x 8 cells: 128 map bytes after two glyphs.
    Bytes data(16 + 128);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
    const Conversion ecm = fake(Format::ecm, 128, 64, data);
    const auto charset = export_picture(ecm, ecm.pixels, "charset", {});
    ASSERT_TRUE(charset) << charset.error().display();
    EXPECT_EQ(*charset, Bytes(data.begin(), data.begin() + 16));
    EXPECT_EQ(export_picture(ecm, ecm.pixels, "screen-map", {}).value(), Bytes(data.begin() + 16, data.end()));
    EXPECT_EQ(export_picture(ecm, ecm.pixels, "bin", {}).value(), data);
    // 127 bytes can't even hold the map, and 140 leave 12 for the charset, which isn't a whole
    // number of 8-byte glyphs.
    for (const std::size_t size : {std::size_t{127}, std::size_t{128 + 12}}) {
        const Conversion bad = fake(Format::ecm, 128, 64, Bytes(size, 0));
        EXPECT_EQ(failure(export_picture(bad, bad.pixels, "charset", {})), "the charset data isn't a charset and a map")
            << size;
    }
}

TEST(ExportPicture, TheStandardFilesOfThePlainBitmaps) {
    const IndexImage pixels = testing::cell_picture(160, 200, 4, 3, 6, 9);
    Conversion koala = testing::fitted_conversion(Format::koala, pixels, 6);
    // The same pixels and conversion are encoded directly, so the comparisons below test the
    // choice of writer and border and not the encoder.
    const MulticolorBitmap encoded = encode_koala_data(koala, pixels);
    const StandardFile& row = *StandardFile::by_id("koala");
    EXPECT_EQ(export_picture(koala, pixels, "koala", {}).value(), write_multicolor_standard_file(row, encoded.data, 6));
    // Only the low four bits of the border setting reach the file: 0x1b becomes 0x0b.
    koala.settings.border = 0x1b;
    EXPECT_EQ(export_picture(koala, pixels, "ocp", {}).value(),
              write_multicolor_standard_file(*StandardFile::by_id("ocp"), encoded.data, 0x0b));
    ExportOptions border;
    // The settings still hold 0x1b here. A Koala file has no room for a border, so it stays at 2 +
    // 10,001 = 10,003 bytes.
    border.border = 2;
    const Bytes koa = export_picture(koala, pixels, "koala", border).value();
    EXPECT_EQ(koa.size(), 10'003u);
    EXPECT_EQ(koa, write_multicolor_standard_file(row, encoded.data, 2));

    const IndexImage hires_pixels = testing::cell_picture(320, 200, 8, 2, std::nullopt, 4);
    const Conversion hires = testing::fitted_conversion(Format::hires, hires_pixels, std::nullopt);
    const StandardFile& art = *StandardFile::by_id("art");
    // The border byte is worked out as the export does it, from the settings and the background,
    // with 0 where neither gives a colour.
    EXPECT_EQ(export_picture(hires, hires_pixels, "art", {}).value(),
              write_hires_standard_file(art, encode_hires_bitmap(hires_pixels, hires.palette).data,
                                        export_border_colour(hires.settings, hires.background).value_or(0)));
}

TEST(ExportPicture, TheStandardFilesOfASpriteLessBitmapTakeItsDataAsItIs) {
    Bytes data(10'004, 0);
    // The loop stops before the last three bytes, which leaves the sprite count at 0. With sprites
    // placed, the plain bitmap files wouldn't be offered.
    for (std::size_t i = 0; i < 10'001; ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    data[10'000] = 0x25;  // the background, its low four bits the border
    const Conversion ks = fake(Format::koalaspr, 320, 200, data);
    const Bytes plain(data.begin(), data.begin() + 10'001);
    EXPECT_EQ(export_picture(ks, ks.pixels, "ipt", {}).value(),
              write_multicolor_standard_file(*StandardFile::by_id("ipt"), plain, 5));
    // The Advanced Art Studio file stores a border: with none chosen, the background's.
    EXPECT_EQ(export_picture(ks, ks.pixels, "ocp", {}).value(),
              write_multicolor_standard_file(*StandardFile::by_id("ocp"), plain, 5));
    Bytes hires_data(9'003, 3);
    // The fill would otherwise leave a sprite count of 3. There is no background to take a border
    // from, so the expected border is 0.
    hires_data.back() = 0;
    const Conversion hs = fake(Format::hiresspr, 320, 200, hires_data);
    EXPECT_EQ(export_picture(hs, hs.pixels, "hed", {}).value(),
              write_hires_standard_file(*StandardFile::by_id("hed"), Bytes(9'000, 3), 0));
}

TEST(ExportPicture, TheDataTheProgramAndThePictures) {
    const IndexImage pixels = testing::cell_picture(320, 200, 8, 2, std::nullopt, 11);
    const Conversion hires = testing::fitted_conversion(Format::hires, pixels, std::nullopt);
    // The export has to add nothing of its own: data and program equal what native_data and
    // export_program return.
    EXPECT_EQ(export_picture(hires, pixels, "bin", {}).value(), native_data(hires, pixels).value());
    EXPECT_EQ(export_picture(hires, pixels, "prg", {}).value(), export_program(hires, pixels).value().prg);
    const Bytes png = export_picture(hires, pixels, "png", {}).value();
    EXPECT_EQ(testing::chunk_types(png).front(), "IHDR");
    // A PNG's width stands at byte 16, after the 8-byte signature and the length and type of the
    // IHDR chunk, 4 bytes each.
    EXPECT_EQ(testing::big_endian(png, 16), 320u);
    ExportOptions big;
    // The scale is held between 1 and 8: 20 gives a width of 320 x 8 = 2,560, and 0 gives the
    // plain 320.
    big.scale = 20;
    const Bytes screen = export_picture(hires, pixels, "png-screen", big).value();
    EXPECT_EQ(testing::big_endian(screen, 16), 320u * 8);
    big.scale = 0;
    EXPECT_EQ(testing::big_endian(export_picture(hires, pixels, "png-screen", big).value(), 16), 320u);
    // The display picture is wider than the bitmap, 384 pixels against 320, because it shows the
    // border too.
    EXPECT_EQ(testing::big_endian(export_picture(hires, pixels, "png-display", {}).value(), 16), 384u);
    const Bytes gif = export_picture(hires, pixels, "gif-display", {}).value();
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 3), "GIF");
    // A GIF stores its width low byte first after the 6-byte signature. 384 is 0x180, so the bytes
    // are 0x80 and 0x01; the shift binds tighter than the |, so no parentheses are needed.
    EXPECT_EQ(gif[6] | gif[7] << 8, 384);
}

}  // namespace
}  // namespace kelvorin::core
