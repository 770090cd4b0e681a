/*
 * Checks the screen-code table, the message screen and the chip detection in three ways: against
 * values written out here, against bytes that acme assembles from hand-written source, and by the
 * colors in an emulator's screenshot. The code under test is emitted into an Asm at $0830, the
 * address that the BASIC line's SYS 2096 jumps to. The acme tests skip themselves where acme
 * cannot be run. The emulator tests wrap the emitted code into a whole PRG through program_of
 * first.
 */
#include "core/prg/notice.hpp"

#include "core/prg/program.hpp"
#include "tests/core/prg/vice_screen.hpp"
#include "tests/core/run_tool.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> labels_of(const Asm& a) {
    std::vector<std::string> out;
    for (const AsmItem& item : a.items())
        if (const auto* label = std::get_if<AsmItem::Label>(&item.value)) out.push_back(label->name);
    return out;
}

TEST(ScreenCodes, AreTheUpperCaseSetOfTheCharacterRom) {
    // '@' is 0 and the letters count up from 1, so Z is 26 = $1A; the space and the digits keep
    // their ASCII values.
    EXPECT_EQ(screen_codes("@ZA 1"), (Bytes{0x00, 0x1A, 0x01, 0x20, 0x31}));
    EXPECT_EQ(screen_codes("IT NEEDS A PAL C64."),
              (Bytes{9, 20, 32, 14, 5, 5, 4, 19, 32, 1, 32, 16, 1, 12, 32, 3, 0x36, 0x34, 0x2E}));
    // The same text through emit_notice: its codes are the block's last five bytes, because the
    // texts come after the code.
    Asm a(0x0830);
    emit_notice(a, "n", {"@ZA 1"});
    const auto linked = a.assemble();
    ASSERT_TRUE(linked);
    EXPECT_EQ(Bytes(linked->end() - 5, linked->end()), (Bytes{0x00, 0x1A, 0x01, 0x20, 0x31}));
    EXPECT_EQ(screen_codes(" ?:$"), (Bytes{0x20, 0x3F, 0x3A, 0x24}));
    for (const auto& [text, message] : {std::pair{"a", "no screen code for 'a' in a viewer's message"},
                                        std::pair{"OK[", "no screen code for '[' in a viewer's message"},
                                        std::pair{"\n", "no screen code for '\n' in a viewer's message"}}) {
        try {
            screen_codes(text);
            ADD_FAILURE() << "no panic for " << text;
        } catch (const Panic& panic) {
            EXPECT_EQ(panic.what(), std::string(message));
        }
    }
}

// The empty middle line keeps its number, so the labels go from l0 and t0 to l2 and t2, and "B"
// lands on row 4 and not on row 3.
TEST(EmitNotice, PutsLineIOnRowTwoPlusIWithLabelsForTheTextsOnly) {
    Asm a(0x0830);
    emit_notice(a, "np", {"A", "", "B"});
    EXPECT_EQ(labels_of(a), (std::vector<std::string>{"np.clr", "np.l0", "np.l2", "np.stop", "np.t0", "np.t2"}));
    std::vector<std::uint16_t> text_stores;  // the store after each line loop's label and lda
    std::size_t data_runs = 0;
    const auto linked = a.assemble();
    ASSERT_TRUE(linked) << linked.error().display();
    const auto& items = a.items();
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (const auto* label = std::get_if<AsmItem::Label>(&items[k].value);
            label && label->name.starts_with("np.l")) {
            // Item k is the loop's label, k + 1 the lda and k + 2 the sta; at() and std::get throw
            // if that shape changes, so the test cannot read a wrong item unnoticed.
            const auto& store = std::get<AsmItem::Instr>(items.at(k + 2).value);
            EXPECT_EQ(store.mnemonic, "sta");
            text_stores.push_back(static_cast<std::uint16_t>(*a.resolve(store.operand)));
        }
        if (const auto* bytes = std::get_if<AsmItem::Bytes>(&items[k].value)) {
            ++data_runs;
            EXPECT_EQ(bytes->per_line, 40u);
        }
    }
    // $0400 + 2 * 40 + 1 = $0451 and $0400 + 4 * 40 + 1 = $04A1.
    EXPECT_EQ(text_stores, (std::vector<std::uint16_t>{0x0451, 0x04A1}));  // rows 2 and 4, column 1
    EXPECT_EQ(data_runs, 2u);
    // The screen codes end the block: "A" then "B".
    EXPECT_EQ((*linked)[linked->size() - 2], 0x01);
    EXPECT_EQ(linked->back(), 0x02);
}

