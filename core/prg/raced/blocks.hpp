// The building blocks of the viewers that race the beam on a C64 Ultimate's turbo.
//
// A raced viewer blanks the display ($D011 = $0B: all border) and writes the border colour $D020
// once a pixel while the beam draws that pixel, so the border itself becomes the picture. That
// needs the Ultimate's turbo, set by $D031: $8F runs 63 CPU cycles a phi2 cycle (64 MHz), $8E 47
// (48 MHz). An 8-pixel column is one phi2 cycle, a hires pixel 7.875 CPU cycles at 64 MHz and
// 5.875 at 48 MHz; a raster line is 3,969 (PAL) or 4,095 (NTSC) CPU cycles at 64 MHz and 2,961
// or 3,055 at 48 MHz.
//
// Every emitter appends to a `RacedAsm` at its current position. All counts are CPU cycles of the
// 6502 (a taken branch 3, 4 when its target lies in another page than the next instruction; an
// indexed read across a page one more), with the turbo's two exceptions: at 64 MHz a read of a
// VIC register ($D000-$D3FF) takes one cycle more (lda $D012 is 5), and at either speed a CIA
// access ($DC00-$DDFF) waits for the start of the next phi2 cycle, which puts the processor in
// step with phi2. So the timed pieces must not straddle a page: each records a page guard that
// the exported source checks, and the builders lay their code out page by page.
//
// Labels come from a stem S the caller gives: S.speed, S.fail, S.fr, S.fs, S.mr (the first
// message's screen), S.ms (the second's), S.on (past the turbo registers' check), S.w0 and
// S.t0-S.t3 (the sync's poll and tests). The
// delays name their loops dl.k, dy.k, dx.k and df.k from the racer's counter, so any number of
// delays live in one program.
//
// Used by the banded viewers (core/prg/raced.hpp) and by the full-screen 16-colour viewer
// (core/prg/fullraced.hpp), which takes the start, the standard's detection, the delays, the speed
// test with its verdict and failure screens, and the sync.
#pragma once

#include "core/prg/asm.hpp"
#include "core/prg/program.hpp"
#include "core/settings/enums.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

struct MixedLine;  // core/mixed: one picture line's part (its routine) and its row in that part

// A picture line's slot: the routine "mx_r{part}" that races it, and its row (the routine's Y).
using LineSlot = MixedLine;

// CPU cycles a phi2 cycle: 63 at 64 MHz, 47 at 48 MHz.
constexpr std::uint64_t raced_cycles_per_phi2(Clock clock) { return clock == Clock::mhz64 ? 63 : 47; }
// CPU cycles a raster line: 63 phi2 cycles on PAL, 65 on NTSC.
constexpr std::uint64_t raced_line_cycles(Clock clock, bool pal) { return raced_cycles_per_phi2(clock) * (pal ? 63 : 65); }
constexpr unsigned raced_mhz(Clock clock) { return clock == Clock::mhz64 ? 64 : 48; }

// The assembler the raced builders emit into, with the counter that keeps loop labels unique.
struct RacedAsm {
    Asm assembler;
    unsigned label_counter = 0;

    explicit RacedAsm(std::uint16_t origin) : assembler(origin) {}
    // "{stem}.{k}" with the counter incremented first: dl.1, dl.2, ...
    std::string next_label(std::string_view stem);
};

// Exactly n cycles (11-1285), changing X and the flags: an ldx/dex/bne loop and a filler of nops
// (with clc and bcc to the next instruction for an odd filler). Another n is a programming error
// (Panic "a delay tail of {n} cycles").
void emit_delay_tail(RacedAsm& racer, std::uint64_t n);
// Exactly n cycles (12 or more), changing X, Y and the flags: a nest of 1,006-cycle passes, then a
// tail. Below 12: Panic "a delay of {n} cycles".
void emit_delay_xy(RacedAsm& racer, std::uint64_t n);
// Exactly n cycles (12 or more) keeping Y, for code where Y holds a row: 1,001-cycle loops, then
// a tail. Below 12: Panic "a delay of {n} cycles".
void emit_delay_x(RacedAsm& racer, std::uint64_t n);

