// Exact waits for the 1 MHz cycle-exact kernels: code that takes exactly n processor cycles and
// touches only Y and the flags.
//
// A wait is ldy #k / dey / bne loops (5k + 1 cycles), nops (2) and at most one bit $00 (3). A loop's
// branch never crosses a page, which would cost a cycle more: where it would, a nop goes first and
// the loop moves. Each loop is guarded for the exported source. No wait is 1 cycle long.
#pragma once

#include "core/prg/asm.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvorin::core {

// The reason on every delay loop's page guard.
inline constexpr std::string_view DELAY_LOOP_GUARD = "a delay loop: a branch across a page takes a cycle more";

// A wait of under 60 cycles: at most one loop, labelled `label`, from 12 cycles up.
void emit_short_wait(Asm& a, std::uint64_t cycles, const std::string& label);

// A wait of any length: loops of up to 255 rounds while 60 or more cycles remain, each labelled
// with the prefix, "_" and its address in decimal.
void emit_long_wait(Asm& a, std::uint64_t cycles, std::string_view prefix);

// Nops and at most one bit $00, no loop: for the few cycles a kernel pads by.
void emit_nop_wait(Asm& a, std::uint64_t cycles);

}  // namespace kelvorin::core