// Text starts at column 1 of a 40-column row, so 39 characters reach the last column and a 40th
// would run into the next row.
TEST(EmitNotice, TakesThirtyNineCharactersAndNoMore) {
    Asm a(0x0830);
    emit_notice(a, "ok", {std::string(39, 'X')});
    EXPECT_TRUE(a.assemble());
    try {
        Asm b(0x0830);
        emit_notice(b, "long", {std::string(40, 'X')});
        ADD_FAILURE() << "a 40-character line was taken";
    } catch (const Panic& panic) {
        EXPECT_EQ(panic.what(), std::string("a message line of 40 characters"));
    }
}

// The routines written out by hand as ACME source, step by step, must give our bytes.
class AgainstAcme : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::tool_runs("acme", "--version", scratch_)) GTEST_SKIP() << "acme is not installed (scripts/setup)";
    }
    // Assembles `body` at $0830, the origin the tests give their Asm, so that absolute addresses
    // agree. The plain format writes no load address, which lets the file be compared with
    // assemble()'s bytes directly.
    std::string acme(const std::string& body) {
        testing::put_file(scratch_ / "in.a", "!cpu 6510\n* = $0830\n" + body);
        const auto run =
            testing::run_tool({"acme", "-f", "plain", "-o", scratch_ / "out.bin", scratch_ / "in.a"}, scratch_);
        EXPECT_TRUE(run.ok()) << run.out << run.err;
        return testing::file_text(scratch_ / "out.bin");
    }
    static std::string linked(const Asm& a) {
        const auto bytes = a.assemble();
        EXPECT_TRUE(bytes) << bytes.error().display();
        return bytes ? std::string(bytes->begin(), bytes->end()) : "";
    }
    testing::TempFolder scratch_;
};

