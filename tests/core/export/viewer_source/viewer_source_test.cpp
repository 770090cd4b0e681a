/*
 * Tests the writer that turns a built viewer program into assembler source for ACME and
 * KickAssembler. Code and data become Blocks, the Blocks become a Program, and the writer gets
 * that Program with the settings of a picture format, a dialect and an optional file name. Two
 * tests compare the whole text with golden strings, so a change to the header's wording, wrapping
 * or layout must be made in those strings too; the others check single lines, fragments or errors.
 * Where the acme tool runs, the generated source is also assembled and compared with the program's
 * own bytes.
 */
#include "core/export/viewer_source/viewer_source.hpp"

#include "core/catalogue/catalogue.hpp"
#include "tests/core/export/viewer_source/fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using enum AddrMode;

using testing::settings_of;

// A small program of every kind of block: the BASIC line, code in three stretches, a data block
// with a note and parts.
Program small_program(bool timed) {
    Asm a(0x0830);
    // Names given with label_at come out as equates ahead of the first block. border at $D020
    // can't fit in one byte, so its store carries no size mark; zp at $FB could be read as either
    // size, so its load is written lda+1 zp for ACME and lda.zp zp for KickAssembler.
    a.label_at("border", 0xD020).label_at("zp", 0xFB);
    // Only this comment's text depends on `timed`; the instructions, and so the bytes, are the
    // same in both variants.
    a.label("start").comment(timed ? "timed: on its line" : "set up").op_imm("lda", 2).op_label("sta", Abs, "border");
    a.op_label("jmp", Abs, "far");
    // The first stretch is 2 + 3 + 3 = 8 bytes, $0830-$0837. org then opens a piece of its own at
    // $0900, with its own line in the memory map, and the gap $0838-$08FF is listed as free RAM.
    a.org("the far part", 0x0900).label("far").op_label("lda", Zp, "zp").op_label("jmp", Abs, "start");
    // The table's label has the same name as the data block below. The source can define a name
    // just once, so the golden texts call this one screen_2 and leave screen to the block.
    a.org("the table", 0x0A00).label("screen").label_table({Operand::Lo{"far"}, Operand::Hi{"far"}});
    // The line break in the description has to come out as a space: inside a header comment it
    // would end the comment and leave "itself" as code.
    Result<Block> code = Block::code("viewer", "the viewer\nitself", std::move(a));
    // GoogleTest's ASSERT macros need a function that returns void, so a failed build leaves this
    // helper as an exception, which fails the calling test with the error's text.
    if (!code) throw std::runtime_error(code.error().display());
    // The quotes and the multiplication sign are UTF-8 here and must be plain ASCII in the source.
    // The closing 4 shows up there as the row length: a run of five bytes prints as $04 to $07,
    // then $08 on a line of its own.
    Block data = Block::data(0x4000, "screen", "the \xE2\x80\x9Cscreen\xE2\x80\x9D, 2 \xC3\x97 4 bytes",
                             Bytes{1, 2, 3, 4, 5, 6, 7, 8}, 4);
    // The golden texts carry this sentence as the message of a build check that the low byte of
    // screen is 0, which holds at $4000.
    data.note = "the screen starts a page";
    // The first section takes bytes 1 to 3. The second asks for 20 where five are left, which
    // covers a section that runs past the data: it ends with the last byte.
    data = Block::with_sections(std::move(data), {{3, "the first three"}, {20, "the rest"}});
    // The address handed to the BASIC block becomes the decimal SYS target, $0830 = 2096. The
    // block fills $0801-$082F, with zeros after its text up to the code.
    Result<Program> program = Program::build({Block::basic(0x0830), std::move(*code), std::move(data)},
                                             {"one thing", "and another, long enough to wrap past the line's end: "
                                                           "words words words words words words words words words words words"});
    if (!program) throw std::runtime_error(program.error().display());
    // Dereferencing the result gives an lvalue, so without the move the whole program would be
    // copied.
    return std::move(*program);
}

// Runs the writer and records a failure without stopping the test: on an error the caller goes on
// with an empty string rather than reading a value that isn't there.
std::string source_of(const Program& program, Assembler dialect, const std::optional<std::string>& name,
                      Format format = Format::hires) {
    const Result<std::string> text = write_viewer_source(settings_of(format), program, dialect, name);
    // The streamed part is evaluated only when the expectation fails, so error() is not called on
    // a successful result.
    EXPECT_TRUE(text) << text.error().display();
    return text ? *text : std::string();
}

