// The open-border full-screen viewer of a 384-wide bitmap with multiplexed sprites (hiresfull,
// koalafull and their NTSC twins): all four borders open, sprites anywhere on the screen.
//
// The side borders are opened on every raster line of the picture by a kernel that switches $D016
// to 38 columns on cycle 55 of the line and back to 40 right after; the top and bottom borders by
// the caller's own $D011 write, one of the timed writes the kernel makes like any other. The frame
// code sets 25 rows and the caller's initial writes at every frame's start, and a double raster
// interrupt lands the processor on a fixed cycle before it jumps into the kernel at $8000.
//
// The kernel is found on the timing model (see core/prg/fullscreen/kernel.hpp): the set-up runs on
// the model until it reaches $8000, then each line's block is tried there until its writes land.
// A built program has therefore run its set-up and every kernel line on the model with the exact
// data and writes it carries. One build serves one chip: a PAL 6569, or the NTSC 6567R8; any other
// chip gets a message screen.
//
// Memory (VIC bank 1, $D018 = $08): the BASIC line; from $0830 the set-up, the frame code, the
// message and (from a page start) the interrupts, then the colour RAM's bytes; the screen at $4000
// (the sprite pointers at $43F8, which the caller's writes set); sprite block n at $4400 + 64 n
// (pointer 16 + n); the bitmap at $6000; the byte $7FFF, which the open borders show, is 0; the
// kernel from $8000. Of the zero page only $01.
#pragma once

#include "core/error.hpp"
#include "core/prg/fullscreen/kernel.hpp"
#include "core/prg/program.hpp"
#include "core/prg/raster_plan.hpp"
#include "core/prg/sprite_viewer.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin::core {

struct FullscreenInput {
    std::vector<RegisterWrite> initial_writes;                    // made at every frame's start, in order
    std::vector<LineWrite> timed_writes;                          // made by the kernel within their lines
    std::vector<std::uint8_t> bitmap;                             // 8,000 bytes, cell by cell
    std::vector<std::uint8_t> screen;                             // 1,000 bytes, row by row
    std::vector<SpriteBlock> sprite_blocks;                       // block n at $4400 + 64 n, pointer 16 + n
    std::optional<std::vector<std::uint8_t>> colors;              // 1,000 colour RAM bytes; absent for hires
    std::uint8_t sprite_multicolor0 = 0, sprite_multicolor1 = 0;  // $D025, $D026 (low nybble)
    bool multicolor = false;                                      // $D016 bit 4
    bool ntsc = false;                                            // for the 6567R8, not the 6569
    std::uint8_t background = 0, border = 0;                      // $D021, $D020 (low nybble)
    std::uint8_t sprite_priority = 0;                             // $D01B, as it is
};

// The program, or the text of the first failure (`FullscreenFailure`, with the kernel line when
// the search failed on one).
std::expected<Program, FullscreenFailure> build_fullscreen_viewer(const FullscreenInput& input);

// The same with the engine's error. The second form takes the way the kernel search tries its
// blocks (the first uses the model's undo journal).
Result<Program> build_fullscreen_program(const FullscreenInput& input);
Result<Program> build_fullscreen_program(const FullscreenInput& input, KernelTries& tries);

// The $D016 values: 40 columns $08 (hires) or $18 (multicolour), 38 columns $00 or $10.
std::uint8_t d016_40_columns(bool multicolor);
std::uint8_t d016_38_columns(bool multicolor);

// The blocks before the kernel ("basic", "code", "screen", "sprite_blocks" when there are sprite
// blocks, "bitmap") and the address of `frame`, where the kernel ends. Assembler errors pass
// through.
struct FullscreenCode {
    std::vector<Block> blocks;
    std::optional<std::uint16_t> frame;
};
Result<FullscreenCode> emit_fullscreen_code(const FullscreenInput& input, std::uint8_t d016_38, std::uint8_t d016_40);

}  // namespace kelvorin::core
