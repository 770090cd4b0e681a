/*
 * Checks write_data_source, which turns a picture's raw bytes into assembly text, and
 * read_data_source, which turns such text back into bytes and a layout word. The first tests feed
 * in counted bytes, so the value on a line gives away its offset in the data. The later ones
 * export converted photos, open the result with open_picture_file and compare pixels, then have
 * acme, 64tass and ca65 with ld65 build the same text and compare their output with the raw data.
 */
#include "core/export/source.hpp"

#include "core/export/bin_data.hpp"
#include "core/export/mod.hpp"
#include "core/export/open.hpp"
#include "core/formats/table.hpp"
#include "tests/core/export/converted.hpp"
#include "tests/core/export/fake_picture.hpp"
#include "tests/core/run_tool.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::TempFolder;

// The fill wraps after 255, so the byte at offset n is n % 256 and the expected values below can
// be worked out from their offsets: 8,960 holds 0, 10,085 holds 101 ($65).
Bytes counting(std::size_t size) {
    Bytes b(size);
    std::iota(b.begin(), b.end(), std::uint8_t{0});
    return b;
}

Bytes text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Splits on line feeds and drops them. Text after the last line feed isn't returned: "a\nb" gives
// just "a", and the check after the loop reports the leftover without stopping the test, so the
// caller still gets its vector.
std::vector<std::string> lines_of(const Bytes& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::uint8_t b : bytes) {
        if (b == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(b);
        }
    }
    EXPECT_TRUE(line.empty()) << "the text ends with a line feed";
    return lines;
}

// The image serves for its size and format alone. The bytes to write come from `data`, which
// needn't belong to a picture, so a test can pass data that is too short, too long or has a
// made-up sprite count.
std::string source_of(Format format, std::size_t w, std::size_t h, const Bytes& data, std::string_view layout,
                      Assembler assembler) {
    const Conversion c = testing::conversion_of(format, IndexImage(w, h));
    const Bytes text = write_data_source(c, data, layout, assembler);
    return {text.begin(), text.end()};
}

std::size_t count_lines_starting(const std::vector<std::string>& lines, std::string_view start) {
    return static_cast<std::size_t>(std::ranges::count_if(lines, [&](const std::string& l) { return l.starts_with(start); }));
}

