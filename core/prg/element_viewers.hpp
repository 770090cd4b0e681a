// The element viewers: C64 programs that show a picture made of display elements other than a
// bitmap: a charset logo, a character picture (hires, multicolour or ECM characters) and a
// multicolour sprite sheet.
//
// All three start the same way (`emit_element_start`): code at $0830, the ROMs switched out
// ($01 = $35), the VIC on bank 1 ($4000-$7FFF), no zero page but $01, and they end in the idle
// loop `main`, a jmp to itself. The two text viewers are untimed: they switch the display on once
// the raster reaches line 256, below the picture on PAL and NTSC alike. The sheet viewer re-uses the
// eight hardware sprites row by row from one raster interrupt at line 40, with the display enabled
// only from line 49 so that no badline steals cycles. None detects the chip: any C64 runs them.
//
// Memory: the screen (or the sheet's first sprite screen) at $4000, the charset at $4800, the
// character picture's colour RAM bytes at $5000; the builders copy what they keep, so the inputs
// only borrow the caller's bytes.
#pragma once

#include "core/chars/glyph.hpp"

#include "core/error.hpp"
#include "core/prg/asm.hpp"
#include "core/prg/program.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvorin::core {

// The shared start, 84 bytes, first in an assembler whose origin is $0830: interrupts off, the NMI
// and IRQ vectors at the label "rti" (which the caller defines), the ROMs out, the CIA interrupts
// off and acknowledged, sprites and VIC interrupts off, the display blanked, VIC bank 1. It leaves
// interrupts disabled.
void emit_element_start(Asm& a);

// A charset block's sections: `glyphs` pieces of 8 bytes, "glyph 0", "glyph 1", ...
std::vector<DataSection> glyph_pieces(std::size_t glyphs);

// A logo of glyphs on a plain or extended-colour text screen, centred, in one ink on one background.
struct CharsetLogoInput {
    std::span<const std::uint8_t> charset;  // 8 bytes a glyph, bit 7 leftmost; at most 256 glyphs
    std::span<const std::uint8_t> map;      // a screen code a cell, row by row, width x height
    std::size_t width = 0;                  // 1-40
    std::size_t height = 0;                 // 1-25
    std::uint8_t fill = 0;                  // the screen code of every cell outside the map
    std::uint8_t ink = 0;                   // all of colour RAM
    std::uint8_t background = 0;            // $D021-$D024
    std::uint8_t border = 0;                // $D020
    bool ecm = false;                       // extended colour mode: codes below 64
};

// Screen at $4000, charset at $4800; 154 bytes of code for any logo. Fails on a shape out of range,
// a charset past 256 glyphs or not whole glyphs, and in ECM a code (or `fill`) of 64 or more.
Result<Program> build_charset_logo_viewer(const CharsetLogoInput& input);

// The character picture's mode, by its number.
// A full charset, a screen code and a colour-RAM byte a cell, and four shared colours.
struct CharsViewerInput {
    std::span<const std::uint8_t> charset;  // 2,048 bytes (256 glyphs), 512 (64) in ECM
    std::span<const std::uint8_t> map;      // a screen code a cell, row by row; in ECM bits 6-7 pick $D021-$D024
    std::span<const std::uint8_t> colors;   // a colour-RAM byte a cell; in multicolour bit 3 makes the cell so
    std::size_t width = 0;                  // 1-40
    std::size_t height = 0;                 // 1-25
    std::array<std::uint8_t, 4> shared{};   // $D021 (and the border), $D022, $D023, $D024
    std::uint8_t blank = 0;                 // the screen code of every cell outside the map
    CharMode mode = CharMode::hires;
};

// Screen at $4000, charset at $4800, colour RAM's bytes at $5000 (copied to $D800 at start);
// 149, 159 or 164 bytes of code by the mode. Fails on a shape out of range or a charset of the wrong
// length; the screen codes are not tested.
Result<Program> build_chars_viewer(const CharsViewerInput& input);

// A multicolour sprite sheet: `across` x `down` sprites of 12 x 21 wide pixels.
struct SpriteSheetInput {
    std::span<const std::array<std::uint8_t, 64>> sprites;  // row by row: 21 rows of 3 bytes and a 0
    std::span<const std::uint8_t> colors;                   // column s's own colour (bit pair %10), at least `across`
    std::size_t across = 0;                                 // 1-8
    std::size_t down = 0;                                   // 1-9
    std::uint8_t multicolor1 = 0;                           // bit pair %01, $D025
    std::uint8_t multicolor2 = 0;                           // bit pair %11, $D026
    std::uint8_t background = 0;                            // $D021 and $D020; bit pair %00 shows it
};

// One 1 KB screen a sprite row from $4000 (sprite blocks packed 15 a screen in sheet order, the
// row's pointers at +$3F8), a raster interrupt at line 40 that moves the sprites down row by row
// and switches $D018 between the rows' screens. 226 to 712 bytes of code by the grid.
Result<Program> build_sprite_sheet_viewer(const SpriteSheetInput& input);

// Waits while the raster's low eight bits are below `line`: `label`: lda $D012, cmp #line, bcc
// `label`. A pass takes 9 cycles, 10 where the branch crosses a page.
void emit_raster_wait(Asm& a, std::uint8_t line, std::string label);

}  // namespace kelvorin::core