// The whole ACME source of the small program, as it is meant to read.
constexpr std::string_view SMALL_ACME = R"golden(; Hires bitmap, 320 x 200: Kelvorin viewer source for ACME
; The viewer of Kelvorin's "C64 program" export as source: assembled unchanged, it builds the same .prg, byte for
; byte.
;
; Machine: Shows the picture. LOAD and RUN it on any C64, PAL or NTSC (or an emulator).
;
; Build: acme -f cbm -o viewer.prg --strict-segments viewer.asm
;
; Memory map, loaded (each part at its fixed address; zeros between):
;   $0801-$082F  basic          the BASIC line: 10 SYS2096:REM KELVORIN V1.5.7
;   $0830-$0837  viewer         the viewer itself
;   $0900-$0904  viewer         the far part
;   $0A00-$0A01  viewer         the table
;   $4000-$4007  screen         the "screen", 2 x 4 bytes
; Free RAM (with $01 = $35: RAM under BASIC and the KERNAL; I/O at $D000-$DFFF; zero page below): $0200-$0800,
; $0838-$08FF, $0905-$09FF, $0A02-$3FFF, $4008-$CFFF, $E000-$FFFF.
;
; Entry: start ($0830), from the BASIC line: LOAD and RUN the .prg.
;
; What it uses and assumes:
;   - one thing
;   - and another, long enough to wrap past the line's end: words words words words words words words words words
;     words words
;
; Nothing is timed. The !if ... !error lines fail the build when a part grows into the next. Operand sizes are
; forced (+2, +1) where the assembler could choose another.

    !cpu 6510

border = $d020
zp = $fb

* = $0801
    ; 10 SYS: the next line's address, the line number, the SYS token
    !byte $1d,$08,$0a,$00,$9e
    !text "2096"
    ; :REM KELVORIN V1.5.7, the program's end, zeros to the code
    !byte $3a,$8f,$20,$4b,$45,$4c,$56,$4f,$52,$49,$4e,$20,$56,$31,$2e,$35
    !byte $2e,$37,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00
    !byte $00,$00,$00,$00,$00,$00
!if * > $0830 { !error "basic runs into viewer at $0830" }

* = $0830
start
    ; set up
    lda #$02
    sta border
    jmp far
!if * > $0900 { !error "viewer runs into viewer at $0900" }

* = $0900
far
    lda+1 zp
    jmp start
!if * > $0a00 { !error "viewer 2 runs into viewer at $0A00" }

* = $0a00
screen_2
    !byte <far,>far
!if * > $4000 { !error "viewer 3 runs into screen at $4000" }

* = $4000
; the "screen", 2 x 4 bytes
screen
    !if (<screen) != 0 { !error "the screen starts a page" }
    ; the first three
    !byte $01,$02,$03
    ; the rest
    !byte $04,$05,$06,$07
    !byte $08

!if start != $0830 { !error "the BASIC line's SYS 2096 must be start's address" }
)golden";

TEST(ViewerSource, TheWholeSourceOfASmallProgram) {
    const Program program = small_program(false);
    const std::string source = source_of(program, Assembler::acme, std::nullopt);
    // The text is compared before the tool is looked for, so this half of the test also counts on
    // a machine without acme.
    EXPECT_EQ(source, SMALL_ACME);
    testing::TempFolder scratch;
    if (!testing::tool_runs("acme", "--version", scratch)) GTEST_SKIP() << "acme is not installed (scripts/setup)";
    const testing::AcmeBuild built = testing::acme_build(source, scratch);
    EXPECT_TRUE(built.run.ok()) << built.run.err;
    // Proves the header's promise: the assembled source must equal the bytes the program was built
    // with, including the zeros between the parts.
    EXPECT_EQ(built.prg, program.prg);
}