// "start": interrupts off, BASIC and the KERNAL out ($01 = $35), the NMI vector at `rti`, the CIA
// interrupts off and acknowledged, $D031 = $8F, the border colour $03, $D020, $D021 and $D015 0,
// the `zeroed` out values 0, the display blanked ($D011 = $0B).
void emit_raced_start(Asm& a, std::string_view rti, std::string comment, const std::vector<std::uint16_t>& zeroed);
// PAL (1) or NTSC (0) into $04 by the frame's last line: the highest low byte of $D012 seen past
// line 255, $20 or more on PAL. Labels {prefix}_s1 to {prefix}_s4; uses X and $05.
void emit_raced_standard(Asm& a, std::string_view prefix, std::string comment);

// The out values and scratch every raced viewer shares.
inline constexpr std::uint16_t RACED_SPEED_COUNT = 0x0345;  // the speed test's count
inline constexpr std::uint16_t RACED_STATUS = 0x0346;       // 0 racing, 1 or 2 the message shown

// The subroutine S.speed: CIA 2's timer A counts the phi2 cycles over 6,312 CPU cycles. Returns
// their number modulo 256 in A and leaves the timer's last high byte at $06 ($FF unless the
// processor was slow); uses A, X, Y, $05, $06. About 100 at 64 MHz, 134 at 48 MHz. The caller
// puts it at a page start and guards it.
void emit_speed_test(RacedAsm& racer, std::string_view stem);
// Right after jsr S.speed: the count to `store`, then to S.fail unless the high byte stayed $FF
// and lo <= count <= hi. Uses X.
void emit_speed_verdict(RacedAsm& racer, std::string_view stem, std::uint8_t lo, std::uint8_t hi,
                        std::uint16_t store);
// The two message screens of a wrong speed: the turbo registers off ($D031 reads $FF), and there
// but at another speed.
struct RacedMessages {
    std::vector<std::string> turbo_off;    // nine lines
    std::vector<std::string> wrong_speed;  // seven lines
};
// The 64 MHz viewers' messages (the banded and the full-screen one share them) and the 48 MHz one's.
const RacedMessages& raced_messages(Clock clock);

// S.fail: `status` = 1 and the turbo-off screen when $D031 reads $FF, else `status` = 2 and the
// wrong-speed screen. Never returns.
void emit_speed_failure(RacedAsm& racer, std::string_view stem, std::uint16_t status, const RacedMessages& messages);

// Before the turbo's reset hold: $D031 to `store`, and where it reads $FF (no turbo registers, so
// no turbo to wait for) straight to S.fr, the turbo-off screen, at once. Uses A; on at S.on.
void emit_turbo_registers_check(Asm& a, std::string_view stem, std::uint16_t store);

// The 64 MHz beam sync, entered on raster line t (just seen in $D012, bit 8 clear), in a page the
// caller has started with the label `stem`: a poll, then four $D012 tests a line apart that pull
// the code onto the line's boundary by 8, 4, 2 and 1 cycles, $D011 = $0B, and $02 = 0. The line
// loop that follows starts its first pass 4 cycles into line t + 7, in every frame. `line_cycles`
// is 3,969 or 4,095.
void emit_raced_sync(RacedAsm& racer, std::string_view stem, std::uint64_t line_cycles, unsigned t);

// Page-aligned: mx_hi (byte v holds v >> 4), mx_row (each line's row), mx_kl and mx_kh (the low
// and high bytes of each line's routine "mx_r{part}"), each from a page's start.
void emit_line_tables(RacedAsm& racer, const std::vector<LineSlot>& slots);

// The data block "picture" of the encoded picture at `address`.
Block raced_picture_block(std::uint16_t address, std::vector<std::uint8_t> bytes);

// The banded viewers' eight program notes, for a picture w wide and h lines tall synced on line t.
std::vector<std::string> raced_program_notes(Clock clock, std::size_t w, std::size_t h, std::size_t t);
// The "Code of your own" text: where the picture leaves the processor free, what code there may
// touch, and its budget.
std::string raced_own_code_note(Clock clock, std::size_t w, std::size_t h, std::size_t t);
// "about {pal} lines PAL ({} cycles), {ntsc} NTSC ({} cycles)".
std::string free_time_budget(std::uint64_t pal_line_cycles, std::uint64_t ntsc_line_cycles, std::uint64_t pal_lines,
                             std::uint64_t ntsc_lines);

// After `Program::build`: the ranges a banded viewer writes at run time and what differs per
// picture.
void finish_raced_program(Program& program, Clock clock, std::size_t w, std::size_t h, Chunky shape);

}  // namespace kelvorin::core
