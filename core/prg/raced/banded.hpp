// What the 64 and 48 MHz banded viewers share: the checks and derived values, the start, the hold,
// the standard detection, the frame wait, the line loop and the finishing steps. Each builder adds
// its own speed check, sync and line routines between them.
#pragma once

#include "core/image.hpp"
#include "core/mixed/mixed.hpp"
#include "core/prg/raced/blocks.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core::raced {

inline constexpr std::uint16_t CODE_ORIGIN = 0x0830;
inline constexpr std::size_t PICTURE_LIMIT = 0xD000;

// One standard's line loop: its stem ("mx_sntsc", "mx_spal"), cycles a line, D1 and the closing
// delay W.
struct StandardLoop {
    std::string stem;
    std::uint64_t line_cycles = 0;
    std::uint64_t d1 = 0;
    std::uint64_t close = 0;
};

// The checked picture with everything the code depends on.
struct Banded {
    Clock clock = Clock::mhz64;
    std::size_t w = 0, h = 0;
    std::size_t columns = 0;  // w / 8, the 8-pixel columns
    unsigned t = 0;           // the sync line
    std::uint64_t d1min = 0;
    std::array<StandardLoop, 2> loops;  // NTSC, then PAL: the order of the code
    Chunky shape;
    MixedPlan plan;
    std::vector<std::uint8_t> bytes;
};

// The checks in their order (width, lines, D1 at least 29, D1 fitting a line), the parts, slots
// and bytes. `fixed` is the line pass's cycles besides D1, the columns' and the closing delay:
// 55 at 64 MHz, 71 at 48; `per_column` the routine's cycles a column: 70 and 54.
Result<Banded> plan_banded(const BandedPicture& picture, Clock clock, std::uint64_t d1_ntsc, std::uint64_t d1_pal,
                           std::uint64_t fixed, std::uint64_t per_column);

// The turbo registers' check (no registers: the turbo-off screen at once), the 320-frame hold, then
// jsr mx_check.
void emit_hold(Asm& a);
// PAL or NTSC into $04, then mx_frame (the wait for line t) and the jump to the standard's sync;
// `go_label` names that jump mx_go.
void emit_standard_and_frame(Asm& a, unsigned t, bool go_label);
// Page-aligned mx.speed with its guard; fails when it doesn't sit in one page.
Result<void> emit_speed_test_page(RacedAsm& racer);
// S.l to jmp mx_end: the line's fetch and routine call between two delays, exactly a raster line.
void emit_line_loop(RacedAsm& racer, const Banded& banded, const StandardLoop& loop);
// The guard from S over its sync and loop; fails when the loop's last byte left S's page.
Result<void> close_standard_page(Asm& a, std::string_view stem);
// The part's bytes at column c of the line: picture + offset + c x stride (Y adds the row).
Operand picture_column(const MixedPart& part, std::size_t column);
// The two pixels of the byte in X: stx $D020 (the left one, the low nybble), lda mx_hi,x and
// sta $D020 (the right one): writes 8 cycles apart.
void emit_pixel_pair(Asm& a);
// n nops.
void nops(Asm& a, std::size_t n);
// The zero-page copy, 7 cycles a column: byte step x j + first of the line to $B0 + j.
void emit_zero_page_copy(Asm& a, const MixedPart& part, std::size_t columns, std::size_t step, std::size_t first);
// 7 cycles a column doing nothing, where other routines copy to the zero page.
void emit_copy_wait(Asm& a, std::size_t columns);
// Part k's routine from a page start: its label "mx_r{k}", the comment `about` with the part's
// kind ("chunky 2-wide", "chunky 4-wide" or `band_kind`) put in, and the opening delay D1min - 17.
void open_routine(RacedAsm& racer, const Banded& banded, std::size_t k, std::string_view about,
                  std::string_view band_kind);
// 4-wide blocks: the wait, then a byte a column: ldx, stx, `before` nops, lda mx_hi,x, sta,
// bit $FF, `after` nops (2 x before + 2 x after + 19 cycles).
void emit_wide4_writes(Asm& a, const MixedPart& part, std::size_t columns, std::size_t before, std::size_t after);
// Each standard's page from its label: `sync`, then the line loop, closed by the page's guard;
// then part k's line routine for every part, by `routine`.
Result<void> emit_standard_pages(RacedAsm& racer, const Banded& banded,
                                 const std::function<void(RacedAsm&, const StandardLoop&)>& sync,
                                 const std::function<void(RacedAsm&, std::size_t)>& routine);
// The line tables, the picture's page, the $D000 test, the blocks, the notes and the run-time
// ranges.
Result<Program> finish_banded(RacedAsm racer, const Banded& banded);

}  // namespace kelvorin::core::raced