TEST(WriteDataSource, HiresForEachDialect) {
    const Bytes data = counting(9'000);
    const Conversion c = testing::conversion_of(Format::hires, IndexImage(320, 200));
    const auto acme = lines_of(write_data_source(c, data, "", Assembler::acme));
    // Stops the test if the header or the first block is missing, as indexes up to 8 are read next
    // without another check.
    ASSERT_GE(acme.size(), 9u);
    EXPECT_EQ(acme[0], "; Hires bitmap, 320 x 200: exported by Kelvorin for ACME");
    EXPECT_EQ(acme[1], "; Kelvorin layout: plain");
    EXPECT_EQ(acme[2], "; 9,000 bytes in all, no load address:");
    EXPECT_EQ(acme[3],
              ";   bitmap           +0       8,000 bytes  the bitmap, cell by cell (8 bytes an 8 x 8 cell, 40 cells a "
              "row), bit 7 the leftmost pixel: 1 the screen's high nybble, 0 its low nybble");
    EXPECT_EQ(acme[4], ";   screen           +8000    1,000 bytes  a byte a cell, row by row: its two colors");
    EXPECT_EQ(acme[5],
              "; Kelvorin's viewer: VIC bank 1 ($DD00 = $02), bitmap $6000, screen $4000 ($D018 = $08); $D011 = $3B, "
              "$D016 = $08.");
    EXPECT_EQ(acme[6], "");
    EXPECT_EQ(acme[7], "bitmap");
    EXPECT_EQ(acme[8], "    !byte $00,$01,$02,$03,$04,$05,$06,$07,$08,$09,$0a,$0b,$0c,$0d,$0e,$0f");
    // The bitmap is written 16 bytes a line and the screen 40, a line for a row of cells: 8,000 /
    // 16 = 500 lines and 1,000 / 40 = 25.
    EXPECT_EQ(count_lines_starting(acme, "    !byte"), 500u + 25u);
    // Matches a whole line, so the header line that mentions the screen isn't found. From the
    // label to the end are the label and 25 rows; 39 commas separate 40 bytes, and the last row
    // starts at 8,000 + 24 × 40 = 8,960.
    const auto screen = std::ranges::find(acme, "screen");
    ASSERT_NE(screen, acme.end());
    EXPECT_EQ(std::distance(screen, acme.end()), 26);
    EXPECT_EQ(std::ranges::count(screen[1], ','), 39);
    EXPECT_EQ(acme.back().substr(0, 14), "    !byte $00,");  // 8,960 % 256 = 0

    // The dialects differ in comment sign, label colon and byte directive but not in line
    // positions, so the indexes used for ACME hold here too.
    const auto kick = lines_of(write_data_source(c, data, "", Assembler::kickass));
    EXPECT_EQ(kick[0], "// Hires bitmap, 320 x 200: exported by Kelvorin for KickAssembler");
    EXPECT_EQ(kick[7], "bitmap:");
    EXPECT_EQ(kick[8].substr(0, 14), "    .byte $00,");
    const auto tass = lines_of(write_data_source(c, data, "", Assembler::ca65));
    EXPECT_EQ(tass[0], "; Hires bitmap, 320 x 200: exported by Kelvorin for 64tass / ca65");
    EXPECT_EQ(tass[7], "bitmap:");
    EXPECT_EQ(tass[8].substr(0, 14), "    .byte $00,");
}

TEST(WriteDataSource, SpriteBlocksFollowTheirCountAndTheData) {
    // The Koala data takes 10,001 bytes, then come two sprite colors and, at offset 10,003, the
    // count. Three sprites add 3 × 6 = 18 bytes of records and 3 × 64 = 192 of blocks.
    Bytes data = counting(10'004 + 18 + 192);
    data[10'003] = 3;
    const auto lines = lines_of(text_bytes(source_of(Format::koalaspr, 160, 200, data, "ks-3", Assembler::kickass)));
    EXPECT_EQ(lines[1], "// Kelvorin layout: ks-3");
    EXPECT_EQ(lines[10], "//   sprite_records   +10004      18 bytes  a record a sprite: X low, X high (the sprite "
                         "registers' 24 + x), Y (the register: 50 + y, with the borders open the low byte of 18 + y), "
                         "its own color, flags (bit 0 multicolor, bit 1 behind the bitmap, bit 2 Y is a raster line past "
                         "255), its hardware sprite 0-7");
    EXPECT_EQ(lines[12],
              "// Kelvorin's viewer: VIC bank 1, screen $4000, sprite blocks from $4400 (pointer 16 on), bitmap $6000; "
              "the sprites multiplexed by raster interrupts.");
    // A record is one line of six bytes, so the label and three records fill indexes 0 to 3 and a
    // blank line follows at 4.
    const auto records = std::ranges::find(lines, "sprite_records:");
    ASSERT_NE(records, lines.end());
    EXPECT_EQ(records[1], "    .byte $14,$15,$16,$17,$18,$19");  // 10,004 % 256 = 20
    EXPECT_EQ(records[4], "");
    // A sprite takes 23 lines: its comment, 21 lines for the first 63 bytes and one for the last.
    // The comments therefore fall at 1, 24 and 47. The blocks start at 10,022, which puts the
    // first one's last byte at 10,022 + 63 = 10,085.
    const auto blocks = std::ranges::find(lines, "sprite_blocks:");
    ASSERT_NE(blocks, lines.end());
    EXPECT_EQ(blocks[1], "    // sprite 0");
    EXPECT_EQ(blocks[23], "    .byte $65");  // the 64th byte, alone: 10,085 % 256 = 101
    EXPECT_EQ(blocks[24], "    // sprite 1");
    EXPECT_EQ(blocks[47], "    // sprite 2");
    EXPECT_EQ(std::distance(blocks, lines.end()), 1 + 3 * 23);

    // No sprites: the three single bytes only.
    Bytes none = counting(10'004);
    none[10'003] = 0;
    const std::string plain = source_of(Format::koalaspr, 160, 200, none, "", Assembler::acme);
    EXPECT_NE(plain.find("\nsprite_count\n    !byte $00\n"), std::string::npos);
    EXPECT_EQ(plain.find("sprite_records"), std::string::npos);
    // A count promising more than the data holds: the records shortened, the blocks dropped.
    Bytes short_data = counting(10'010);
    short_data[10'003] = 3;
    // After the count 6 bytes are left where three records want 18, so the header must give the
    // size that is there and not the one promised.
    const std::string cut = source_of(Format::koalaspr, 160, 200, short_data, "", Assembler::acme);
    EXPECT_NE(cut.find(";   sprite_records   +10004       6 bytes"), std::string::npos);
    EXPECT_EQ(cut.find("sprite_blocks"), std::string::npos);
}

TEST(WriteDataSource, FitsTheBlocksToTheData) {
    // Empty data: the header and the notes alone.
    const auto empty = lines_of(text_bytes(source_of(Format::hires, 320, 200, {}, "", Assembler::acme)));
    // The four lines are the title, the layout, the total and the viewer's addresses. With no
    // bytes there is no part to list or label.
    ASSERT_EQ(empty.size(), 4u);
    EXPECT_EQ(empty[2], "; 0 bytes in all, no load address:");
    EXPECT_TRUE(empty[3].starts_with("; Kelvorin's viewer:"));
    // Longer data: the last block takes the rest.
    const std::string longer = source_of(Format::hires, 320, 200, counting(9'010), "", Assembler::acme);
    EXPECT_NE(longer.find(";   screen           +8000    1,010 bytes"), std::string::npos);

    // Two pixels share a byte: 384 × 240 / 2 = 46,080.
    const std::string full = source_of(Format::hires16full, 384, 240, counting(46'080), "hires16full", Assembler::ca65);
    EXPECT_NE(full.find("\n; Kelvorin layout: hires16full\n"), std::string::npos);
    EXPECT_NE(full.find(";   picture          +0      46,080 bytes  384 x 240 pixels"), std::string::npos);
}

TEST(PushCommentLine, PutsASpaceOnlyBeforeText) {
    std::string out;
    push_comment_line(out, ";", "");
    push_comment_line(out, "//", "x");
    EXPECT_EQ(out, ";\n// x\n");
}

TEST(ReadDataSource, ReadsTheByteLinesAndTheLayoutWord) {
    struct Case {
        std::string text;
        Bytes data;
        std::string layout;  // or the failure, when `fails`
        bool fails = false;
    };
    // The good cases show what is read: hex in either letter case, decimal, a leading plus, both
    // comment signs, tabs and carriage returns. The first layout line wins, and the word plain
    // comes back as an empty layout. A directive after a label, in capitals or of another kind is
    // skipped without an error, so the third case has no data. A value must fit a byte: $100 (256)
    // is refused, as are a minus sign, a missing number and a number too long for 64 bits.
    const std::vector<Case> cases = {
        {"; Kelvorin layout: koa-1\n!byte $0A, $0a ,10,+10\n", {10, 10, 10, 10}, "koa-1"},
        {"// Kelvorin layout:   plain  \r\n\t.byte $ff // end\r\n!by 1;x\r\n", {255, 1}, ""},
        {"; Kelvorin layout: a\n; Kelvorin layout: b\nlabel: .byte 1\n.fill 3\n.BYTE 2\n", {}, "a"},
        {"; Kelvorin layout: a\n", {}, "a"},
        {"; Kelvorin layout: a\n!byte $100\n", {}, "The source has a byte Kelvorin can't read: $100", true},
        {"; Kelvorin layout: a\n!byte 1,,2\n", {}, "The source has a byte Kelvorin can't read: ", true},
        {"; Kelvorin layout: a\n!byte 1,\n", {}, "The source has a byte Kelvorin can't read: ", true},
        {"; Kelvorin layout: a\n.byte\n", {}, "The source has a byte Kelvorin can't read: ", true},
        {"; Kelvorin layout: a\n!byte -1\n", {}, "The source has a byte Kelvorin can't read: -1", true},
        {"; Kelvorin layout: a\n!byte $+\n", {}, "The source has a byte Kelvorin can't read: $+", true},
        {"; Kelvorin layout: a\n!byte 99999999999999999999\n", {},
         "The source has a byte Kelvorin can't read: 99999999999999999999", true},
        {"!byte 1,2\n", {}, "Not a Kelvorin assembly source (it has no \"Kelvorin layout\" line).", true},
        {"; Kelvorin layout: a\n!byte \xff\n", {}, "The source isn't text.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = read_data_source(text_bytes(c.text));
        if (c.fails) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().display(), c.layout);
        } else {
            ASSERT_TRUE(read) << read.error().display();
            EXPECT_EQ(read->data, c.data);
            EXPECT_EQ(read->layout, c.layout);
        }
    }
}

// The raw-data tag the export names the data with, for the formats these tests export.
std::string tag_of(const Settings& s) {
    // 64 MHz adds nothing to a tag. A mixed picture of 200 lines with its band from 64 to 128, at
    // 48 MHz, gives mixed-h200-y64-128-, then the chunky kind's name, then -48. Formats that reach
    // the default get an empty tag.
    const std::string_view clock = s.clock == Clock::mhz48 ? "-48" : "";
    switch (s.format) {
    case Format::chunky80: return fmt::format("chunky80{}", clock);
    case Format::hires16full: return "hires16full";
    case Format::mixed: return fmt::format("mixed-h{}-y{}-{}-{}{}", s.h, s.mixed.y0, s.mixed.y1, s.mixed.chunky.name(), clock);
    default: return "";
    }
}

// What an opened file is checked against. The picture to match is `shown`, not the conversion's
// own pixels.
struct Exported {
    Conversion conversion;
    Bytes data;
    IndexImage shown;
    std::string tag;
};

Exported export_photo(Format format) {
    Conversion c = testing::converted_photo(format);
    auto data = native_data(c, c.pixels);
    // Throws because GoogleTest's ASSERT macros can't be used in a function that returns a value;
    // the exception is reported as a failure of the running test.
    if (!data) throw std::runtime_error(data.error().display());
    // The shown picture and the tag are taken from `c` before the return moves it away.
    IndexImage shown = picture_as_shown(c, c.pixels);
    std::string tag = tag_of(c.settings);
    return {std::move(c), std::move(*data), std::move(shown), std::move(tag)};
}

void expect_same_picture(const Result<OpenedFile>& opened, const Exported& e) {
    // A fatal check leaves just this helper, so the caller runs on and has to test the result
    // itself before reading it.
    ASSERT_TRUE(opened) << opened.error().display();
    EXPECT_EQ(opened->format, e.conversion.settings.format);
    EXPECT_EQ(opened->picture.w, e.shown.w);
    EXPECT_EQ(opened->picture.h, e.shown.h);
    EXPECT_TRUE(opened->picture.data == e.shown.data);
    if (e.conversion.settings.format == Format::mixed) {
        EXPECT_EQ(opened->mixed, e.conversion.settings.mixed);
        EXPECT_EQ(opened->clock, e.conversion.settings.clock);
    }
}

// The formats built with the real assemblers. export_photo takes their tags from tag_of, so a
// format added here that needs a tag must have a case there.
constexpr std::array<Format, 5> ROUND_TRIP_FORMATS{Format::hires, Format::koala, Format::chunky80, Format::hires16full,
                                                   Format::mixed};

// Every converting format's raw data and data source, as the export writes and names them, open
// again as the same picture: the source's layout line carries the tag as the file name does. (The
// bitmaps with sprites and FLI + sprites are refused by name, as the opener's tests show.)
TEST(DataSource, BinAndSourceExportsOpenAgainToTheSamePicture) {
    // The raced formats whose viewer runs at either clock name the clock in their tag.
    const auto clocked = [](Format f) { return f == Format::mixed || f == Format::chunky160 || f == Format::chunky80; };
    std::vector<Conversion> conversions;
    for (std::size_t i = 0; i < Format::count(); ++i) {
        const Format format = *Format::from_index(i);
        const FormatFamily family = describe_format(format).family;
        if (format_code(format).solve == nullptr || family == FormatFamily::bitmap_sprites ||
            family == FormatFamily::fli_sprites)
            continue;
        conversions.push_back(testing::converted_photo(format));
        if (clocked(format))
            conversions.push_back(testing::converted_photo(format, [](Settings& s) { s.clock = Clock::mhz48; }));
    }
    // Guards against a filter that skips too much: with no conversions the loop below would pass
    // without checking anything.
    ASSERT_GE(conversions.size(), 12u);  // every converting format, the clocked ones at both clocks
    for (const Conversion& c : conversions) {
        SCOPED_TRACE(fmt::format("{} at {} MHz", c.settings.format.name(), c.settings.clock.name()));
        const IndexImage shown = picture_as_shown(c, c.pixels);
        const auto data = export_picture(c, c.pixels, "bin", {});
        ASSERT_TRUE(data) << data.error().display();
        const Exported e{c, *data, shown, ""};
        expect_same_picture(open_picture_file(*data, export_file_name(c, c.pixels, "bin", "pic", *data)), e);
        for (const Assembler assembler : {Assembler::kickass, Assembler::acme, Assembler::ca65}) {
            SCOPED_TRACE(assembler.name());
            ExportOptions options;
            options.asm_ = assembler;
            const auto source = export_picture(c, c.pixels, "asm", options);
            ASSERT_TRUE(source) << source.error().display();
            const auto opened = open_picture_file(*source, export_file_name(c, c.pixels, "asm", "pic", *source));
            expect_same_picture(opened, e);
            if (opened && clocked(c.settings.format)) {
                // An opened file may leave its clock unset, which counts as 64 MHz.
                EXPECT_EQ(opened->clock.value_or(Clock::mhz64), c.settings.clock);
            }
        }
    }
    // A source written with the file name's dot before its tag, as earlier versions wrote it, opens the same.
    const Exported chunky = export_photo(Format::chunky160);
    // The name pic.asm gives no format away, so the layout line in the text has to.
    expect_same_picture(open_picture_file(write_data_source(chunky.conversion, chunky.data, ".chunky160", Assembler::acme),
                                          "pic.asm"),
                        chunky);
}

Bytes file_bytes(const std::string& path) {
    const std::string text = testing::file_text(path);
    return {text.begin(), text.end()};
}

// Each dialect's source, built by the real assembler, is the .bin export byte for byte. ld65's
// "none" target keeps its stack below $8000; moved to the top of memory, the full-screen data fits.
TEST(DataSource, RealAssemblersBuildTheSameBytes) {
    const TempFolder scratch;
    for (const auto& [tool, flag] : {std::pair{"acme", "--version"}, std::pair{"64tass", "--version"},
                                     std::pair{"ca65", "--version"}, std::pair{"ld65", "--version"}})
        if (!testing::tool_runs(tool, flag, scratch)) GTEST_SKIP() << tool << " isn't installed (scripts/setup)";
    const std::string dir = scratch.path();
    for (const Format format : ROUND_TRIP_FORMATS) {
        SCOPED_TRACE(std::string(format.name()));
        const Exported e = export_photo(format);
        const auto text = [&](Assembler a) {
            const Bytes source = write_data_source(e.conversion, e.data, e.tag, a);
            return std::string(source.begin(), source.end());
        };
        testing::put_file(dir + "/pic.asm", text(Assembler::acme));
        // The exported text sets no address, and acme needs one before it can place bytes. The
        // wrapper sets it from outside, and the plain output format leaves that address out of the
        // file, so the bytes compare directly.
        testing::put_file(dir + "/wrapper.asm", "* = $1000\n!source \"" + dir + "/pic.asm\"\n");
        const auto acme = testing::run_tool({"acme", "-f", "plain", "-o", dir + "/acme.bin", dir + "/wrapper.asm"}, scratch);
        ASSERT_TRUE(acme.ok()) << acme.err << acme.out;
        EXPECT_TRUE(file_bytes(dir + "/acme.bin") == e.data) << "acme";

        // 64tass and ca65 share one dialect, so this file goes to both.
        testing::put_file(dir + "/pic.s", text(Assembler::ca65));
        // Without --nostart 64tass would write a load address, two extra bytes in front of the
        // data.
        const auto tass = testing::run_tool({"64tass", "--quiet", "--nostart", "-o", dir + "/tass.bin", dir + "/pic.s"}, scratch);
        ASSERT_TRUE(tass.ok()) << tass.err << tass.out;
        EXPECT_TRUE(file_bytes(dir + "/tass.bin") == e.data) << "64tass";

        const auto ca65 = testing::run_tool({"ca65", "-o", dir + "/pic.o", dir + "/pic.s"}, scratch);
        ASSERT_TRUE(ca65.ok()) << ca65.err << ca65.out;
        // ca65 gives an object file; its bytes can be compared once ld65 has linked them.
        const auto ld65 = testing::run_tool({"ld65", "-t", "none", "-D", "__STACKSTART__=$10000", "-o", dir + "/ca65.bin", dir + "/pic.o"}, scratch);
        ASSERT_TRUE(ld65.ok()) << ld65.err << ld65.out;
        EXPECT_TRUE(file_bytes(dir + "/ca65.bin") == e.data) << "ca65";
    }
}

}  // namespace
}  // namespace kelvorin::core
