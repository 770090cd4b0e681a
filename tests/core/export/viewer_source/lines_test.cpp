/*
 * Pins down the exact text the viewer source's line writers give in the kickass and acme dialects.
 * Most tests emit instructions into an Asm through a lambda, and piece_of writes them out as
 * source lines; data lines, comments, guards and equates are also tested directly. The expected
 * strings include indentation and line ends, so a change of layout fails here as surely as a wrong
 * operand.
 */
#include "core/export/viewer_source/lines.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using enum AddrMode;

std::string data_lines(Assembler dialect, const Bytes& bytes, std::size_t per_line) {
    std::string out;
    write_data_lines(out, dialect, bytes, per_line);
    return out;
}

// The lines of an assembler's first piece, with the equates "zp" = $20 and "io" = $d020 after it.
std::string piece_of(Assembler dialect, const std::function<void(Asm&)>& emit, const ViewerLabels& labels = {}) {
    Asm a(0x1000);
    emit(a);
    // The equates come after the emitted code, so a case can use zp and io before they are
    // defined: their values are looked up when the piece is written. They add no line to the
    // piece, which is why no expected text shows them.
    a.label_at("zp", 0x20).label_at("io", 0xD020);
    std::string out;
    const Result<void> written = write_code_piece(out, dialect, labels, Block::Code{a, a.code()}, 0);
    EXPECT_TRUE(written) << written.error().display();
    return out;
}

TEST(ViewerSourceLines, DataLinesFillZerosAndKeepTheirWidth) {
    // Eight zeros become a fill directive while seven are still listed as bytes, and no bytes give
    // no line at all.
    EXPECT_EQ(data_lines(Assembler::acme, Bytes(8, 0), 16), "    !fill 8, 0\n");
    EXPECT_EQ(data_lines(Assembler::kickass, Bytes(8, 0), 16), "    .fill 8, 0\n");
    EXPECT_EQ(data_lines(Assembler::acme, Bytes(7, 0), 16), "    !byte $00,$00,$00,$00,$00,$00,$00\n");
    EXPECT_EQ(data_lines(Assembler::kickass, Bytes{0xAB, 0x01}, 16), "    .byte $ab,$01\n");
    EXPECT_EQ(data_lines(Assembler::acme, {}, 16), "");
    struct Width {
        std::size_t per_line, first_line;
    };
    // Widths from 1 to 20 are kept. An even width above that is halved if the half fits 20, so 40
    // gives 20 and 22 gives 11. The rest fall back to 16: 21 and 41 are odd, 50 would halve to 25,
    // and 0 is no width.
    for (const Width w : {Width{40, 20}, Width{21, 16}, Width{0, 16}, Width{50, 16}, Width{1, 1}, Width{20, 20},
                          Width{22, 11}, Width{41, 16}}) {
        SCOPED_TRACE(w.per_line);
        // Sixty bytes fill even the widest first line of 20, and $11 keeps the zero fill out of
        // the way. One dollar sign stands for one byte, so counting them measures the width.
        const std::string text = data_lines(Assembler::acme, Bytes(60, 0x11), w.per_line);
        const std::string first = text.substr(0, text.find('\n'));
        EXPECT_EQ(std::count(first.begin(), first.end(), '$'), static_cast<std::ptrdiff_t>(w.first_line)) << first;
    }
}

