// The 64 MHz beam sync: finds the start of a raster line to the CPU cycle.
//
// The poll leaves its read 0-7 cycles late. Each test then reads $D012 once, a line after the
// read before: on the short path (the line already there) the next read comes a line less x
// later, on the long one a line plus x, for x = 4, 2, 1. A read a cycles from its line's start
// (-2x <= a < 2x) so puts the next one at -x <= a' < x from its own: the poll's eight cases end on
// one, and the line loop's first pass starts 4 cycles into line t + 7 in every frame. (A delay one
// cycle longer after each test, a line less 13, 11 and 10, would leave four cases 1 cycle apart.)
#include "core/prg/raced/blocks.hpp"

#include <fmt/format.h>

#include <array>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Imm = AddrMode::Imm, Zp = AddrMode::Zp, Abs = AddrMode::Abs,
                   Rel = AddrMode::Rel;

// One test's not-equal path (a bne to the next instruction, 3 cycles, then nops: 8, 4, 2 or 1
// cycles longer than the equal one) and the cycles by which the delay after it falls short of a
// line; the last test has no delay after it.
struct SyncTest {
    bool branch = true;
    unsigned nops = 0;
    std::uint64_t short_of_line = 0;
};
constexpr std::array<SyncTest, 4> SYNC_TESTS{SyncTest{true, 3, 14}, SyncTest{true, 1, 12}, SyncTest{true, 0, 11},
                                             SyncTest{false, 1, 0}};

}  // namespace

void emit_raced_sync(RacedAsm& racer, std::string_view stem, std::uint64_t line_cycles, unsigned t) {
    ensure(t + 5 <= 0xFF, "a sync line past 250");
    ensure(line_cycles > 14, "a raster line shorter than the sync's poll");
    Asm& a = racer.assembler;
    a.comment(fmt::format("cycle-exact from here to the end of the page: the sync (four $D012 tests a line of {} "
                          "cycles apart), then the line loop, each pass exactly a raster line",
                          line_cycles));
    const std::string poll = fmt::format("{}.w0", stem);
    // 8 cycles a pass at 64 MHz: it leaves once $D012 has moved on to t + 1.
    a.op_value("lda", Abs, 0xD012).label(poll).op_value("cmp", Abs, 0xD012).op_label("beq", Rel, poll);
    emit_delay_xy(racer, line_cycles - 14);
    for (std::size_t i = 0; i < SYNC_TESTS.size(); ++i) {
        const SyncTest& test = SYNC_TESTS[i];
        const std::string done = fmt::format("{}.t{}", stem, i);
        // lda $D012 5, cmp 2, beq 3 when equal: 10 cycles; not equal 18, 14, 12 or 11.
        a.op_value("lda", Abs, 0xD012).op("cmp", Imm, Operand::Num{static_cast<std::uint16_t>(t + 2 + i)});
        a.op_label("beq", Rel, done);
        if (test.branch) a.op("bne", Rel, Operand::Off{done, -static_cast<std::int64_t>(test.nops)});
        for (unsigned k = 0; k < test.nops; ++k) a.op("nop", Imp);
        a.label(done);
        if (test.short_of_line > 0) emit_delay_xy(racer, line_cycles - test.short_of_line);
    }
    emit_delay_xy(racer, line_cycles - 4);
    a.op_imm("lda", 0x0B).op_value("sta", Abs, 0xD011);  // the display blanked, again each frame
    emit_delay_xy(racer, line_cycles - 9);
    a.op_imm("lda", 0x00).op_value("sta", Zp, 0x02);
}

}  // namespace kelvorin::core
