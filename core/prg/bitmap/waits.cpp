#include "core/prg/bitmap/waits.hpp"

#include "core/error.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelvorin::core {

namespace {

// A loop placed here would have its dey (the branch target) and the byte after its bne in two pages.
bool loop_would_cross(const Asm& a) {
    const std::uint16_t at = a.current_address();
    return static_cast<std::uint16_t>(at + 2) >> 8 != static_cast<std::uint16_t>(at + 5) >> 8;
}

// ldy #k, then dey / bne back to `label`: 5k + 1 cycles, Y = 0 after.
void emit_loop(Asm& a, std::uint64_t rounds, const std::string& label) {
    a.op_imm("ldy", static_cast<std::uint8_t>(rounds)).label(label);
    a.op("dey", AddrMode::Imp).op_label("bne", AddrMode::Rel, label);
    a.guard_page(label, std::string(DELAY_LOOP_GUARD));
}

void check_length(std::uint64_t cycles) {
    if (cycles == 1) throw Panic("a wait of 1 cycle: no instruction takes 1");
}

}  // namespace

void emit_nop_wait(Asm& a, std::uint64_t cycles) {
    check_length(cycles);
    for (; cycles >= 4 || cycles == 2; cycles -= 2) a.op("nop", AddrMode::Imp);
    if (cycles == 3) a.op_value("bit", AddrMode::Zp, 0x00);
}

void emit_short_wait(Asm& a, std::uint64_t cycles, const std::string& label) {
    check_length(cycles);
    while (cycles >= 12) {
        if (loop_would_cross(a)) {
            a.op("nop", AddrMode::Imp);
            cycles -= 2;
            continue;
        }
        // Five cycles a round leave 0, 2, 3 or 4 (or, one round less, 6): never the 1 no code takes.
        std::uint64_t rounds = (cycles - 1) / 5;
        if ((cycles - 1) % 5 == 1) --rounds;
        emit_loop(a, rounds, label);
        cycles -= 5 * rounds + 1;
    }
    emit_nop_wait(a, cycles);
}

void emit_long_wait(Asm& a, std::uint64_t cycles, std::string_view prefix) {
    check_length(cycles);
    while (cycles >= 60) {
        if (loop_would_cross(a)) {
            a.op("nop", AddrMode::Imp);
            cycles -= 2;
            continue;
        }
        // Leaves 3 to 7 cycles, unless the 255 rounds of one loop are not enough.
        const std::uint64_t rounds = std::min<std::uint64_t>((cycles - 4) / 5, 255);
        const std::uint16_t loop = static_cast<std::uint16_t>(a.current_address() + 2);
        emit_loop(a, rounds, fmt::format("{}_{}", prefix, loop));
        cycles -= 5 * rounds + 1;
    }
    emit_nop_wait(a, cycles);
}

}  // namespace kelvorin::core
