// What the 64 and 48 MHz banded viewers share: the checks and derived values, the start, the hold,
// the standard detection, the frame wait, the speed test and its verdict, the line loop and the
// finishing steps, in one build. Each builder gives it its own frame end, speed check, sync and
// line routines, and the pieces those routines are made of.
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

// A builder's own parts of the build.
struct BandedSteps {
    Clock clock = Clock::mhz64;
    // The line pass's cycles besides D1, the columns' and the closing delay (55 at 64 MHz, 71 at
    // 48), and the routine's cycles a column (70 and 54).
    std::uint64_t pass_fixed = 0, per_column = 0;
    std::string start_comment;          // the start's comment, and the out values it zeroes
    std::vector<std::uint16_t> zeroed;
    bool go_label = false;              // the jump to the standard's sync labelled mx_go
    // After the own-code note: mx_end, the frame's end, which goes back to the frame wait.
    std::function<Result<void>(Asm&, const Banded&)> frame_end;
    // After the speed test: mx_check up to the jsr of the count the verdict judges.
    std::function<void(Asm&)> speed_check;
    std::uint8_t speed_lo = 0, speed_hi = 0;  // the verdict's counts
    // A standard's sync, from its page's label.
    std::function<void(RacedAsm&, const Banded&, const StandardLoop&)> sync;
    // Each part's line routine, from a page start: its label "mx_r{k}", the comment `routine_about`
    // with the part's kind put in ("chunky 2-wide", "chunky 4-wide" or `band_kind`), the opening
    // delay D1min - 17, the part's writes (4-wide blocks: the wait, then a byte a column: ldx, stx,
    // `wide4_nops[0]` nops, lda mx_hi,x, sta, bit $FF, `wide4_nops[1]` nops), then `routine_end`.
    std::string_view routine_about;
    std::string_view band_kind;
    std::function<void(Asm&, const MixedPart&, std::size_t columns)> band_writes, wide2_writes;
    std::array<std::size_t, 2> wide4_nops{};
    std::function<void(Asm&)> routine_end;
};

// The viewer of the picture: the checks in their order (width, lines, D1 at least 29, D1 fitting a
// line), the start, the 320-frame hold, the standard and the frame wait, the frame end, mx_rti,
// the speed test, the speed check with its verdict and message screens, each standard's sync and
// line loop on a page of their own, the routines, the tables and the picture. Fails with the
// checks' messages, when a page-bound piece leaves its page, and when the picture ends past $D000.
Result<Program> build_banded(const BandedPicture& picture, std::uint64_t d1_ntsc, std::uint64_t d1_pal,
                             const BandedSteps& steps);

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

}  // namespace kelvorin::core::raced
