/*
 * Pins down the C64 program that build_bitmap_viewer makes from a bitmap, its screen bytes and,
 * for multicolour, its colour bytes. Programs of zero data come from one helper and are checked
 * for layout, notes and labels, then disassembled with da65 and compared with what the assembler
 * recorded. Other tests cover data of wrong sizes and colour numbers above 15. The last one takes
 * a generated picture through conversion, encoding and the viewer, runs it in VICE and compares
 * the screen with the converted pixels.
 */
#include "core/prg/bitmap/plain.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/formats/table.hpp"
#include "core/convert/painted.hpp"
#include "core/convert/prepare.hpp"
#include "core/export/bitmap.hpp"
#include "tests/core/convert/source_pictures.hpp"
#include "tests/core/prg/listing.hpp"
#include "tests/core/prg/vice_screen.hpp"
#include "tests/core/run_tool.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One bit a pixel for 320 by 200 makes 8,000 bytes, and 40 by 25 cells make 1,000.
const Bytes zero_bitmap(8000, 0), zero_cells(1000, 0);

// Passing colour bytes or nullopt is what chooses between multicolour and hires; the same 1,000
// zeros serve as screen and as colours.
Program viewer(bool multicolor, std::uint8_t background = 0, std::uint8_t border = 0) {
    auto program = build_bitmap_viewer(
        zero_bitmap, zero_cells, multicolor ? std::optional(std::span(zero_cells)) : std::nullopt, background, border);
    EXPECT_TRUE(program) << program.error().display();
    return std::move(*program);
}

// Relies on the block order that the golden test checks, with the code second. The result points
// into `program`, so pass a named object that outlives it; std::get throws if that block isn't
// code.
const Block::Code& code_of(const Program& program) { return std::get<Block::Code>(program.blocks.at(1).kind); }

TEST(BitmapViewer, GoldenProgramOfZeroData) {
    // The load address, then $0801 to $081E. SYS2096 jumps to $0830, so the code has to start
    // exactly there.
    const Bytes start{0x01, 0x08, 0x1D, 0x08, 0x0A, 0x00, 0x9E, 0x32, 0x30, 0x39, 0x36, 0x3A, 0x8F, 0x20, 0x4B, 0x45,
                      0x4C, 0x56, 0x4F, 0x52, 0x49, 0x4E, 0x20, 0x56, 0x31, 0x2E, 0x35, 0x2E, 0x37, 0x00, 0x00, 0x00};
    for (const bool multicolor : {false, true}) {
        SCOPED_TRACE(multicolor ? "multicolour" : "hires");
        const Program p = viewer(multicolor);
        // Two bytes of load address and 30,527 from $0801 to $7F3F. Both modes give the same size,
        // so the extra multicolour bytes must fit in the gap after the code.
        ASSERT_EQ(p.prg.size(), 30'529u);
        EXPECT_EQ(Bytes(p.prg.begin(), p.prg.begin() + 32), start);
        // Address a is at file offset 2 + a - $0801, the 2 for the load address: $0830 is at 49.
        // The bytes between the BASIC line and the code must be zero.
        for (std::size_t a = 0x081F; a < 0x0830; ++a) EXPECT_EQ(p.prg[2 + a - 0x0801], 0) << a;
        EXPECT_EQ(p.prg[2 + 0x0830 - 0x0801], 0x78);  // sei
        const Block::Code& code = code_of(p);
        // Multicolour ends $407 = 1,031 bytes later: 1,000 colour bytes and 31 more.
        EXPECT_EQ(0x0830 + code.bytes.size() - 1, multicolor ? 0x0CA9u : 0x08A2u);  // its last byte

        std::vector<std::string> names, descriptions;
        for (const Block& b : p.blocks) names.push_back(b.name), descriptions.push_back(b.description);
        EXPECT_EQ(names, (std::vector<std::string>{"basic", "code", "screen", "bitmap"}));
        EXPECT_EQ(descriptions,
                  (std::vector<std::string>{
                      "the BASIC line: 10 SYS2096:REM KELVORIN V1.5.7",
                      multicolor ? "the viewer, then the color RAM's bytes" : "the viewer",
                      multicolor ? "the screen, a byte a cell, row by row: two of its colors (high, low nybble)"
                                 : "the screen, a byte a cell, row by row: its two colors (high: 1 bits, low: 0 bits)",
                      "the bitmap, cell by cell (8 bytes a cell, 40 cells a row)"}));
        EXPECT_EQ(p.notes.size(), 5u);
        EXPECT_EQ(p.notes.back(), "It never returns: it ends in `main`, a jmp to itself.");
        EXPECT_EQ(p.written_at_run_time, (std::vector<RunTimeRegion>{{0xFFFA, 0xFFFF, "the NMI and IRQ vectors"}}));
        EXPECT_TRUE(p.per_picture.ends_with(": the code is the same for any picture"));

        // Whole sets are compared, so a label added to the viewer fails here until it is listed.
        std::set<std::string> labels;
        for (const auto& [name, address] : code.assembler.labels()) labels.insert(name);
        std::set<std::string> want{"start", "background", "border", "vb", "main", "rti"};
        if (multicolor) want.insert({"copy", "colors"});
        EXPECT_EQ(labels, want);
    }
}

// da65's listing with its labels taken off and label operands back as addresses.
std::vector<std::string> da65_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // Definitions must go before uses are rewritten, or "L0849:" would turn into "$0849:" and
    // stay. In the replacement "$$$1", "$$" is a plain dollar sign and "$1" the four digits: "bne
    // L0849" becomes "bne $0849".
    const std::regex label_def(R"(^L[0-9A-F]{4}:)"), label_use(R"(\bL([0-9A-F]{4})\b)"), blanks(R"(\s+)");
    for (std::string line; std::getline(in, line);) {
        line = std::regex_replace(line, label_def, "");
        line = std::regex_replace(line, label_use, "$$$1");
        line = std::regex_replace(line, blanks, " ");
        // Runs of blanks are single spaces by now, so removing one at each end is enough. A line
        // that held just a label is empty here and is dropped along with comments and directives.
        if (!line.empty() && line.front() == ' ') line.erase(0, 1);
        if (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.empty() || line.front() == ';' || line.front() == '.') continue;
        out.push_back(line);
    }
    return out;
}

