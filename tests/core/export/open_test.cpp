/*
 * Pins down how a file's name and bytes together decide what it opens as. One table splits names
 * into extension and tag, a second runs small made-up files through open_picture_file and compares
 * the kind read or the whole error sentence, and the tests after it look into the opened pictures:
 * size, background, line colours and note. The builders at the top make files of an exact size and
 * load address, since one byte more or less can change the outcome.
 */
#include "core/export/open.hpp"

#include "core/export/files.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// std::iota counts in a std::uint8_t, so the values wrap after 255: with `first` 0, byte i is i %
// 256, and counting(9'000) ends in 39.
Bytes counting(std::size_t size, std::uint8_t first = 0) {
    Bytes b(size);
    std::iota(b.begin(), b.end(), first);
    return b;
}

// An Art Studio file as many programs write it: without the border byte and the zeros after it.
Bytes short_art_file() {
    // 9,002 is the two bytes of the load address and 9,000 of bitmap data. The border 5 given to
    // the writer is cut off with the rest.
    Bytes file = write_hires_standard_file(*StandardFile::by_id("art"), counting(9'000), 5);
    file.resize(9'002);
    return file;
}

// A file of `size` bytes that loads at `address`, its memory image all zero.
Bytes loading_at(std::uint16_t address, std::size_t size) {
    // `size` counts the two address bytes, so it must be at least 2. The address goes low byte
    // first: 0x3C00 is stored as 00 3C.
    Bytes b(size, 0);
    b[0] = static_cast<std::uint8_t>(address & 0xFF);
    b[1] = static_cast<std::uint8_t>(address >> 8);
    return b;
}

Bytes koala_file() {
    // The last of the 10,001 data bytes is the background. Counting would leave 0x10 there, so it
    // is set to 6, the colour AStandardFileBringsItsColours expects back.
    Bytes data = counting(10'001);
    data.back() = 0x06;
    return write_multicolor_standard_file(*StandardFile::by_id("koala"), data, 0);
}

// `mark` written at `at` in a file of `size` spaces.
Bytes marked(std::string_view mark, std::size_t at, std::size_t size) {
    // The mark has to fit: `at` plus its length may not pass `size`, as the copy doesn't check.
    Bytes b(size, ' ');
    std::copy(mark.begin(), mark.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
}

// Takes the size as text because the sentence groups thousands: 12345 bytes read as "12,345".
std::string no_match(std::string_view size) {
    return fmt::format(
        "Not a picture file Kelvorin knows ({} bytes): it opens Koala Painter (.koa), Advanced Art Studio (.ocp), "
        "Interpaint multicolor (.ipt), Art Studio (.art), Doodle! (.dd), Hi-Eddi (.hed), Interpaint hires (.iph), "
        "SpritePad (.spd) and CharPad (.ctm) projects, sprites (.spr) and charsets (.chr), Kelvorin .bin data and "
        "assembly source, and PNGs.",
        size);
}

TEST(FileName, IsLowerCasedAndSplitIntoExtensionAndTag) {
    struct Case {
        std::string_view name, file, extension, tag;
    };
    // The directory ends at a slash or a backslash, and the tag is what stands between the last
    // two dots: "pic.koa-5.map.bin" gives "map", not "koa-5.map". With one dot, or nothing between
    // two, the tag is empty.
    const Case cases[] = {
        {"dir/PIC.KOA-5.MAP.BIN", "pic.koa-5.map.bin", "bin", "map"},
        {"c:\\x\\pic.hires16-320x25.bin", "pic.hires16-320x25.bin", "bin", "hires16-320x25"},
        {"pic.bin", "pic.bin", "bin", ""},
        {"pic", "pic", "", ""},
        {".bin", ".bin", "bin", ""},
        {"a..bin", "a..bin", "bin", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileNameParts parts = split_file_name(c.name);
        EXPECT_EQ(parts.file, c.file);
        EXPECT_EQ(parts.extension, c.extension);
        EXPECT_EQ(parts.tag, c.tag);
    }
    // The order counts, as the labels follow one another in the sentence that no_match builds.
    EXPECT_EQ(standard_file_labels().front(), "Koala Painter (.koa)");
    EXPECT_EQ(standard_file_labels().back(), "Interpaint hires (.iph)");
}

// What each kind of file comes to: a picture read as some kind, or the sentence it fails with.
TEST(OpenPictureFile, DispatchesInItsOrder) {
    // After the signature come four bytes of a chunk length, 13, and then nothing, so the PNG
    // reader runs out of data.
    const Bytes png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
    Bytes program = counting(100);
    // The load address is $0801, where BASIC programs start on a C64; the other .prg loads at
    // $2000 and isn't taken for a program.
    program[0] = 0x01;
    program[1] = 0x08;
    Bytes not_program = counting(100);
    not_program[0] = 0x00;
    not_program[1] = 0x20;
    const Bytes hires_data = counting(9'000);
    const std::string viewer = "Kelvorin viewer source";

    struct Case {
        std::string_view name;
        Bytes bytes;
        std::string read_as;  // empty: fails with `error`
        std::string error;
    };
    // Neighbouring rows mark limits. The viewer mark is 22 characters long, so at 178 it ends at
    // byte 200 and is found, while at 179 it ends at 201 and isn't. FLI Designer's 17,218 bytes
    // are the address and 17,216 of data, and 17,409 has 191 more. The shorter size needs the .fli
    // name; the longer one opens as .bin too, but not without its load address. The same 10,001
    // bytes are Koala data under a plain .bin name and refused under the ks-3 tag.
    const std::vector<Case> cases = {
        // The signature comes before anything that looks at the name.
        // A PNG goes to the PNG reader whatever its name says.
        {"pic.prg", png, "", "couldn't read the picture: damaged PNG: the PNG data ends too early"},
        {"pic.prg", program, "", c64_program_error().display()},
        {"pic.prg", Bytes{0x01, 0x08}, "", no_match("2")},
        {"pic.prg", not_program, "", no_match("100")},
        {"pic.map.bin", hires_data, "",
         "This is a charset's screen map alone: open its CharPad file (.ctm), its data (.bin) or its project instead."},
        {"pic.colors.bin", hires_data, "",
         "This is a charset's colors alone: open its CharPad file (.ctm), its data (.bin) or its project instead."},
        {"pic.map.txt", hires_data, "hires data (.bin)", ""},
        {"notes.txt", marked(viewer, 178, 300), "",
         "This is a viewer program's source (Kelvorin's Viewer source export): open the picture's project, its PNG or "
         "its data instead."},
        {"notes.txt", marked(viewer, 179, 300), "", no_match("300")},
        {"x.dat", Bytes(12'345, 0x55), "", no_match("12,345")},
        {"PIC.SPR", Bytes(64, 0), "sprites (.spr)", ""},
        {"pic.chr", Bytes(64, 0), "a charset (.chr)", ""},
        {"x.ctm", text_bytes("CTM\x05"), "", "This CharPad file ends too soon."},
        {"pic.spd", Bytes(131, 0), "SpritePad", ""},
        {"pic.spd", Bytes(130, 0), "", no_match("130")},
        // An FLI file by its load address and size under any name, a shorter one only under its own.
        {"pic.fli", Bytes(17'409, 0), "", no_match("17,409")},
        {"pic.bin", loading_at(0x3C00, 17'409), "FLI Designer (.fli)", ""},
        {"pic.fli", loading_at(0x3C00, 17'218), "FLI Designer (.fli)", ""},
        {"pic.xyz", loading_at(0x3C00, 17'218), "", no_match("17,218")},
        {"pic.prg", loading_at(0x4000, 16'385), "AFLI (.afl)", ""},
        {"PIC.BML", loading_at(0x3B00, 17'730), "Blackmail FLI (.bml)", ""},
        {"pic.koa", koala_file(), "Koala Painter", ""},
        {"pic.art", short_art_file(), "Art Studio", ""},
        {"PIC.BIN", koala_file(), "Koala Painter", ""},
        {"pic.bin", counting(10'001), "Koala data (.bin)", ""},
        {"pic.ks-3.bin", counting(10'001), "",
         "This is a bitmap + sprites or FLI + sprites picture's data: it doesn't keep where the conversion put its "
         "sprites, so it can't be opened again. Open its project or its PNG instead."},
        {"pic.xyz", hires_data, "hires data (.bin)", ""},
        {"empty.bin", Bytes{}, "", no_match("0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.bytes.size()) + " bytes");
        const auto opened = open_picture_file(c.bytes, c.name);
        if (c.read_as.empty()) {
            // ASSERT leaves the whole test, so rows after a wrong outcome don't run; going on
            // would read an error or a value that isn't there.
            ASSERT_FALSE(opened);
            EXPECT_EQ(opened.error().display(), c.error);
        } else {
            ASSERT_TRUE(opened) << opened.error().display();
            EXPECT_EQ(opened->read_as, c.read_as);
        }
    }
}

TEST(OpenPictureFile, AStandardFileBringsItsColours) {
    const auto opened = open_picture_file(koala_file(), "pic.koa");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->format, Format::koala);
    EXPECT_EQ(opened->picture.w, 160u);
    EXPECT_EQ(opened->picture.h, 200u);
    EXPECT_EQ(opened->bg, 6);
    EXPECT_FALSE(opened->border);  // Koala Painter keeps none
}

// An FLI file opens as the picture its data shows, with the data's background and line colours.
TEST(OpenPictureFile, AnFliFileBringsItsBackgroundLinesAndNote) {
    constexpr std::string_view NOTE =
        "The FLI bug's columns (the left 24 pixels) show as a C64 shows them, and lines 197-199 with line 196's colors.";
    Bytes bml = loading_at(0x3B00, 17'474);
    std::fill_n(bml.begin() + 2, 200, 0x09);  // every line's background brown ...
    bml[2 + 10] = 0x03;                       // ... but line 10's cyan
    const auto opened = open_picture_file(bml, "pic.bml");
    ASSERT_TRUE(opened) << opened.error().display();
    EXPECT_EQ(opened->format, Format::fli);
    EXPECT_EQ(opened->picture.w, 148u);
    EXPECT_EQ(opened->picture.h, 200u);
    EXPECT_EQ(opened->picture.at(0, 0), 9);
    EXPECT_EQ(opened->picture.at(147, 10), 3);
    EXPECT_EQ(opened->bg, 9);
    ASSERT_TRUE(opened->lines);
    std::vector<OptionalColor> lines(200, std::nullopt);
    lines[10] = 3;
    EXPECT_EQ(opened->lines->bg, lines);
    EXPECT_TRUE(opened->lines->border.empty());
    EXPECT_EQ(opened->note, NOTE);

    // FLI Designer files hold no backgrounds: every line black, without a list.
    const auto designer = open_picture_file(loading_at(0x3C00, 17'409), "pic.fli");
    ASSERT_TRUE(designer);
    EXPECT_EQ(designer->bg, 0);
    EXPECT_FALSE(designer->lines);

    const auto afli = open_picture_file(loading_at(0x4000, 16'385), "pic.afl");
    ASSERT_TRUE(afli);
    EXPECT_EQ(afli->format, Format::afli);
    EXPECT_EQ(afli->picture.w, 296u);
    // No background at all, unlike the FLI Designer picture above, whose background is there and
    // is 0, black.
    EXPECT_FALSE(afli->bg);
    EXPECT_FALSE(afli->lines);
    EXPECT_EQ(afli->note, NOTE);
}

TEST(OpenPictureFile, ADataSourceOpensAsItsData) {
    // The layout mark stands on the second line, so it needn't open the file. The values written
    // are those of counting(9'000), read as hires data by their number.
    std::string source = "; x\n; Kelvorin layout: plain\n";
    for (int i = 0; i < 9'000; ++i) source += fmt::format(".byte {}\n", i % 256);
    const auto opened = open_picture_file(text_bytes(source), "pic.asm");
    ASSERT_TRUE(opened) << opened.error().display();
    EXPECT_EQ(opened->read_as, "Kelvorin assembly source (hires data (.bin))");
    EXPECT_EQ(opened->format, Format::hires);

    // This source parses, and the sentence counts the 5 bytes it yields, not the length of the
    // text.
    const auto small = open_picture_file(text_bytes("; Kelvorin layout: plain\n!byte 1,2,3,4,5\n"), "pic.s");
    ASSERT_FALSE(small);
    EXPECT_EQ(small.error().display(), "The source's 5 bytes aren't a picture's data Kelvorin knows.");
    // The mark past byte 400 isn't looked for.
    const auto late = open_picture_file(marked("Kelvorin layout: plain", 385, 500), "pic.txt");
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().display(), no_match("500"));
}

}  // namespace
}  // namespace kelvorin::core
