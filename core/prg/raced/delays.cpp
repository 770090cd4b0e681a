// Exact delays for the turbo's cycle-exact code: straight-line loops whose run time is exact as
// long as no loop crosses a page, which each records as a page guard.
#include "core/prg/raced/blocks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Rel = AddrMode::Rel;

constexpr std::string_view LOOP_GUARD = "a delay loop: a branch across a page takes a cycle more";

// The 1,001-cycle and 1,006-cycle passes both start from an inner loop of 200 rounds.
constexpr std::uint8_t INNER_ROUNDS = 200;
constexpr std::uint64_t X_PASS = 1001, XY_PASS = 1006;

// floor((n - 20) / pass), below zero for n < 20.
std::int64_t passes(std::uint64_t n, std::uint64_t pass) {
    const std::int64_t left = static_cast<std::int64_t>(n) - 20;
    return left >= 0 ? left / static_cast<std::int64_t>(pass) : -1;
}

// ldx #rounds, then dex and bne back to a fresh label: 5 x rounds + 1 cycles. Gives the label.
std::string emit_dex_loop(RacedAsm& racer, std::string_view stem, std::uint8_t rounds) {
    Asm& a = racer.assembler;
    std::string loop = racer.next_label(stem);
    a.op_imm("ldx", rounds).label(loop).op("dex", Imp).op_label("bne", Rel, loop);
    a.guard_page(loop, std::string(LOOP_GUARD));
    return loop;
}

}  // namespace

std::string RacedAsm::next_label(std::string_view stem) { return fmt::format("{}.{}", stem, ++label_counter); }

void emit_delay_tail(RacedAsm& racer, std::uint64_t n) {
    // q = floor((n - 1) / 5) must lie in 2..256.
    if (n < 11 || n > 1285) throw Panic(fmt::format("a delay tail of {} cycles", n));
    const std::uint64_t q = (n - 1) / 5, r = (n - 1) % 5;
    Asm& a = racer.assembler;
    const std::string loop = emit_dex_loop(racer, "dl", static_cast<std::uint8_t>(q - 1));
    // The loop took 5q - 4 cycles; r + 5 more make n.
    std::uint64_t fill = r + 5;
    if (fill % 2 == 1) {
        // A branch to the next instruction is taken and can't cross a page: 2 + 3 cycles.
        a.op("clc", Imp).op("bcc", Rel, Operand::Off{loop, 6});
        fill -= 5;
    }
    for (; fill > 0; fill -= 2) a.op("nop", Imp);
}

void emit_delay_xy(RacedAsm& racer, std::uint64_t n) {
    if (n < 12) throw Panic(fmt::format("a delay of {} cycles", n));
    const std::int64_t c = passes(n, XY_PASS);
    if (c <= 0) return emit_delay_tail(racer, n);
    if (c > 255) throw Panic(fmt::format("a delay of {} cycles", n));
    Asm& a = racer.assembler;
    const std::string outer = racer.next_label("dy");
    const std::string inner = racer.next_label("dx");
    // Each outer pass: ldx 2, the inner loop 999, dey 2, bne 3; the last bne falls through.
    a.op_imm("ldy", static_cast<std::uint8_t>(c)).label(outer);
    a.op_imm("ldx", INNER_ROUNDS).label(inner).op("dex", Imp).op_label("bne", Rel, inner);
    a.op("dey", Imp).op_label("bne", Rel, outer);
    a.guard_page(outer, std::string(LOOP_GUARD));
    emit_delay_tail(racer, n - 1 - XY_PASS * static_cast<std::uint64_t>(c));
}

void emit_delay_x(RacedAsm& racer, std::uint64_t n) {
    if (n < 12) throw Panic(fmt::format("a delay of {} cycles", n));
    const std::int64_t m = passes(n, X_PASS);
    for (std::int64_t i = 0; i < m; ++i) emit_dex_loop(racer, "df", INNER_ROUNDS);
    emit_delay_tail(racer, n - X_PASS * static_cast<std::uint64_t>(std::max<std::int64_t>(m, 0)));
}

}  // namespace kelvorin::core
