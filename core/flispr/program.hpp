// The FLI + sprites viewer: an FLI bitmap whose colours change every two lines (four screens, one
// for each line pair of a character row), with seven expanded sprites multiplexed in 36 bands
// behind (hires) or in front of (multicolour) it, as a C64 program.
//
// Memory, all of it VIC bank 1 but the code: the BASIC line at $0801, the code from $0830 (the
// start, the frame, the stable raster, one kernel per chip, the chip tables, the old NTSC chip's
// message and in multicolour the colour RAM's bytes), the screens at $4000, $4400, $4800 and $4C00
// (their sprite pointers written by the kernels), the sprite blocks from $5000 and the bitmap at
// $6000.
//
// On the C64: the start finds the chip and patches `kvec` and `sync`; then every frame the code at
// line 251 sets the sprites' first bands and line 0's registers, interrupts at lines 35 and 36 give
// a stable raster, and the chip's kernel runs to the picture's end and jumps back to `frame`.
#pragma once

#include "core/error.hpp"
#include "core/flispr/bands.hpp"
#include "core/flispr/blocks.hpp"
#include "core/flispr/kernel.hpp"
#include "core/prg/program.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvorin::core {

// The viewer of the encoded blocks. `sprite_colors` holds $D025 in its low byte and $D026 in its
// high byte; the band colours follow `SPRITE_BANDS`; line backgrounds (multicolour only) give $D021
// for each picture line; colours count with their low four bits. A multicolour picture without
// colour RAM gets zeros. Fails with the kernels' and the container's messages, when no padding
// keeps the stable raster's loop on one page, or when the code reaches the screens at $4000.
Result<Program> build_flispr_viewer(const FlisprBlocks& blocks, bool multicolor, std::uint16_t sprite_colors,
                                    const FlisprBandColors& band_colors,
                                    const std::optional<FlisprLineBackgrounds>& line_backgrounds, std::uint8_t border,
                                    std::span<const FlisprKernelChip> chips = FLISPR_KERNEL_CHIPS);

// The sprite pointers and the vectors as written at run time, and what differs per picture.
Program mark_flispr_run_time_writes(Program program);

}  // namespace kelvorin::core
