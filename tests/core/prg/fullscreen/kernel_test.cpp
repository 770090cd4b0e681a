// The kernel's pieces: its instructions' bytes, the exact delays, the candidates in their order,
// one block's run on the model and the journal's tries, and the kernel written out as code.
#include "core/prg/fullscreen/kernel.hpp"

#include "tests/core/prg/listing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Op = KernelOp;

// The bytes object is held in a local because the view is read twice and both iterators must refer
// to the same storage.
std::vector<std::uint8_t> bytes_of(const KernelOp& op) {
    const KernelOp::Bytes b = op.bytes();
    return {b.view().begin(), b.view().end()};
}

TEST(KernelOp, BytesOfEachKind) {
    // Operands follow the opcode low byte first, so $D016 becomes 16 D0. The delay loop is dey and
    // bne with offset $FD, three bytes back from the instruction after the branch, which lands on
    // the dey again.
    const std::vector<std::pair<KernelOp, std::vector<std::uint8_t>>> rows{
        {Op::delay_loop(), {0x88, 0xD0, 0xFD}},
        {Op::absolute_y("sta", 0xD016), {0x99, 0x16, 0xD0}},
        {Op::zero_page("bit", 0xEA), {0x24, 0xEA}},
        {Op::implied("nop"), {0xEA}},
        {Op::implied("brk"), {0x00}},
        {Op::immediate("lda", 0x3B), {0xA9, 0x3B}},
        {Op::absolute("stx", 0xD016), {0x8E, 0x16, 0xD0}},
        {Op::absolute("dec", 0xD016), {0xCE, 0x16, 0xD0}},
    };
    for (const auto& [op, bytes] : rows) EXPECT_EQ(bytes_of(op), bytes) << op.mnemonic;
    // Each mnemonic here exists, but not in the mode it is given; the mismatch surfaces when the
    // bytes are asked for, not when the op is built.
    for (const KernelOp& wrong : {Op::implied("sta"), Op::absolute_y("stx", 0xD016), Op::immediate("sta", 1)}) {
        // Catching by hand rather than with EXPECT_THROW lets the message be compared as well.
        try {
            (void)wrong.bytes();
            ADD_FAILURE() << wrong.mnemonic << " has no such mode";
        } catch (const Panic& e) {
            EXPECT_STREQ(e.what(), "an opcode");
        }
    }
}

// Joins the ops into one readable line. Only an immediate shows its operand, in decimal, so a row
// with "bit" or "nop" says nothing of the address used.
std::string names(const std::vector<KernelOp>& ops) {
    std::string out;
    for (const KernelOp& op : ops) {
        if (!out.empty()) out += ", ";
        if (op.kind == KernelOp::Kind::DelayLoop)
            out += "loop";
        else if (op.kind == KernelOp::Kind::Immediate)
            out += std::string(op.mnemonic) + " #" + std::to_string(op.operand);
        else
            out += op.mnemonic;
    }
    return out;
}

TEST(KernelDelay, TheListedCases) {
    // A delay of 0 is an empty list, while 1 and negative counts give no list, since no
    // instruction takes a single cycle. With ldy #n the loop costs 2 + 5n - 1 cycles, as the last
    // bne isn't taken: 16 is n = 3 exactly. For 17 that would leave 1 cycle, so it drops to n = 2
    // (11 cycles) and fills 6 with three nops.
    const std::vector<std::pair<std::int64_t, std::optional<std::string>>> rows{
        {0, ""},
        {1, std::nullopt},
        {-2, std::nullopt},
        {2, "nop"},
        {3, "bit"},
        {13, "bit, nop, nop, nop, nop, nop"},
        {14, "ldy #2, loop, bit"},
        {16, "ldy #3, loop"},
        {17, "ldy #2, loop, nop, nop, nop"},
        {80, "ldy #15, loop, nop, nop"},
    };
    for (const auto& [n, want] : rows) {
        const auto ops = kernel_delay(n);
        ASSERT_EQ(ops.has_value(), want.has_value()) << n;
        if (ops) {
            EXPECT_EQ(names(*ops), *want) << n;
        }
    }
    // 255 passes take 1276 cycles and three nops the other 6. The neighbours 1281 and 1283 would
    // need 256 passes, which an 8-bit Y operand can't hold, and they panic instead of giving an
    // empty optional.
    EXPECT_EQ(names(*kernel_delay(1282)), "ldy #255, loop, nop, nop, nop");
    EXPECT_THROW((void)kernel_delay(1281), Panic);  // 256 passes
    EXPECT_THROW((void)kernel_delay(1283), Panic);
}