TEST(BitmapViewer, Da65ListsTheInstructionsWeEmitted) {
    testing::TempFolder scratch;
    if (!testing::tool_runs("da65", "--version", scratch))
        GTEST_SKIP() << "da65 (cc65) is not installed (scripts/setup)";
    for (const bool multicolor : {false, true}) {
        SCOPED_TRACE(multicolor ? "multicolour" : "hires");
        const Program p = viewer(multicolor, 6, 14);
        const Block::Code& code = code_of(p);
        std::vector<std::string> want;
        // Stays at the full size for hires; in multicolour the data item moves it back to where
        // the colour bytes begin. The last data item wins, so this counts on data coming after the
        // instructions.
        std::size_t instructions_end = code.bytes.size();
        for (const AsmItem& item : code.assembler.items()) {
            if (const auto* instr = std::get_if<AsmItem::Instr>(&item.value))
                want.push_back(testing::listed(code.assembler, *instr));
            if (const auto* bytes = std::get_if<AsmItem::Bytes>(&item.value)) instructions_end = bytes->offset;
        }
        // Fixed text for the first three, as the rest of `want` comes from the assembler itself.
        // $0B has bit 4 of $D011 clear, which turns the display off.
        EXPECT_EQ(want.front(), "sei");
        EXPECT_EQ(want.at(1), "lda #$0B");
        EXPECT_EQ(want.at(2), "sta $D011");
        // The colour bytes stay out, since da65 would list them as instructions.
        testing::put_file(scratch / "code.bin", std::string(code.bytes.begin(), code.bytes.begin() + instructions_end));
        // The start address has to be the real one for branch and jump targets to match the
        // listing.
        const auto run = testing::run_tool(
            {"da65", "--cpu", "6502x", "--start-addr", "0x0830", "--comments", "0", scratch / "code.bin"}, scratch);
        ASSERT_TRUE(run.ok()) << run.err;
        EXPECT_EQ(da65_lines(run.out), want);
    }
}

TEST(BitmapViewer, RefusesDataOfOtherSizes) {
    const std::string message = "a bitmap viewer needs 8,000 bytes of bitmap, 1,000 of screen (and 1,000 of colors)";
    const Bytes b8001(8001, 0), c999(999, 0), c1001(1001, 0);
    struct Case {
        std::string_view name;
        std::span<const std::uint8_t> bitmap, screen;
        std::optional<std::span<const std::uint8_t>> colors;
    };
    for (const Case& c : {Case{"999 colours", zero_bitmap, zero_cells, std::span(c999)},
                          Case{"1,001 colours", zero_bitmap, zero_cells, std::span(c1001)},
                          Case{"an 8,001-byte bitmap", b8001, zero_cells, std::nullopt},
                          Case{"a 999-byte screen", zero_bitmap, c999, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        const auto program = build_bitmap_viewer(c.bitmap, c.screen, c.colors, 0, 0);
        // One comparison covers both outcomes: a program that was built shows up as "built"
        // against the message.
        EXPECT_EQ(program ? "built" : program.error().display(), message);
    }
    // The right sizes with the same zeros do build, so the refusals above are down to size.
    EXPECT_TRUE(build_bitmap_viewer(zero_bitmap, zero_cells, std::nullopt, 0, 0));
}

TEST(BitmapViewer, ColoursAboveFifteenUseTheirLowFourBits) {
    const Program p = viewer(true, 0x1B, 0xF3);
    const Asm& a = code_of(p).assembler;
    // The label table holds these colours as plain values, not addresses: $1B & $0F is $0B and $F3
    // & $0F is $03.
    EXPECT_EQ(a.labels().at("background"), 0x0B);
    EXPECT_EQ(a.labels().at("border"), 0x03);
    const auto& bytes = code_of(p).bytes;
    // The masked value must also reach the code: each sequence loads it and stores it in a colour
    // register, low address byte first. They are searched for, so their place in the code is free
    // to change.
    const Bytes background_store{0xA9, 0x0B, 0x8D, 0x21, 0xD0}, border_store{0xA9, 0x03, 0x8D, 0x20, 0xD0};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), background_store.begin(), background_store.end()), bytes.end());
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), border_store.begin(), border_store.end()), bytes.end());
}