TEST_F(AgainstAcme, ChipDetection) {
    Asm a(0x0830);
    emit_chip_detect(a);
    EXPECT_EQ(linked(a), acme(R"(
t1  lda $d012
t2  cmp $d012
    beq t2
    bmi t1
    ldx #1
    cmp #7
    bcc chip
    lda #$ff
    sta $dd04
    sta $dd05
    lda #$11
    sta $dd0e
f1  lda $d012
    beq f1
f2  lda $d012
    bne f2
    lda $d011
    bmi f2
    lda $dd05
    cmp #$b2
    bcc chip
    dex
chip
)"));
    EXPECT_EQ(labels_of(a), (std::vector<std::string>{"t1", "t2", "f1", "f2", "chip"}));
}

TEST_F(AgainstAcme, MessageScreen) {
    Asm a(0x0830);
    emit_notice(a, "np", {"THIS PICTURE OPENS THE BORDERS:", "IT NEEDS A PAL C64."});
    // The four clearing stores cover 1,000 cells exactly, as $06E8 + 255 = $07E7. Each text loop
    // counts X down to 0 and ends on bpl, so 31 characters start at 30 and 19 at 18. $D011 is
    // written last, once the text is in place.
    EXPECT_EQ(linked(a), acme(R"(
    lda #0
    sta $d020
    sta $d021
    sta $d015
    lda $dd02
    ora #3
    sta $dd02
    lda $dd00
    ora #3
    sta $dd00
    lda #$15
    sta $d018
    lda #8
    sta $d016
    ldx #0
clr lda #$20
    sta $0400,x
    sta $0500,x
    sta $0600,x
    sta $06e8,x
    lda #1
    sta $d800,x
    sta $d900,x
    sta $da00,x
    sta $dae8,x
    inx
    bne clr
    ldx #30
l0  lda t0,x
    sta $0451,x
    dex
    bpl l0
    ldx #18
l1  lda t1,x
    sta $0479,x
    dex
    bpl l1
    lda #$1b
    sta $d011
stop jmp stop
!ct scr {
t0  !text "this picture opens the borders:"
t1  !text "it needs a pal c64."
}
)"));
}

// A program running `emit` from $0830 behind the BASIC line.
std::vector<std::uint8_t> program_of(const std::function<void(Asm&)>& emit) {
    // $0830 is 2096, the number given to Block::basic below, so the SYS lands on the sei.
    Asm a(0x0830);
    a.op("sei", AddrMode::Imp);
    emit(a);
    std::vector<Block> blocks;
    blocks.push_back(Block::basic(2096));
    auto code = Block::code("code", "the test", std::move(a));
    EXPECT_TRUE(code) << code.error().display();
    blocks.push_back(std::move(*code));
    auto program = Program::build(std::move(blocks), {});
    EXPECT_TRUE(program) << program.error().display();
    return program->prg;
}

TEST(ChipDetection, TellsTheFourChipsApartOnTheEmulator) {
    KELVORIN_NEED_VICE(vice);
    // The border shows X, the background A's low four bits.
    const auto prg = program_of([](Asm& a) {
        emit_chip_detect(a);
        a.op_value("stx", AddrMode::Abs, 0xD020).op_imm("and", 0x0F).op_value("sta", AddrMode::Abs, 0xD021);
        a.label("idle").op_label("jmp", AddrMode::Abs, "idle");
    });
    struct Case {
        testing::ViceModel model;
        std::uint8_t x, a;
    };
    // PAL: timer A's high byte $B3; a Drean's $B0; the NTSC chips' last lines $06 and $05. The
    // timer counts the VIC's cycles, so a SuperCPU's speed changes nothing.
    for (const Case& c : {Case{testing::ViceModel::pal, 0, 0x3}, Case{testing::ViceModel::drean, 1, 0x0},
                          Case{testing::ViceModel::ntsc, 1, 0x6}, Case{testing::ViceModel::old_ntsc, 1, 0x5},
                          Case{testing::ViceModel::scpu, 0, 0x3}}) {
        SCOPED_TRACE(static_cast<int>(c.model));
        const auto shot = vice.run(prg, c.model);
        ASSERT_TRUE(shot) << shot.error();
        const testing::ViceFrame frame = testing::vice_frame(c.model);
        // X went to $D020 and A to $D021, so a corner pixel of the border reads back X.
        EXPECT_EQ(shot->at(0, 0), c.x);
        // The bottom right character of the text screen is blank: the background.
        EXPECT_EQ(shot->at(frame.window_x + 319, 51 - frame.first_line + 199), c.a);
    }
}

TEST(EmitNotice, ShowsWhiteTextOnBlackOnTheEmulator) {
    KELVORIN_NEED_VICE(vice);
    const auto shot = vice.run(program_of([](Asm& a) { emit_notice(a, "np", {"", "", "XX"}); }));
    ASSERT_TRUE(shot) << shot.error();
    // Row 4, columns 1 and 2: the only white on the screen.
    std::size_t white = 0, stray = 0;
    for (std::size_t y = 0; y < shot->h; ++y)
        for (std::size_t x = 0; x < shot->w; ++x) {
            const std::uint8_t c = shot->at(x, y);
            // Characters are 8 pixels wide and high: columns 1 and 2 are x offsets 8 to 23, and
            // row 4 is y offsets 32 to 39 from the text window's corner at (32, 35).
            const bool in_text = x >= 32 + 8 && x < 32 + 24 && y >= 35 + 32 && y < 35 + 40;
            if (c == 1 && in_text)
                ++white;
            else if (c != 0)
                ++stray;
        }
    EXPECT_GT(white, 0u);
    EXPECT_EQ(stray, 0u);
}

}  // namespace
}  // namespace kelvorin::core