// Every delay up to a loop of 255 passes takes exactly its cycles on the model where nothing stalls.
TEST(KernelDelay, TakesItsCyclesOnTheModel) {
    // 1280 is 255 passes (1276 cycles) plus two nops, the last count before 256 passes come up.
    for (std::int64_t n = 0; n <= 1280; ++n) {
        const auto ops = kernel_delay(n);
        if (!ops) {
            EXPECT_EQ(n, 1);
            continue;
        }
        // A new machine for each count, so its clock at the end is the delay itself.
        Machine m(Standard::pal, false);
        m.vic[0x11] = 0x0B;  // the display off: no badlines
        m.pc = 0x1000;
        const auto times = run_kernel_block(m, 0x1000, *ops);
        ASSERT_TRUE(times) << n;
        ASSERT_EQ(m.phi2(), static_cast<std::uint64_t>(n)) << n;
        EXPECT_EQ(m.y, 0) << n;  // the kernel's Y is 0 again after a loop
    }
}

TEST(KernelCandidates, TheirOrder) {
    const std::vector<KernelCandidate>& c = kernel_candidates();
    // 15 candidates without a tail (3 first values by 5 leads), then 3 groups of 80 with lead 0
    // and the tails 0 and 2 to 80: 15 + 240 = 255. Within a group, tail t from 2 on sits 14 + t
    // places in, so the first group ends at c[94].
    ASSERT_EQ(c.size(), 255u);
    const std::uint64_t leads[] = {0, 2, 3, 4, 5};
    for (std::uint8_t i = 0; i < 15; ++i)
        EXPECT_EQ(c[i], (KernelCandidate{static_cast<std::uint8_t>(i / 5), leads[i % 5], {}}));
    EXPECT_EQ(c[15], (KernelCandidate{0, 0, 0}));
    EXPECT_EQ(c[16], (KernelCandidate{0, 0, 2}));
    EXPECT_EQ(c[94], (KernelCandidate{0, 0, 80}));
    EXPECT_EQ(c[95], (KernelCandidate{1, 0, 0}));
    EXPECT_EQ(c[254], (KernelCandidate{2, 0, 80}));
    // An empty tail differs from 1 too, so the first 15 pass; a tail of 1 would be a delay that
    // can't be made.
    for (const KernelCandidate& k : c) EXPECT_NE(k.tail, std::optional<std::uint64_t>{1});
}

TEST(TimedWriteOps, ALoadAndAStoreEach) {
    // The second write has the earlier line, 5 against 100, yet stays second: the ops follow the
    // list's order and carry nothing of the lines.
    const std::vector<LineWrite> writes{{100, 100, 0xD020, 1}, {5, 300, 0x43F8, 0x10}};
    EXPECT_EQ(timed_write_ops(writes),
              (std::vector<KernelOp>{Op::immediate("lda", 1), Op::absolute("sta", 0xD020), Op::immediate("lda", 0x10),
                                     Op::absolute("sta", 0x43F8)}));
}

TEST(KernelLine, TheNextFrameCountsOn) {
    // {standard, frame line, kernel line}
    const std::vector<std::tuple<Standard, std::uint64_t, std::uint64_t>> rows{
        {Standard::pal, 0, 312},  {Standard::pal, 6, 318},   {Standard::pal, 7, 7},    {Standard::pal, 282, 282},
        {Standard::ntsc, 3, 266}, {Standard::ntsc, 22, 285}, {Standard::ntsc, 23, 23}, {Standard::ntsc, 262, 262},
    };
    for (const auto& [standard, line, kernel] : rows) {
        const std::uint64_t L = cycles_per_line(standard);
        // Any frame, any cycle of the line.
        EXPECT_EQ(kernel_line_of(3 * cycles_per_frame(standard) + line * L + L - 1, standard), kernel) << line;
        EXPECT_EQ(kernel_line_of(line * L, standard), kernel) << line;
    }
}

TEST(RunKernelBlock, TimesEachInstructionsLastCycle) {
    Machine m(Standard::pal, false);
    m.vic[0x11] = 0x0B;
    m.pc = 0x2000;
    m.y = 0;
    // nop 0-1; lda 2-3; sta 4-7; ldy #3 8-9; the loop 10-23, its last dey 20-21; stx 24-27
    const std::vector<KernelOp> ops{Op::implied("nop"),      Op::immediate("lda", 7), Op::absolute("sta", 0xD020),
                                    Op::immediate("ldy", 3), Op::delay_loop(),        Op::absolute("stx", 0xD016)};
    const auto times = run_kernel_block(m, 0x2000, ops);
    ASSERT_TRUE(times);
    // The loop's entry is the end of its last dey, 21, not of the closing bne at 23; the stx
    // starts at 24.
    EXPECT_EQ(*times, (std::vector<std::uint64_t>{1, 3, 7, 9, 21, 27}));
    // The block is 1 + 2 + 3 + 2 + 3 + 3 bytes, the loop counting as three.
    EXPECT_EQ(m.pc, 0x2000 + 14);
    EXPECT_EQ(m.ram[0x2000 + 14], 0x00);  // the end
    EXPECT_EQ(m.vic[0x20], 7);

    // A block that never reaches its end gives nothing.
    Machine loop(Standard::pal, false);
    loop.pc = 0x3000;
    // The jmp targets itself, so the program counter never gets past the block.
    EXPECT_FALSE(run_kernel_block(loop, 0x3000, std::vector<KernelOp>{Op::absolute("jmp", 0x3000)}));
}

