// The banded raced viewers: a 16-colour picture as a C64 program that races the beam on a C64
// Ultimate or Ultimate 64 Elite-II, every pixel one write of $D020 while the beam draws it (see
// core/prg/raced/blocks.hpp for the technique and the pieces).
//
// They serve hires16 and the mixed, chunky160 and chunky80 formats at 64 MHz, and Hires 240 and
// those three at 48 MHz. The picture (320 or 384 wide, 1-200 lines) is centred in the 200 lines
// of the screen. On the C64: the ROMs and interrupts off, a 320-frame hold (the Ultimate runs at
// 1 MHz for a while after a reset), the speed check (or a message screen and a stop), PAL or
// NTSC by the frame's last line, then every frame: the sync, one loop pass a raster line, each
// pass calling its line's routine at the same cycle.
//
// Memory: the BASIC line, the code from $0830 (the main code, the speed test, both standards'
// syncs and line loops, one routine a part of the picture, the tables), then the picture from
// the next page, which must end at $D000. Zero page $02-$07 and $B0 up to $AF + w/8. Out values
// for checks at $0340-$0346 ($0343-$0346 at 48 MHz).
//
// D1 is the delay before a line's first write, for each standard: the first write falls
// D1 + 37 + 7 x w/8 cycles after the line's pass starts.
#pragma once

#include "core/error.hpp"
#include "core/image.hpp"
#include "core/prg/program.hpp"

#include <cstdint>

namespace kelvorin::core {

// At 64 MHz ($D031 = $8F, 63 cycles a phi2). Fails on a width other than 320 or 384, a line count
// outside 1-200, a D1 below 29 or too long for a line, and a picture ending past $D000.
Result<Program> build_raced_viewer(const BandedPicture& picture, std::uint64_t d1_ntsc, std::uint64_t d1_pal);

// At 48 MHz ($8E, 47 cycles a phi2; $8F where that already is 48 MHz): the hires band raced as
// Hires 240 (three pixels of every four hires columns). Fails as the 64 MHz builder does.
Result<Program> build_raced48_viewer(const BandedPicture& picture, std::uint64_t d1_ntsc, std::uint64_t d1_pal);

}  // namespace kelvorin::core
