// Two routines every viewer that needs them carries in the same form: finding the VIC-II chip, and
// the message screen shown instead of a picture on a machine the viewer cannot serve.
//
// Both append to the caller's assembler at its current position and define fixed labels, so a code
// block holds the chip detection once and each notice (by its name) once.
#pragma once

#include "core/prg/asm.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// Finds the chip, polling with interrupts off, and goes on at the label `chip` with X = 0 on a
// PAL 6569 and X = 1 on an NTSC chip or a Drean 6572. When the line count decided, A holds the low
// byte of the frame's last line ($06 on a 6567R8, $05 on a 6567R56A); when one frame was measured,
// A holds CIA 2 timer A's high byte and the timer is left running. Y is kept.
// Labels: t1, t2, f1, f2, chip.
void emit_chip_detect(Asm& a);

// For a viewer whose kernels are timed for lines of 63 and 65 cycles only, right after
// emit_chip_detect: on a 6567R56A (A = $05, the line count decided; never a value the frame's measure
// leaves) it goes to the message emit_old_ntsc_notice puts elsewhere, instead of a garbled picture.
// Labels: not_r56a.
void emit_old_ntsc_check(Asm& a);

// The message the check goes to: its lines are OLD_NTSC_NOTICE. Labels: old_ntsc and emit_notice's
// of the name "on".
void emit_old_ntsc_notice(Asm& a);
inline const std::vector<std::string> OLD_NTSC_NOTICE{"THIS PICTURE IS TIMED FOR LINES OF",
                                                      "63 CYCLES (PAL) OR 65 (NTSC 6567R8):",
                                                      "THIS OLD NTSC C64 (6567R56A) HAS 64."};

// A black text screen with `lines` (1-39 characters of the screen-code set each; an empty one
// leaves its row blank) from row 2, column 1, then a jmp to itself: it never returns. At most 23
// lines fit (more is a programming error). Labels: name.clr, name.l{i} and name.t{i} for each non-empty
// line i (counted with the empty ones), name.stop.
void emit_notice(Asm& a, std::string_view name, const std::vector<std::string>& lines);

// The C64 screen codes of a message: A-Z become 1-26, @ becomes 0, the blank, digits and
// punctuation from $20 to $3F stay. Any other character is a programming error (Panic).
std::vector<std::uint8_t> screen_codes(std::string_view text);

}  // namespace kelvorin::core