TEST(ViewerSourceLines, InstructionsForceTheEncodingTheyWereGiven) {
    struct Case {
        std::string name;
        std::function<void(Asm&)> emit;
        std::string kickass, acme;
    };
    // A size mark is needed where the assembler could pick another encoding than the one given:
    // lda absolute at $0012 would shrink to zero page and lose a byte, moving what follows.
    // Without a zero-page form, as with jmp or lda absolute,y, the mark is left out. An unlabelled
    // branch is written relative to itself: five nops put the bne at $1005, so its target $1000
    // becomes *-5. Some mnemonics differ by dialect, such as alr, which acme calls asr.
    const std::vector<Case> cases{
        {"lda absolute below $100", [](Asm& a) { a.op_value("lda", Abs, 0x0012); }, "    lda.abs $0012\n",
         "    lda+2 $0012\n"},
        {"lda absolute", [](Asm& a) { a.op_value("lda", Abs, 0x1234); }, "    lda $1234\n", "    lda $1234\n"},
        {"ldx absolute,y of a zero-page label", [](Asm& a) { a.op_label("ldx", Absy, "zp"); }, "    ldx.abs zp,y\n",
         "    ldx+2 zp,y\n"},
        {"lda has no zero page,y form", [](Asm& a) { a.op_value("lda", Absy, 0x0012); }, "    lda $0012,y\n",
         "    lda $0012,y\n"},
        {"lda zero page of a label", [](Asm& a) { a.op_label("lda", Zp, "zp"); }, "    lda.zp zp\n",
         "    lda+1 zp\n"},
        {"lda zero page of a value", [](Asm& a) { a.op_value("lda", Zp, 0x20); }, "    lda $20\n", "    lda $20\n"},
        {"lda zero page,x of a low byte", [](Asm& a) { a.op("lda", Zpx, Operand::Lo{"io"}); }, "    lda.zp <io,x\n",
         "    lda+1 <io,x\n"},
        {"jmp has no zero-page form", [](Asm& a) { a.op_value("jmp", Abs, 0x0012); }, "    jmp $0012\n",
         "    jmp $0012\n"},
        {"top below $100", [](Asm& a) { a.op_value("top", Abs, 0x0012); }, "    nop.abs $0012\n",
         "    top $0012\n"},
        {"dop", [](Asm& a) { a.op_value("dop", Zp, 0x12); }, "    nop $12\n", "    dop $12\n"},
        {"alr", [](Asm& a) { a.op_imm("alr", 0x0F); }, "    alr #$0f\n", "    asr #$0f\n"},
        {"a branch back", [](Asm& a) { a.op("nop", Imp).op("nop", Imp).op("nop", Imp).op("nop", Imp).op("nop", Imp).op_value("bne", Rel, 0x1000); },
         "    nop\n    nop\n    nop\n    nop\n    nop\n    bne *-5\n", "    nop\n    nop\n    nop\n    nop\n    nop\n    bne *-5\n"},
        {"a branch to itself", [](Asm& a) { a.op_value("bcc", Rel, 0x1000); }, "    bcc *+0\n", "    bcc *+0\n"},
        {"a branch to a label", [](Asm& a) { a.label("loop").op_label("bne", Rel, "loop"); }, "loop:\n    bne loop\n",
         "loop\n    bne loop\n"},
        {"an immediate of a label above $ff", [](Asm& a) { a.op_label("lda", Imm, "io"); }, "    lda #<(io)\n",
         "    lda #<(io)\n"},
        {"an immediate of a label below $100", [](Asm& a) { a.op_label("lda", Imm, "zp"); }, "    lda #zp\n",
         "    lda #zp\n"},
        {"an immediate of a label and offset", [](Asm& a) { a.op("ldx", Imm, Operand::Off{"zp", 3}); },
         "    ldx #<(zp+3)\n", "    ldx #<(zp+3)\n"},
        {"high and low bytes", [](Asm& a) { a.op("lda", Imm, Operand::Hi{"io"}).op("ldy", Imm, Operand::Lo{"io"}); },
         "    lda #>io\n    ldy #<io\n", "    lda #>io\n    ldy #<io\n"},
        {"an offset below", [](Asm& a) { a.op("sta", Absx, Operand::Off{"io", -1}); }, "    sta io-1,x\n",
         "    sta io-1,x\n"},
        {"indirect forms", [](Asm& a) { a.op_value("jmp", Ind, 0x0314).op_value("lda", Indy, 0xFB).op_label("sta", Indx, "zp"); },
         "    jmp ($0314)\n    lda ($fb),y\n    sta (zp,x)\n", "    jmp ($0314)\n    lda ($fb),y\n    sta (zp,x)\n"},
        {"implied and accumulator", [](Asm& a) { a.op("asl", Acc).op("rts", Imp); }, "    asl\n    rts\n",
         "    asl\n    rts\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda runs once for each dialect, on a fresh Asm, so nothing carries over from one
        // text to the other.
        EXPECT_EQ(piece_of(Assembler::kickass, c.emit), c.kickass);
        EXPECT_EQ(piece_of(Assembler::acme, c.emit), c.acme);
    }
}

TEST(ViewerSourceLines, TablesAlignmentsAndPageChecks) {
    const auto emit = [](Asm& a) {
        a.label("t");
        // Nine entries show the wrap after eight. Entries that may exceed a byte are cut to the
        // low one: io becomes <(io) and $1ff becomes $ff.
        a.label_table({Operand::Lo{"io"}, Operand::Hi{"io"}, Operand::Label{"io"}, Operand::Off{"zp", 1},
                       Operand::Num{0x1FF}, Operand::Lo{"t"}, Operand::Hi{"t"}, Operand::Lo{"zp"}, Operand::Num{7}});
        // The last argument picks what is compared with the label's page. With true it is *-1, the
        // last byte written, so a table that ends exactly at a page's end still passes although *
        // is already in the next page. With false it is * itself.
        a.guard_page("t", "the table \"t\" stays in its page", true);
        a.align(256);
        // The double quotes above and the line break here would end the message string early, so
        // they are written as single quotes and a space.
        a.guard_page_start("page", "page starts\na page");
        a.label("page");
        a.guard_page("page", "same", false);
    };
    EXPECT_EQ(piece_of(Assembler::kickass, emit),
              "t:\n"
              "    .byte <io,>io,<(io),<(zp+1),$ff,<t,>t,<zp\n"
              "    .byte $07\n"
              "    .errorif (>t) != (>(*-1)), \"the table 't' stays in its page\"\n"
              "    .align $100\n"
              "page:\n"
              "    .errorif (<page) != 0, \"page starts a page\"\n"
              "    .errorif (>page) != (>(*)), \"same\"\n");
    // The acme !align takes a mask and a value: it pads with zeros until the address and $ff
    // equals 0, the same boundary as .align $100.
    EXPECT_EQ(piece_of(Assembler::acme, emit),
              "t\n"
              "    !byte <io,>io,<(io),<(zp+1),$ff,<t,>t,<zp\n"
              "    !byte $07\n"
              "    !if (>t) != (>(*-1)) { !error \"the table 't' stays in its page\" }\n"
              "    !align $ff, 0, 0\n"
              "page\n"
              "    !if (<page) != 0 { !error \"page starts a page\" }\n"
              "    !if (>page) != (>(*)) { !error \"same\" }\n");
}

TEST(ViewerSourceLines, CommentsStandApartFromCodeAndLabelsUseTheirSourceNames) {
    ViewerLabels labels;
    labels.source_names = {{"x", "x_"}, {"screen", "screen"}};
    // A shared label's line is written elsewhere, so the piece must leave it out; a second
    // definition would clash.
    labels.shared_labels = {"screen"};
    const auto emit = [](Asm& a) {
        a.comment("first");
        a.label("x").comment("after a label").comment("after a comment");
        a.op("nop", Imp).comment("after code");
        a.label_at("late", 3).comment("after an equate");
        a.op("nop", Imp).label("screen").comment("after a label written elsewhere");
        a.op_label("jmp", Abs, "x");
        a.bytes(Bytes{1, 2, 3}, 2);
    };
    // A comment gets a blank line before it after code or an equate, but not at the start or right
    // after a written label or another comment. The shared label screen writes nothing, so the
    // comment behind it is treated as following the nop. The three bytes at two per line end in a
    // short line.
    EXPECT_EQ(piece_of(Assembler::acme, emit, labels),
              "    ; first\n"
              "x_\n"
              "    ; after a label\n"
              "    ; after a comment\n"
              "    nop\n"
              "\n"
              "    ; after code\n"
              "\n"
              "    ; after an equate\n"
              "    nop\n"
              "\n"
              "    ; after a label written elsewhere\n"
              "    jmp x_\n"
              "    !byte $01,$02\n"
              "    !byte $03\n");
}

TEST(ViewerSourceLines, PiecesAreTheStretchesBetweenOrgs) {
    Asm a(0x1000);
    // Two org calls make three pieces, numbered from 0. The piece before the first org starts at
    // the Asm's own origin.
    a.op("nop", Imp).org("two", 0x1100).op("rts", Imp).org("three", 0x1200).op("brk", Imp);
    const Block::Code code{a, a.code()};
    const std::vector<std::string> want{"    nop\n", "    rts\n", "    brk\n"};
    for (std::size_t piece = 0; piece < 3; ++piece) {
        std::string out;
        ASSERT_TRUE(write_code_piece(out, Assembler::acme, {}, code, piece));
        EXPECT_EQ(out, want[piece]);
    }
}

TEST(ViewerSourceLines, AMissingLabelFailsWithTheResolversMessage) {
    Asm a(0x1000);
    a.op_label("jmp", Abs, "nowhere");
    std::string out;
    const Result<void> written = write_code_piece(out, Assembler::kickass, {}, Block::Code{a, a.code()}, 0);
    ASSERT_FALSE(written);
    // The expected message is taken from resolve itself, so rewording it there doesn't break this
    // test.
    EXPECT_EQ(written.error().display(), a.resolve(Operand::Label{"nowhere"}).error().display());
}

TEST(ViewerSourceLines, CommentsWrapAt110ColumnsAndListItemsHang) {
    std::string words;
    for (int k = 0; k < 30; ++k) words += " word";
    std::string out;
    // The comment sign, its space and the indented dash take 5 columns and a word with its space
    // takes 5, so 21 words end at column 110 exactly. The other 9 go to the next line, indented to
    // stand under the item's text rather than under its dash.
    write_comment(out, Assembler::acme, "", "  -" + words);
    EXPECT_EQ(out,
              ";   - word word word word word word word word word word word word word word word word word word word word "
              "word\n"
              ";     word word word word word word word word word\n");
    out.clear();
    // Line breaks in the text are kept, and the one at the end gives a last empty comment line.
    // Empty lines carry no trailing space, and the double space inside a short line survives.
    write_comment(out, Assembler::kickass, "    ", "a  b\n\nc\n");
    EXPECT_EQ(out, "    // a  b\n    //\n    // c\n    //\n");
    out.clear();
    write_comment(out, Assembler::kickass, "", "");
    EXPECT_EQ(out, "//\n");
    // Past the wrap a word too long for a line stands alone on its own.
    out.clear();
    write_comment(out, Assembler::acme, "", "x " + std::string(120, 'y'));
    EXPECT_EQ(out, "; x\n; " + std::string(120, 'y') + "\n");
}

TEST(ViewerSourceLines, GuardsEquatesSegmentsAndLabels) {
    EXPECT_EQ(guard_line(Assembler::kickass, "* > $4000", "say \"no\"\nnow"), ".errorif * > $4000, \"say 'no' now\"");
    EXPECT_EQ(guard_line(Assembler::acme, "* > $4000", "say \"no\""), "!if * > $4000 { !error \"say 'no'\" }");
    EXPECT_EQ(equate_line(Assembler::kickass, "page", 0x0100), ".label page = $100");
    // Equates are written without leading zeros, $fb for $00fb, whereas the wide operand below
    // keeps four digits.
    EXPECT_EQ(equate_line(Assembler::acme, "zp", 0x00FB), "zp = $fb");
    EXPECT_EQ(equate_line(Assembler::acme, "vic", 0xD020), "vic = $d020");
    EXPECT_EQ(segment_line(Assembler::kickass, 0x0801, "basic"), "*= $0801 \"basic\"");
    // The acme line drops the segment's name.
    EXPECT_EQ(segment_line(Assembler::acme, 0x0801, "basic"), "* = $0801");
    EXPECT_EQ(label_line(Assembler::kickass, "start"), "start:");
    EXPECT_EQ(label_line(Assembler::acme, "start"), "start");
    EXPECT_EQ(text_line(Assembler::kickass, "2096"), "    .text \"2096\"");
    EXPECT_EQ(text_line(Assembler::acme, "2096"), "    !text \"2096\"");
    // The flag asks for a whole address: true gives four digits, false cuts $1234 to its low byte
    // $34. An offset of 0 writes no +0, and labels go through the name map.
    EXPECT_EQ(operand_text(Operand::Num{0x12}, true, {}), "$0012");
    EXPECT_EQ(operand_text(Operand::Num{0x1234}, false, {}), "$34");
    EXPECT_EQ(operand_text(Operand::Off{"t", 0}, false, {{"t", "t_"}}), "t_");
}

}  // namespace
}  // namespace kelvorin::core