// The KickAssembler source of the small program with timed code, a run-time region and a text of
// what differs per picture: KickAssembler isn't packaged here, so its source is checked line by line.
constexpr std::string_view TIMED_KICKASS = R"golden(// Hires bitmap, 320 x 200: Kelvorin viewer source for KickAssembler
// The viewer of Kelvorin's "C64 program" export as source: assembled unchanged, it builds the same .prg, byte for
// byte.
//
// Machine: Shows the picture. LOAD and RUN it on any C64, PAL or NTSC (or an emulator).
//
// Build: java -jar KickAss.jar "My Pic.asm" -o "My Pic.prg"
//
// Per picture: the screen.
//
// Memory map, loaded (each part at its fixed address; zeros between):
//   $0801-$082F  basic          the BASIC line: 10 SYS2096:REM KELVORIN V1.5.7
//   $0830-$0837  viewer         the viewer itself
//   $0900-$0904  viewer         the far part
//   $0A00-$0A01  viewer         the table
//   $4000-$4007  screen         the "screen", 2 x 4 bytes
// Written at run time:
//   $FFFA-$FFFF  the vectors
// Free RAM (with $01 = $35: RAM under BASIC and the KERNAL; I/O at $D000-$DFFF; zero page below): $0200-$0800,
// $0838-$08FF, $0905-$09FF, $0A02-$3FFF, $4008-$CFFF, $E000-$FFF9.
//
// Entry: start ($0830), from the BASIC line: LOAD and RUN the .prg.
//
// What it uses and assumes:
//   - one thing
//   - and another, long enough to wrap past the line's end: words words words words words words words words words
//     words words
//
// Code marked cycle-exact counts cycles, and code marked timed must land on its raster lines: don't edit it, or
// move it across a page. The .errorif lines fail the build when an edit breaks what the program needs (a part
// grown into the next, a loop moved across a page, a table moved off its page's start). Operand sizes are forced
// (.abs, .zp) where the assembler could choose another.

.cpu _6502

.label border = $d020
.label zp = $fb

*= $0801 "basic"
    // 10 SYS: the next line's address, the line number, the SYS token
    .byte $1d,$08,$0a,$00,$9e
    .text "2096"
    // :REM KELVORIN V1.5.7, the program's end, zeros to the code
    .byte $3a,$8f,$20,$4b,$45,$4c,$56,$4f,$52,$49,$4e,$20,$56,$31,$2e,$35
    .byte $2e,$37,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00
    .byte $00,$00,$00,$00,$00,$00
.errorif * > $0830, "basic runs into viewer at $0830"

*= $0830 "viewer"
start:
    // timed: on its line
    lda #$02
    sta border
    jmp far
.errorif * > $0900, "viewer runs into viewer at $0900"

*= $0900 "viewer 2"
far:
    lda.zp zp
    jmp start
.errorif * > $0a00, "viewer 2 runs into viewer at $0A00"

*= $0a00 "viewer 3"
screen_2:
    .byte <far,>far
.errorif * > $4000, "viewer 3 runs into screen at $4000"

*= $4000 "screen"
// the "screen", 2 x 4 bytes
screen:
    .errorif (<screen) != 0, "the screen starts a page"
    // the first three
    .byte $01,$02,$03
    // the rest
    .byte $04,$05,$06,$07
    .byte $08

.errorif start != $0830, "the BASIC line's SYS 2096 must be start's address"
)golden";

TEST(ViewerSource, TheWholeKickAssemblerSourceOfATimedProgram) {
    Program program = small_program(true);
    // The region gets its own list in the header and leaves the free RAM, whose last range now
    // ends at $FFF9 instead of $FFFF. The second argument becomes the "Per picture" line.
    program.set_written_at_run_time({{0xFFFA, 0xFFFF, "the vectors"}}, "the screen");
    // The space in the file name makes the build line quote both names.
    EXPECT_EQ(source_of(program, Assembler::kickass, "My Pic.asm"), TIMED_KICKASS);
}

// The lines of `text`.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // An empty line gives an empty string, so positions relative to a found line stay right. Text
    // after the last line break is dropped: "a\n\nb" gives "a" and "".
    for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
        out.push_back(text.substr(start, at - start));
    return out;
}

// Compares whole lines, not fragments, so ".cpu _6502" is not found in a line that goes on with
// "NoIllegals".
bool has_line(const std::string& text, const std::string& line) {
    const std::vector<std::string> lines = lines_of(text);
    return std::ranges::find(lines, line) != lines.end();
}

