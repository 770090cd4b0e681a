// The full-screen 16-colour viewer: a hires16full (384 × 240, PAL and NTSC) or hires16pal (384 × 272,
// PAL only) picture as a C64 program that races the whole screen, borders included, at 64 MHz on a
// C64 Ultimate or Ultimate 64 Elite-II: every pixel one write of $D020 while the beam draws it (see
// core/prg/raced/blocks.hpp for the technique).
//
// The picture as nybbles needs more memory than the program has, so the program carries it packed
// (core/pack16) and unpacks it in place at start (core/prg/fullraced/unpacker.hpp): into one page
// per column pair, pair p's line y at column_page(p) × 256 + y, lines 256-271 at $E000 + 16p. It
// then writes its two line routines, the same for every picture: routine 0 (lines 0-255) at
// $EC00-$F5C5 and routine 1 (lines 256-271) at $F5C6-$FF8B. From then on, every frame: the sync,
// one loop pass a raster line, each calling its line's routine at the same cycle; the first pixel
// falls 809 cycles into the pass.
//
// Memory: the BASIC line, the code from $0830 (ending with the page-aligned "fr_hi", which must end
// by $1600 where the picture's pages start, then the 1,808 bytes of the coder's tables "fr_tabs"),
// then the packed picture up to $D000. Zero page $02-$07, $10-$62 (the unpacker's), $B0-$DF (a
// line's zero-page pairs); out values for checks at $F8-$FE:
//   $F8-$FA  the last frame's free-time count (18 cycles a count)
//   $FB      a frame counter
//   $FC      the $D031 value read at the speed check
//   $FD      the speed test's count
//   $FE      0 racing; 1 or 2 when the speed message is shown, 3 the PAL-only message
//
// The code's length depends on the coding and the layout on page crossings, so it is assembled in
// passes (`build_fullraced_program`): first at stand-in addresses until no timed piece crosses a
// page, then with the packed bytes' true addresses.
#pragma once

#include "core/error.hpp"
#include "core/pack16/coder.hpp"
#include "core/pack16/layout.hpp"
#include "core/prg/program.hpp"
#include "core/prg/raced/blocks.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// The turbo's reset hold: the speed tested once a frame, at most this many frames, until it is 64 MHz
// (the Ultimate keeps the processor at 1 MHz for about 4.2 s after a reset).
inline constexpr unsigned FULLRACED_HOLD_FRAMES = 400;

// What one assembly pass hands the next: the pieces to start at a page boundary, and those found
// crossing a page in this pass ("fr.speed", "fr_p", "fr_n", "fr_p.end", "fr_n.end").
struct LayoutFixes {
    std::set<std::string, std::less<>> aligned;
    std::vector<std::string> crossed;
};

// One pass's code (origin $0830) and where it ends, the coder's tables included.
struct FullracedCode {
    Asm assembler;
    std::uint16_t code_end = 0;
};

// The viewer program of a packed picture: the blocks "basic", "code" and "packed". Fails with a
// page-crossing, code-length, room or link message.
Result<Program> build_fullraced_program(const PackedPicture& packed, const FullScreenLayout& shape);

// One pass: the viewer's code with the packed bytes loaded at `load` and moved to `moved`. Pieces
// in fixes.aligned start a page; pieces that cross one are added to fixes.crossed. Fails when the
// code up to "fr_hi" reaches past $1600.
Result<FullracedCode> emit_fullraced_code(const PackedPicture& packed, const FullScreenLayout& shape,
                                          std::uint16_t load, std::uint16_t moved, LayoutFixes& fixes);

// The program of the last pass's code and the packed bytes, loaded at `load`: its blocks, notes
// and run-time ranges.
Result<Program> make_fullraced_program(Asm code, std::span<const std::uint8_t> packed, const FullScreenLayout& shape,
                                       std::uint16_t load);

// One standard's frame loop, stem "fr_p" (PAL) or "fr_n" (NTSC): wait for the sync's line
// (first − 7), the sync, a pass of exactly `line_cycles` a picture line (routine 0, then routine 1
// past line 256), then the free-time count to $F8-$FA and back to the sync.
void emit_frame_loop(RacedAsm& racer, LayoutFixes& fixes, std::string_view stem, std::uint64_t line_cycles,
                     unsigned first, std::size_t rows, unsigned frame_lines);

// The text for code of one's own on one standard ("NTSC" or "PAL"): where it goes and its budget.
std::string own_code_note(std::size_t rows, std::string_view stem, unsigned first, unsigned frame_lines,
                          std::uint64_t line_cycles, std::string_view name);

// The passes of build_fullraced_program with `emit` in place of emit_fullraced_code.
using FullracedEmitter = std::function<Result<FullracedCode>(std::uint16_t load, std::uint16_t moved, LayoutFixes&)>;
Result<Program> build_fullraced_program_with(const PackedPicture& packed, const FullScreenLayout& shape,
                                             const FullracedEmitter& emit);

}  // namespace kelvorin::core