TEST(JournalTries, EveryRunStartsFromTheKeptState) {
    Machine m(Standard::pal, false);
    m.vic[0x11] = 0x0B;
    m.pc = 0x2000;
    JournalTries tries;
    tries.start(m);
    const std::vector<KernelOp> a{Op::immediate("lda", 1), Op::absolute("sta", 0xD020)};
    const std::vector<KernelOp> b{Op::implied("nop"), Op::implied("nop"), Op::absolute("sta", 0xD021)};
    EXPECT_EQ(tries.run(0x2000, a), (std::vector<std::uint64_t>{1, 5}));
    EXPECT_EQ(tries.run(0x2000, b), (std::vector<std::uint64_t>{1, 3, 7}));
    // The run before keep() decides what is kept. Both blocks are five bytes long and end at
    // $2005, but a takes 6 cycles and b 8, so keeping b's end would shift the times below by 2.
    EXPECT_EQ(tries.run(0x2000, a), (std::vector<std::uint64_t>{1, 5}));
    tries.keep();
    // From the kept state: a's end at $2005, six cycles later.
    EXPECT_EQ(tries.run(0x2005, b), (std::vector<std::uint64_t>{7, 9, 13}));
    EXPECT_EQ(tries.runs(), 4u);
    // The lower bound is more than one MachineState a run; the upper one, less than a single
    // Machine for all four runs, fails if a run copies the whole machine.
    EXPECT_GT(tries.bytes_copied(), 4 * sizeof(MachineState));
    EXPECT_LT(tries.bytes_copied(), sizeof(Machine));
}

TEST(AssembleKernel, BlocksWithTheirLinesAndLoopsNumberedThrough) {
    const std::vector<KernelBlock> blocks{
        {17, {Op::immediate("lda", 0), Op::absolute("sta", 0xD020)}},
        {18,
         {Op::immediate("ldy", 9), Op::delay_loop(), Op::absolute("stx", 0xD016), Op::immediate("lda", 8),
          Op::absolute("sta", 0xD016)}},
        {19,
         {Op::zero_page("bit", 0xEA), Op::immediate("ldy", 3), Op::delay_loop(), Op::immediate("lda", 0),
          Op::absolute_y("sta", 0xD016), Op::implied("nop")}},
    };
    // The second argument is the target of the jmp that closes the kernel.
    const Asm a = assemble_kernel(blocks, 0x0A12);
    EXPECT_EQ(a.origin(), KERNEL_ORIGIN);
    // Branch targets depend on the preceding blocks: the first takes 5 bytes and the ldy 2, which
    // puts w0 at $8007. The labels count on across blocks, so two loops never share a name.
    EXPECT_EQ(testing::listing(a),
              (std::vector<std::string>{"kernel:", "lda #$00", "sta $D020", "ldy #$09", "w0:", "dey", "bne $8007",
                                        "stx $D016", "lda #$08", "sta $D016", "bit $EA", "ldy #$03", "w1:", "dey",
                                        "bne $8016", "lda #$00", "sta $D016,y", "nop", "jmp $0A12"}));
    std::vector<std::string> comments;
    // The listing leaves comments out, so the line numbers are gathered from the items themselves.
    for (const AsmItem& item : a.items())
        if (const auto* c = std::get_if<AsmItem::Comment>(&item.value)) comments.push_back(c->text);
    EXPECT_EQ(comments, (std::vector<std::string>{"line 17", "line 18", "line 19"}));
    // The same bytes the tries ran.
    std::vector<std::uint8_t> tried;
    for (const KernelBlock& b : blocks) {
        // Blocks can simply be joined because the loop's branch is relative and has the same bytes
        // at any address; only the final jmp, 4C with $0A12 low byte first, is added by hand.
        const std::vector<std::uint8_t> more = kernel_bytes(b.ops);
        tried.insert(tried.end(), more.begin(), more.end());
    }
    tried.insert(tried.end(), {0x4C, 0x12, 0x0A});
    EXPECT_EQ(a.assemble(), tried);
}

}  // namespace
}  // namespace kelvorin::core
