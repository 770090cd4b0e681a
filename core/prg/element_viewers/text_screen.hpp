// What the charset-logo and characters viewers share: a 40 x 25 text screen at $4000 with the
// charset at $4800, a map centred on it, the display switched on below the picture, then idling.
#pragma once

#include "core/prg/asm.hpp"
#include "core/prg/program.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core::element {

inline constexpr std::uint16_t SCREEN = 0x4000;
inline constexpr std::uint16_t CHARSET = 0x4800;
inline constexpr std::size_t COLUMNS = 40, ROWS = 25, CELLS = COLUMNS * ROWS;

inline constexpr std::string_view VECTORS_NOTE =
    "The IRQ and NMI vectors ($FFFE, $FFFA: RAM under the KERNAL) point at `rti`; no CIA or VIC interrupts, no "
    "sprites.";
inline constexpr std::string_view UNTIMED_NOTE = "No zero page but $01. Nothing is timed: any C64, PAL or NTSC.";
inline constexpr std::string_view IDLE_NOTE = "It never returns: it ends in `main`, a jmp to itself.";

// A width x height map's place on the screen; an odd margin leaves the extra column on the right
// and the extra row at the bottom.
struct MapPlace {
    std::size_t left = 0;
    std::size_t top = 0;
};
MapPlace centre_map(std::size_t width, std::size_t height);

// The 1,000 bytes of a screen: `around` everywhere, the map's rows (width bytes each) at its place.
std::vector<std::uint8_t> screen_with_map(std::span<const std::uint8_t> map, std::size_t width, std::size_t height,
                                          std::uint8_t around);

// Once the raster has reached line 256 the display comes on with `d011`; then "main" idles and
// "rti" returns from any interrupt.
void emit_show_and_idle(Asm& a, std::uint8_t d011, std::string idle_comment);

// The "charset" block at $4800, 8 bytes a line, a section a glyph.
Block charset_block(std::span<const std::uint8_t> charset, std::string description);

}  // namespace kelvorin::core::element
