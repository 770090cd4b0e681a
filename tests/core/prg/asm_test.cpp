/*
 * Assembles small 6502 programs with Asm and compares the outcome with bytes, messages and items
 * written out by hand. In the first test a case links, fails in assemble() or panics while it is
 * emitted: a mode the processor lacks is refused at the call, while labels and branch distances
 * are judged at linking. Further tests look at operand arithmetic, the recorded items and the
 * documented set. The last one holds the opcode table against the output of the acme tool.
 */
#include "core/prg/asm.hpp"

#include "tests/core/run_tool.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr AddrMode Imp = AddrMode::Imp, Acc = AddrMode::Acc, Imm = AddrMode::Imm, Zp = AddrMode::Zp,
                   Abs = AddrMode::Abs, Ind = AddrMode::Ind, Absx = AddrMode::Absx, Rel = AddrMode::Rel;

struct Links {
    Bytes bytes;
};
struct Fails {
    std::string message;
};
struct Panics {
    std::string message;
};

// One row of the table: `emit` fills a fresh Asm that starts at `origin`, and the type held by
// `want` picks the checks the loop makes. `check` is skipped for a row that panics.
struct AsmCase {
    std::string_view name;
    std::uint16_t origin;
    std::function<void(Asm&)> emit;
    std::variant<Links, Fails, Panics> want;
    std::function<void(const Asm&)> check = nullptr;  // more about the items, after linking
};

