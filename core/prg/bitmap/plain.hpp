// The plain bitmap viewer: a hires or multicolour (Koala) bitmap as a C64 program that sets the
// VIC-II up once and idles. No interrupts and nothing timed, so it runs on any C64, PAL or NTSC.
//
// Memory: the BASIC line at $0801, the code from $0830 (in multicolour followed by the colour RAM's
// 1,000 bytes under `colors`), the screen at $4000 and the bitmap at $6000, shown from VIC bank 1
// with $D018 = $08. At run time it writes the NMI and IRQ vectors under the KERNAL and, in
// multicolour, colour RAM; of the zero page only $01.
#pragma once

#include "core/error.hpp"
#include "core/prg/program.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvorin::core {

inline constexpr std::uint16_t BITMAP_VIEWER_SCREEN = 0x4000;
inline constexpr std::uint16_t BITMAP_VIEWER_BITMAP = 0x6000;

// What every bitmap viewer takes: 8,000 bitmap and 1,000 screen bytes, and 1,000 colour-RAM bytes
// for multicolour; fails on other sizes.
Result<void> check_bitmap_viewer_input(std::span<const std::uint8_t> bitmap, std::span<const std::uint8_t> screen,
                                       std::optional<std::span<const std::uint8_t>> colors);

// A bitmap viewer's blocks: the BASIC line calling `code`, the code block (`about` says what it
// holds), then the screen and the bitmap at their places. Fails when the code reaches the screen.
Result<std::vector<Block>> bitmap_viewer_blocks(Asm code, std::string_view about, bool multicolor,
                                                std::span<const std::uint8_t> screen,
                                                std::span<const std::uint8_t> bitmap);

// The viewer of 8,000 bitmap and 1,000 screen bytes, with 1,000 colour-RAM bytes for multicolour.
// Only the low four bits of the background (multicolour's shared colour; hires passes 0) and the
// border count. Fails on other sizes.
Result<Program> build_bitmap_viewer(std::span<const std::uint8_t> bitmap, std::span<const std::uint8_t> screen,
                                    std::optional<std::span<const std::uint8_t>> colors, std::uint8_t background,
                                    std::uint8_t border);

}  // namespace kelvorin::core
