// What the shared start means for every element viewer's builder: where the code lies and how
// far it may run, the vectors it writes at run time, and the note on the ROMs.
#pragma once

#include "core/error.hpp"
#include "core/prg/asm.hpp"
#include "core/prg/program.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvorin::core::element {

inline constexpr std::uint16_t CODE_ORIGIN = 0x0830;
// Bank 1's first byte: the screen (or the first sprite screen) the code must stay below.
inline constexpr std::uint16_t BANK_START = 0x4000;

inline constexpr std::string_view ROMS_NOTE = "$01 = $35: BASIC and the KERNAL switched out (RAM under them), I/O in.";

// The vectors under the KERNAL that the start points at "rti" (the sheet's IRQ at "irq").
RunTimeRegion vectors_region();

// lda #value, sta reg (absolute).
void store(Asm& a, std::uint16_t reg, std::uint8_t value);

// A program's first two blocks: the BASIC line with SYS 2096 and the code block "code", "the
// viewer". Fails with "the viewer's code reaches ${:04X}, past $4000" once the code would run into
// bank 1, and with the link's own failure.
Result<std::vector<Block>> basic_and_code(Asm a);

}  // namespace kelvorin::core::element