Bytes zeros(std::size_t n) { return Bytes(n, 0); }

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(Asm, EmitsLinksAndRefusesAsTheInstructionSetSays) {
    // A branch counts from the address behind its own two bytes. Forward, 127 bytes in between
    // give $7F; backward the branch itself counts too, so 126 bytes give -(126 + 2) = -128, stored
    // as $80. In the row with `x` defined twice, the jmp ends at $1003 and the second definition
    // stands behind one nop, hence $1004.
    const std::vector<AsmCase> cases{
        {"brk only in Imp", 0x1000, [](Asm& a) { a.op("brk", Imp); }, Links{{0x00}}},
        {"brk in Imm", 0x1000, [](Asm& a) { a.op_imm("brk", 1); }, Panics{"6502 has no brk in mode Imm"}},
        {"lda in Ind", 0x1000, [](Asm& a) { a.op_value("lda", Ind, 0x1234); }, Panics{"6502 has no lda in mode Ind"}},
        {"stx in Absx", 0x1000, [](Asm& a) { a.op_value("stx", Absx, 0x1234); },
         Panics{"6502 has no stx in mode Absx"}},
        {"mnemonics match exactly", 0x1000, [](Asm& a) { a.op("LDA", Imp); }, Panics{"6502 has no LDA in mode Imp"}},
        {"Imp and Acc keep None", 0x1000,
         [](Asm& a) { a.op("asl", Acc, Operand::Label{"nowhere"}).op("rts", Imp, Operand::Num{5}); },
         Links{{0x0A, 0x60}},
         [](const Asm& a) {
             // Neither mode has operand bytes, so what is passed with them is dropped, and the
             // undefined label `nowhere` can't fail the link.
             for (const AsmItem& item : a.items())
                 EXPECT_EQ(std::get<AsmItem::Instr>(item.value).operand, Operand{Operand::None{}});
         }},
        {"two-byte operands are little-endian", 0x1000, [](Asm& a) { a.op_value("sta", Abs, 0xD020); },
         Links{{0x8D, 0x20, 0xD0}}},
        {"a forward branch of +127", 0x1000,
         [](Asm& a) { a.op_label("bne", Rel, "loop").bytes(zeros(127)).label("loop"); },
         Links{join({{0xD0, 0x7F}, zeros(127)})}},
        {"a forward branch of +128", 0x1000,
         [](Asm& a) { a.op_label("bne", Rel, "loop").bytes(zeros(128)).label("loop"); },
         Fails{"a branch to Label(\"loop\") is 128 bytes away"}},
        {"a backward branch of -128", 0x1000,
         [](Asm& a) { a.label("loop").bytes(zeros(126)).op_label("bne", Rel, "loop"); },
         Links{join({zeros(126), {0xD0, 0x80}})}},
        {"a backward branch of -129", 0x1000,
         [](Asm& a) { a.label("loop").bytes(zeros(127)).op_label("bne", Rel, "loop"); },
         Fails{"a branch to Label(\"loop\") is -129 bytes away"}},
        {"Lo and Hi of $4A3F", 0x1000,
         [](Asm& a) {
             a.label_at("pic", 0x4A3F).op("lda", Imm, Operand::Lo{"pic"}).op("lda", Imm, Operand::Hi{"pic"});
         },
         Links{{0xA9, 0x3F, 0xA9, 0x4A}}},
        {"Off -1 of $4000", 0x1000,
         [](Asm& a) {
             // $4000 - 1 = $3FFF: the offset borrows from the high byte and isn't applied to the
             // low byte alone.
             a.label_at("screen", 0x4000).op("lda", Abs, Operand::Off{"screen", -1});
         },
         Links{{0xAD, 0xFF, 0x3F}}},
        {"a label defined again moves earlier references too", 0x1000,
         [](Asm& a) { a.op_label("jmp", Abs, "x").label("x").op("nop", Imp).label("x").op("nop", Imp); },
         Links{{0x4C, 0x04, 0x10, 0xEA, 0xEA}}},
        {"align(256) on a page start adds nothing", 0x1000, [](Asm& a) { a.align(256); }, Links{{}},
         [](const Asm& a) {
             // An alignment that adds no bytes still leaves its item.
             ASSERT_EQ(a.items().size(), 1u);
             const auto& align = std::get<AsmItem::Align>(a.items()[0].value);
             EXPECT_EQ(align.padding, 0u);
             EXPECT_EQ(align.n, 256);
         }},
        {"align(256) one byte past a page", 0x1001, [](Asm& a) { a.align(256).op("rts", Imp); },
         Links{join({zeros(255), {0x60}})}},
        {"align(0)", 0x1000, [](Asm& a) { a.align(0); }, Panics{"alignment to 0"}},
        {"documented_only names the first undocumented instruction only", 0x0A12,
         [](Asm& a) {
             // The refusal comes from assemble(), not from the calls. It stops at the lax on $0A12
             // and doesn't get to the sax on $0A14.
             a.documented_only = true;
             a.op_value("lax", Zp, 0x12).op_value("sax", Zp, 0x12);
         },
         Fails{"undocumented opcode lax at $0A12 in code that must run on a 65816 (documented opcodes only)"}},
        {"the same without documented_only", 0x0A12,
         [](Asm& a) { a.op_value("lax", Zp, 0x12).op_value("sax", Zp, 0x12); }, Links{{0xA7, 0x12, 0x87, 0x12}}},
        {"an Org gives two segments and filler in neither", 0x1000,
         [](Asm& a) { a.op("nop", Imp).org("high", 0x1004).label("there").op_label("jmp", Abs, "there"); },
         Links{{0xEA, 0x00, 0x00, 0x00, 0x4C, 0x04, 0x10}},
         [](const Asm& a) {
             // A segment has a half-open range of output offsets, a start address and a name. The
             // nop is offset 0 and the jump offsets 4 to 6; offsets 1 to 3 are zeros that pad
             // $1001-$1003.
             EXPECT_EQ(a.segments(), (std::vector<AsmSegment>{{0, 1, 0x1000, ""}, {4, 7, 0x1004, "high"}}));
         }},
        {"label tables of Lo and Hi split the addresses", 0x1000,
         [](Asm& a) {
             a.label_at("one", 0x1234).label_at("two", 0x5678);
             a.label_table({Operand::Lo{"one"}, Operand::Lo{"two"}})
                 .label_table({Operand::Hi{"one"}, Operand::Hi{"two"}});
         },
         Links{{0x34, 0x78, 0x12, 0x56}}},
        {"a label never defined", 0x1000, [](Asm& a) { a.op_label("jmp", Abs, "missing"); }, Fails{"no label missing"}},
    };
    for (const AsmCase& c : cases) {
        SCOPED_TRACE(c.name);
        Asm a(c.origin);
        try {
            c.emit(a);
        } catch (const Panic& panic) {
            ASSERT_TRUE(std::holds_alternative<Panics>(c.want)) << panic.what();
            EXPECT_EQ(panic.what(), std::get<Panics>(c.want).message);
            continue;
        }
        ASSERT_FALSE(std::holds_alternative<Panics>(c.want));
        const auto linked = a.assemble();
        if (const auto* fails = std::get_if<Fails>(&c.want)) {
            ASSERT_FALSE(linked);
            EXPECT_EQ(linked.error().display(), fails->message);
        } else {
            ASSERT_TRUE(linked) << linked.error().display();
            EXPECT_EQ(*linked, std::get<Links>(c.want).bytes);
            // Linking fills in operands but keeps the length laid down while emitting.
            EXPECT_EQ(linked->size(), a.code().size());
        }
        if (c.check) c.check(a);
    }
}

// resolve() isn't cut to 16 bits, so results outside the address space stay visible: $FFFF + 2 is
// $10001 rather than $0001, and $FFFF - $10000 is -1.
TEST(Asm, ResolvesOperandsWithoutWrapping) {
    Asm a(0xFFF0);
    a.label_at("top", 0xFFFF);
    EXPECT_EQ(a.resolve(Operand::Off{"top", 2}), 0x10001);
    EXPECT_EQ(a.resolve(Operand::Off{"top", -0x10000}), -1);
    EXPECT_EQ(a.resolve(Operand::None{}), 0);
    EXPECT_EQ(a.resolve(Operand::Num{0xBEEF}), 0xBEEF);
    EXPECT_EQ(a.resolve(Operand::Hi{"gone"}).error().display(), "no label gone");
    // The current address wraps as the 6502's program counter does.
    a.bytes(zeros(0x20));
    EXPECT_EQ(a.current_address(), 0x0010);
    a.label("wrapped");
    EXPECT_EQ(a.labels().at("wrapped"), 0x0010);
}

