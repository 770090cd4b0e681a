// The timing model's undo journal: a try from a kept state, undone, leaves the machine exactly as
// it was, and a machine that ran under an open journal behaves as one that never had one.
#include "core/prg/emu.hpp"

#include "tests/core/prg/test_programs.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

using testing::Code;
using testing::machine_with;
using testing::steps;

// A program that touches every kind of state: the raster interrupt (its handler pushes and pulls),
// eight sprites moved up and down, badlines, CIA 2's timer, colour RAM (I/O bytes), RAM stores,
// read-modify-writes, jsr and rts.
Machine busy_machine() {
    Code code;
    code({0x78, 0xA9, 0x00, 0x8D, 0xFE, 0xFF, 0xA9, 0xC0, 0x8D, 0xFF, 0xFF});  // the vector at $C000
    code({0xA9, 0x01, 0x8D, 0x1A, 0xD0, 0xA9, 0x30, 0x8D, 0x12, 0xD0});        // a raster interrupt at line 48
    code({0xA9, 0xFF, 0x8D, 0x15, 0xD0, 0x8D, 0x04, 0xDD, 0xA9, 0x11, 0x8D, 0x0E, 0xDD, 0xA9, 60});
    for (std::uint8_t i = 0; i < 8; ++i) code({0x8D, static_cast<std::uint8_t>(1 + 2 * i), 0xD0});
    code({0x58});
    const std::uint16_t loop = code.here();
    const auto sub = static_cast<std::uint16_t>(loop + 32);
    // ldx #0; lda $4000,x; sta $D800,x; inc $03; eor $D012; sta $02; dex; bne; jsr sub;
    // lda $D001; eor #$F2; sta $D001; jmp loop
    code({0xA2, 0x00, 0xBD, 0x00, 0x40, 0x9D, 0x00, 0xD8, 0xE6, 0x03, 0x4D, 0x12, 0xD0, 0x85, 0x02, 0xCA, 0xD0, 0xF0,
          0x20, static_cast<std::uint8_t>(sub), static_cast<std::uint8_t>(sub >> 8), 0xAD, 0x01, 0xD0, 0x49, 0xF2,
          0x8D, 0x01, 0xD0, 0x4C, static_cast<std::uint8_t>(loop), static_cast<std::uint8_t>(loop >> 8)});
    EXPECT_EQ(code.here(), sub);
    code({0x48, 0xAD, 0x04, 0xDD, 0x8D, 0x20, 0xD0, 0x68, 0x60});  // pha, lda $DD04, sta $D020, pla, rts
    Machine m = machine_with(code);
    // pha; lda #1; sta $D019; inc $D012; pla; rti
    const std::uint8_t handler[] = {0x48, 0xA9, 0x01, 0x8D, 0x19, 0xD0, 0xEE, 0x12, 0xD0, 0x68, 0x40};
    std::copy(std::begin(handler), std::end(handler), m.ram.begin() + 0xC000);
    for (std::size_t i = 0; i < 256; ++i) m.ram[0x4000 + i] = static_cast<std::uint8_t>(i * 7);
    return m;
}

::testing::AssertionResult same_machine(const Machine& a, const Machine& b) {
    if (static_cast<const MachineState&>(a) != static_cast<const MachineState&>(b))
        return ::testing::AssertionFailure() << "the registers, clocks or beam differ";
    if (a.ram != b.ram) return ::testing::AssertionFailure() << "the RAM differs";
    if (a.io != b.io) return ::testing::AssertionFailure() << "the I/O bytes differ";
    return ::testing::AssertionSuccess();
}

constexpr std::size_t RUN = 25'000;  // more than a frame, with interrupts, badlines and sprites

TEST(MachineJournal, AnUndoneTryLeavesTheMachineAsItWas) {
    for (const Standard standard : {Standard::pal, Standard::ntsc}) {
        SCOPED_TRACE(testing::name_of(standard));
        Machine m = busy_machine();
        if (standard == Standard::ntsc) {
            Machine ntsc(Standard::ntsc, false);
            ntsc.ram = m.ram;
            ntsc.pc = m.pc;
            m = ntsc;
        }
        steps(m, 3000);
        const Machine before = m;
        m.open_journal();
        m.poke(0x8000, 0xEA);
        m.poke(0x8000, 0x00);  // twice: the undo gives the first old value back
        steps(m, RUN);
        EXPECT_GT(m.journal_entries(), RUN / 3);  // three stores in seven instructions
        ASSERT_FALSE(same_machine(m, before));
        m.undo_journal();
        EXPECT_TRUE(same_machine(m, before));
        EXPECT_TRUE(m.journal_open());
        EXPECT_EQ(m.journal_entries(), 0u);
    }
}

TEST(MachineJournal, TriesFromOneStateRunAsFromACopy) {
    Machine plain = busy_machine();
    steps(plain, 2000);
    Machine journaled = plain;
    steps(plain, RUN);

    journaled.open_journal();
    steps(journaled, RUN / 3);  // a shorter try, undone
    journaled.undo_journal();
    steps(journaled, RUN);  // the same run as `plain`, undone
    journaled.undo_journal();
    steps(journaled, RUN);  // and again, kept
    EXPECT_TRUE(same_machine(journaled, plain));
    journaled.close_journal();
    EXPECT_FALSE(journaled.journal_open());
    EXPECT_EQ(journaled.journal_entries(), 0u);

    // Closed, it runs on as the machine that never had a journal.
    steps(plain, 1000);
    steps(journaled, 1000);
    EXPECT_TRUE(same_machine(journaled, plain));
}

TEST(MachineJournal, OpeningTwiceOrUndoingWithoutOneIsAProgrammingError) {
    Machine m(Standard::pal, false);
    EXPECT_THROW(m.undo_journal(), Panic);
    EXPECT_THROW(m.close_journal(), Panic);
    m.open_journal();
    EXPECT_THROW(m.open_journal(), Panic);
    // Without a journal a poke is a plain write.
    m.close_journal();
    m.poke(0x1234, 0x56);
    EXPECT_EQ(m.ram[0x1234], 0x56);
    EXPECT_EQ(m.journal_entries(), 0u);
}

}  // namespace
}  // namespace kelvorin::core