TEST(ViewerSource, TheBuildLineNamesTheSourceAndItsProgram) {
    const Program program = small_program(false);
    struct Case {
        std::optional<std::string> name;
        std::string kickass, acme;
    };
    // The cases cover the default name, also used when nothing follows the last separator; both
    // kinds of slash; quotes around a name with a space; and the output name. An .asm ending in
    // either case is replaced, so My Pic.VIEWER.ASM builds My Pic.VIEWER.prg, while another ending
    // is kept and notes.txt builds notes.txt.prg.
    const std::vector<Case> cases{
        {std::nullopt, "// Build: java -jar KickAss.jar viewer.asm -o viewer.prg",
         "; Build: acme -f cbm -o viewer.prg --strict-segments viewer.asm"},
        {"pictures/", "// Build: java -jar KickAss.jar viewer.asm -o viewer.prg",
         "; Build: acme -f cbm -o viewer.prg --strict-segments viewer.asm"},
        {"C:\\pics/My Pic.VIEWER.ASM", "// Build: java -jar KickAss.jar \"My Pic.VIEWER.ASM\" -o \"My Pic.VIEWER.prg\"",
         "; Build: acme -f cbm -o \"My Pic.VIEWER.prg\" --strict-segments \"My Pic.VIEWER.ASM\""},
        {"pic.viewer.asm", "// Build: java -jar KickAss.jar pic.viewer.asm -o pic.viewer.prg",
         "; Build: acme -f cbm -o pic.viewer.prg --strict-segments pic.viewer.asm"},
        {"notes.txt", "// Build: java -jar KickAss.jar notes.txt -o notes.txt.prg",
         "; Build: acme -f cbm -o notes.txt.prg --strict-segments notes.txt"},
        // A line break in the name would end the comment and make the rest of the name code.
        {"a\rb\nc.asm", "// Build: java -jar KickAss.jar a?b?c.asm -o a?b?c.prg",
         "; Build: acme -f cbm -o a?b?c.prg --strict-segments a?b?c.asm"},
    };
    for (const Case& c : cases) {
        // The same two expectations run for each case, so the trace says which name failed.
        SCOPED_TRACE(c.name.value_or("(none)"));
        EXPECT_TRUE(has_line(source_of(program, Assembler::kickass, c.name), c.kickass));
        EXPECT_TRUE(has_line(source_of(program, Assembler::acme, c.name), c.acme));
    }
}

TEST(ViewerSource, RunTimeRegionsPerPictureTextAndAFullMemory) {
    Program program = small_program(true);
    // Given out of order on purpose: the list must be sorted by address, and by text where the
    // ranges are equal, so "a second" comes before "zp two" although it was added later. The line
    // break in the name becomes a space.
    program.set_written_at_run_time({{0xFFFA, 0xFFFF, "the vectors"}, {0x0002, 0x0003, "zp\ntwo"},
                                     {0x0002, 0x0003, "a second"}},
                                    "the screen");
    const std::vector<std::string> lines = lines_of(source_of(program, Assembler::kickass, std::nullopt));
    const auto from = std::ranges::find(lines, "// Build: java -jar KickAss.jar viewer.asm -o viewer.prg");
    // Must stop the test here, since the next lines step on from this iterator.
    ASSERT_NE(from, lines.end());
    EXPECT_EQ(std::vector<std::string>(from + 1, from + 5),
              (std::vector<std::string>{"//", "// Per picture: the screen.", "//",
                                        "// Memory map, loaded (each part at its fixed address; zeros between):"}));
    const auto written = std::ranges::find(lines, "// Written at run time:");
    ASSERT_NE(written, lines.end());
    EXPECT_EQ(std::vector<std::string>(written + 1, written + 4),
              (std::vector<std::string>{"//   $0002-$0003  a second", "//   $0002-$0003  zp two",
                                        "//   $FFFA-$FFFF  the vectors"}));
    EXPECT_TRUE((written + 4)->starts_with("// Free RAM"));
    // This is one line as wrapped, so it ends in the middle of the sentence; a different wrap
    // width would break the match.
    const std::string timed =
        "// Code marked cycle-exact counts cycles, and code marked timed must land on its raster lines: don't edit it, "
        "or";
    EXPECT_NE(std::ranges::find(lines, timed), lines.end());

    // The region reaches from $0200, where the free list starts, to the end of memory, so nothing
    // is left and the list reads "none". The empty text must remove the "Per picture" line set by
    // the earlier call.
    program.set_written_at_run_time({{0x0200, 0xFFFF, "everything"}}, "");
    const std::string full = source_of(program, Assembler::acme, std::nullopt);
    EXPECT_TRUE(has_line(full, "; Free RAM (with $01 = $35: RAM under BASIC and the KERNAL; I/O at $D000-$DFFF; zero "
                               "page below): none."));
    EXPECT_EQ(full.find("Per picture"), std::string::npos);
}