// A smooth gradient, a hard edge, and bars of the palette's 16 colours.
SourcePicture test_picture() {
    const PaletteColors& palette = builtin_palette("colodore");
    return testing_pictures::generated(320, 200, [&](std::uint32_t x, std::uint32_t y) {
        const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); };
        // 320 / 20 gives bars 0 to 15, one a palette colour. Bars of 20 pixels don't line up with
        // cells of 8, so cell 16 to 23 holds the end of bar 0 and the start of bar 1.
        if (y >= 120) {
            const Rgb c = palette_rgb(palette, x / 20);
            return std::array<std::uint8_t, 4>{byte(c.r), byte(c.g), byte(c.b), 255};
        }
        if (x >= 224) return std::array<std::uint8_t, 4>{230, 40, 30, 255};
        // t goes from 0 at x = 0 to 1 at x = 223, the last column before the hard edge. Blue also
        // rises with y, to at most 120 + 119 = 239.
        const float t = static_cast<float>(x) / 223.0f;
        return std::array<std::uint8_t, 4>{byte(20 + 220 * t), byte(30 + 180 * t), byte(120 - 60 * t + y), 255};
    });
}

Conversion converted(Format format) {
    Settings s;
    s.format = format;
    s.w = describe_format(format).w;
    s.h = describe_format(format).h;
    // Preparing the source and converting it must use the same effective settings.
    const Settings eff = s.effective();
    auto source = prepare_source(test_picture(), eff, std::nullopt);
    EXPECT_TRUE(source);
    auto conversion = convert_picture(eff, &*source);
    EXPECT_TRUE(conversion) << conversion.error().display();
    return std::move(*conversion);
}

TEST(BitmapViewer, TheC64ShowsTheConvertedPicturePixelForPixel) {
    KELVORIN_NEED_VICE(vice);
    for (const Format format : {Format::hires, Format::koala}) {
        SCOPED_TRACE(Format(format).name());
        const Conversion c = converted(format);
        const FormatInfo& info = describe_format(format);
        // Checked before encoding: a cell with too many colours couldn't be shown exactly, and the
        // comparison of screens would fail for a reason outside the viewer.
        ASSERT_TRUE(
            cells_over_limit(c.pixels, info.cells, c.background, c.settings.cells.reserve, std::nullopt).empty());
        const std::set<std::uint8_t> used(c.pixels.data.begin(), c.pixels.data.end());
        EXPECT_EQ(used.size(), 16u) << "the test picture should use every colour";

        const bool multicolor = format == Format::koala;
        const std::uint8_t border = 14;
        // Both encoders put the bitmap at 0 and the screen at 8,000; the multicolour one adds the
        // colours at 9,000. `shown` equal to the pixels proves the encoding lost nothing, so a
        // later difference points at the viewer or its run.
        std::vector<std::uint8_t> data;
        std::uint8_t background = 0;
        if (multicolor) {
            MulticolorBitmap m = encode_koala_data(c, c.pixels);
            EXPECT_EQ(m.shown, c.pixels);
            data = std::move(m.data);
            background = m.background;
        } else {
            HiresBitmap h = encode_hires_bitmap(c.pixels, c.palette);
            EXPECT_EQ(h.shown, c.pixels);
            data = std::move(h.data);
        }
        const std::span<const std::uint8_t> bytes(data);
        const auto program =
            build_bitmap_viewer(bytes.first(8000), bytes.subspan(8000, 1000),
                                multicolor ? std::optional(bytes.subspan(9000, 1000)) : std::nullopt, background, border);
        ASSERT_TRUE(program) << program.error().display();
        const auto shot = vice.run(program->prg);
        ASSERT_TRUE(shot) << shot.error();
        // The expected image includes the border in colour 14, so the border setting is tested
        // too.
        const IndexImage want =
            testing::expected_screen(c.pixels, info.px, place_on_screen(format, c.pixels.w, c.pixels.h), border);
        EXPECT_EQ(testing::screen_diff(want, *shot), "");
    }
}

}  // namespace
}  // namespace kelvorin::core