TEST(Asm, KeepsAnItemForEverythingEmitted) {
    Asm a(0x0830);
    a.comment("hello").label("start").op_imm("lda", 7).guard_page("start", "a timed loop", true);
    a.guard_page_start("table", "a table starts its page").bytes(Bytes{1, 2, 3}, 0);
    // One item per call, in call order. Only the lda and the bytes take up output, so the lda is
    // at offset 0 and the bytes at offset 2.
    ASSERT_EQ(a.items().size(), 6u);
    const auto& instr = std::get<AsmItem::Instr>(a.items()[2].value);
    EXPECT_EQ(instr.mnemonic, "lda");
    EXPECT_EQ(instr.offset, 0u);
    EXPECT_EQ(instr.mode, Imm);
    EXPECT_EQ(instr.operand, Operand{Operand::Num{7}});
    EXPECT_TRUE(std::get<AsmItem::SamePage>(a.items()[3].value).to_last);
    EXPECT_EQ(std::get<AsmItem::PageStart>(a.items()[4].value).reason, "a table starts its page");
    const auto& bytes = std::get<AsmItem::Bytes>(a.items()[5].value);
    EXPECT_EQ(bytes.offset, 2u);
    EXPECT_EQ(bytes.per_line, 1u);  // a given 0 counts as 1
    EXPECT_EQ((Operand{Operand::Off{"colors", -250}}.debug()), "Off(\"colors\", -250)");
    EXPECT_EQ(Operand{Operand::Num{4660}}.debug(), "Num(4660)");
    EXPECT_EQ(Operand{}.debug(), "None");
}

TEST(Asm, TheUndocumentedSetIsTheLastFourteenRows) {
    // The table's order carries meaning: a new row has to go on the right side of DOCUMENTED_ROWS.
    for (std::size_t i = 0; i < OPCODE_TABLE.size(); ++i)
        EXPECT_EQ(is_documented_opcode(OPCODE_TABLE[i].mnemonic), i < DOCUMENTED_ROWS) << OPCODE_TABLE[i].mnemonic;
    // A name the table lacks counts as documented, even one that begins with the undocumented
    // `lax`.
    EXPECT_TRUE(is_documented_opcode("laxx"));
    EXPECT_TRUE(is_documented_opcode(""));
}

// Every (mnemonic, mode) pair of the table, once as our call and once as an ACME source line.
TEST(Asm, TheOpcodeTableAgreesWithAcme) {
    testing::TempFolder scratch;
    if (!testing::tool_runs("acme", "--version", scratch)) GTEST_SKIP() << "acme is not installed (scripts/setup)";
    // Indexed by the mode's number, so the entries must stay in the order of AddrMode. The two
    // empty strings are Imp and Acc.
    constexpr std::array<std::string_view, ADDR_MODE_COUNT> acme_operand{
        "", "", "#$12", "$12", "$12,x", "$12,y", "$1234", "$1234,x", "$1234,y", "($1234)", "($12,x)", "($12),y", "*+2"};
    Asm a(0x1000);
    std::string source = "!cpu 6510\n* = $1000\n";
    std::size_t pairs = 0;
    for (const OpcodeRow& row : OPCODE_TABLE)
        for (std::size_t m = 0; m < ADDR_MODE_COUNT; ++m) {
            const auto mode = static_cast<AddrMode>(m);
            if (find_opcode(row.mnemonic, mode).row == nullptr) continue;
            ++pairs;
            // A branch is given its target address, here the one right behind it, to match `*+2`;
            // both give a distance of 0.
            const std::uint16_t value = mode == Rel                ? static_cast<std::uint16_t>(a.current_address() + 2)
                                        : operand_bytes(mode) == 2 ? 0x1234
                                                                   : 0x12;
            a.op(row.mnemonic, mode, operand_bytes(mode) ? Operand{Operand::Num{value}} : Operand{});
            source += "  " + std::string(row.mnemonic) + " " + std::string(acme_operand[m]) + "\n";
        }
    // Both programs come from the same table, so a row lost from it would vanish from both and
    // they would still agree. The fixed counts of pairs and bytes catch that.
    EXPECT_EQ(pairs, 212u);
    const auto ours = a.assemble();
    ASSERT_TRUE(ours) << ours.error().display();
    EXPECT_EQ(ours->size(), 466u);
    testing::put_file(scratch / "all.a", source);
    // The plain format puts no load address in front, so the file compares byte for byte with
    // ours.
    const testing::ToolRun acme =
        testing::run_tool({"acme", "-f", "plain", "-o", scratch / "all.bin", scratch / "all.a"}, scratch);
    ASSERT_TRUE(acme.ok()) << acme.out << acme.err;
    const std::string theirs = testing::file_text(scratch / "all.bin");
    EXPECT_EQ(std::string(ours->begin(), ours->end()), theirs);
}

}  // namespace
}  // namespace kelvorin::core