TEST(ViewerSource, AnEmptyPieceAndNoEquates) {
    Asm a(0x0830);
    // org with nothing after it makes a piece of zero bytes at $0900.
    a.label("start").op("rts", Imp).org("nothing", 0x0900);
    Result<Block> code = Block::code("code", "the code", std::move(a));
    ASSERT_TRUE(code);
    const Result<Program> program = Program::build({Block::basic(0x0830), std::move(*code)}, {});
    ASSERT_TRUE(program);
    const std::string source = source_of(*program, Assembler::acme, std::nullopt);
    // Start plus size minus one would give $08FF as the end of an empty piece; the map must show
    // its start address twice instead.
    EXPECT_TRUE(has_line(source, ";   $0900-$0900  code           nothing"));
    // Without equates, a single blank line stands between the CPU line and the first block.
    EXPECT_NE(source.find("\n    !cpu 6510\n\n* = $0801\n"), std::string::npos);
    // The last piece has no overlap check; the closing check follows it.
    EXPECT_TRUE(source.ends_with("* = $0900\n\n!if start != $0830 { !error \"the BASIC line's SYS 2096 must be "
                                 "start's address\" }\n"));
}

TEST(ViewerSource, DocumentedOnlyCodeForbidsTheUndocumentedOpcodes) {
    Asm a(0x0830);
    // The flag is set on the Asm and has to survive Block::code and Program::build, since the
    // writer sees just the finished program.
    a.documented_only = true;
    a.label("start").op("rts", Imp);
    Result<Block> code = Block::code("code", "the code", std::move(a));
    ASSERT_TRUE(code);
    const Result<Program> program = Program::build({Block::basic(0x0830), std::move(*code)}, {});
    ASSERT_TRUE(program);
    EXPECT_TRUE(has_line(source_of(*program, Assembler::kickass, std::nullopt),
                         ".cpu _6502NoIllegals   // documented opcodes only: a 65816 runs the others as other "
                         "instructions"));
    EXPECT_TRUE(has_line(source_of(*program, Assembler::acme, std::nullopt),
                         "    !cpu 6502   ; documented opcodes only: a 65816 runs the others as other instructions"));
    // The counterpart: without the flag, the line must be bare, with no suffix and no remark.
    EXPECT_TRUE(has_line(source_of(small_program(false), Assembler::kickass, std::nullopt), ".cpu _6502"));
}

TEST(ViewerSource, TheTitleAndTextsComeOutInAscii) {
    // The title follows the format in the settings, not the program, so the same small program
    // serves here.
    Settings scpu = settings_of(Format::koalascpu);
    const std::string source = *write_viewer_source(scpu, small_program(false), Assembler::acme, std::nullopt);
    EXPECT_TRUE(source.starts_with("; Multicolor, background per 4 x 1, 160 x 200: Kelvorin viewer source for ACME\n"));
    // Where char is signed, a byte from 0x80 up is negative and would pass a plain comparison; the
    // cast makes it count as 128 or more.
    EXPECT_TRUE(std::ranges::all_of(source, [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    // Characters with a plain equivalent are replaced by it, and the rest give one question mark
    // per character, not per byte: the two-byte letter, the four-byte emoji and the stray \xFF
    // give one each. The literal is split before b, c and d because a hex escape would take them
    // in as further digits.
    EXPECT_EQ(to_ascii_text("4 \xC3\x97 1, \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x98s\xE2\x80\x99 a\xC2\xB7" "b\xE2\x80\x93"
                            "c\xE2\x80\x94" "d\xE2\x80\xA6 \xE2\x96\xB8 \xC3\xA9 \xF0\x9F\x98\x80 \xFF!"),
              "4 x 1, \"q\" 's' a-b-c-d... > ? ? ?!");
}

TEST(ViewerSource, RefusesCa65AndAProgramWithoutAnEntryLabel) {
    // The program is the one that the other dialects accept, so the refusal can come only from the
    // choice of assembler.
    const Result<std::string> ca65 = write_viewer_source(settings_of(Format::hires), small_program(false),
                                                         Assembler::ca65, std::nullopt);
    ASSERT_FALSE(ca65);
    EXPECT_EQ(ca65.error().display(),
              "The viewer source is for KickAssembler or ACME: the assemblers it is checked with, byte for byte (64tass "
              "and ca65 aren't).");
    Asm a(0x0830);
    // The first rts at $0830 has no label, and "later" names $0831. The program still builds; it
    // is the writer that refuses, as its entry line and closing SYS check need a name for the
    // start address.
    a.op("rts", Imp).label("later").op("rts", Imp);
    Result<Block> code = Block::code("code", "the code", std::move(a));
    ASSERT_TRUE(code);
    const Result<Program> program = Program::build({Block::basic(0x0830), std::move(*code)}, {});
    ASSERT_TRUE(program);
    const Result<std::string> none = write_viewer_source(settings_of(Format::hires), *program, Assembler::acme, std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().display(), "no label at the program's start ($0830)");
}

}  // namespace
}  // namespace kelvorin::core
