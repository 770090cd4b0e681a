// The cycle-exact kernels of the FLI + sprites viewer, one per VIC-II chip, and the schedule that
// decides on which line each sprite register write of the multiplexer happens.
//
// A kernel runs the picture as 99 line pairs j = 0-98. The first line of a pair is a badline: the
// kernel forces it by rewriting $D011's vertical scroll (pairs with j mod 4 = 0 get theirs from
// the chip). The second, row R = 2j + 1, carries the pair's register writes: $D018 for the next
// pair's screen, the sprite bands' Y registers, pointers and colours, and the line backgrounds.
// After every pair the VIC stops the processor for the badline and the sprites' fetches, so each
// pair starts on the same cycle; the code between is counted instruction by instruction.
//
// The kernels count a line's cycles from 1, as the VIC-II's timing tables do: a store the kernel
// counts at cycle c makes its write in the timing model's (and the trace's) cycle c - 1, cycle 0
// there being the one in which $D012 shows the new line. A write's cycle is its store's last cycle.
#pragma once

#include "core/error.hpp"
#include "core/flispr/bands.hpp"
#include "core/prg/asm.hpp"
#include "core/prg/bitmap/waits.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// One chip's kernel constants, in cycles. In every pair the writes end at the same count:
// fli_start + fli_budget = fli_start + plain_extra + plain_budget.
struct FlisprKernelChip {
    std::string_view name;         // "pal", "r8": labels and messages
    std::int32_t fli_start = 0;    // where the writes of a pair with an FLI write start
    std::int32_t fli_lead = 0;     // filler before the FLI write of $D011
    std::int32_t plain_nops = 0;   // nops of a pair without one
    std::int32_t plain_extra = 0;  // added to that pair's start
    std::int32_t fli_budget = 0;   // cycles for the writes of a pair with an FLI write
    std::int32_t plain_budget = 0;
    std::int32_t overrun_carry = 0;  // carried into the next pair when a pair runs one cycle over
    std::int32_t lead_in = 0;        // from the stable raster's jmp (kvec) to the first pair
    std::int32_t sync = 0;           // the stable raster wait the frame puts in `sync`: 3 or 5
};

// In kernel index order: the X the chip detection leaves (a Drean runs the 6567R8's kernel).
inline constexpr std::array<FlisprKernelChip, 2> FLISPR_KERNEL_CHIPS{{
    {"pal", 9, 0, 2, 1, 46, 45, 0, 730, 3},
    {"r8", 7, 2, 3, 1, 48, 47, 1, 756, 5},
}};

// "PAL (6569)" for "pal", "NTSC (6567R8)" for any other chip.
std::string_view flispr_chip_text(const FlisprKernelChip& chip);

// A register write the schedule must place. (`reg` is the register: `register` is a C++ keyword.)
struct BandWrite {
    std::int32_t first_row = 0;  // the rows in which it may happen
    std::int32_t last_row = 0;
    std::int32_t cycle = 0;  // the earliest cycle of its store; 0: any
    std::uint16_t reg = 0;
    std::optional<std::uint8_t> value;  // none: the colour of the band it opens
};

// One write of a row.
struct KernelWrite {
    std::int32_t cycle = 0;
    std::uint16_t reg = 0;
    bool has_value = false;
    std::uint8_t value = 0;
    friend bool operator==(const KernelWrite&, const KernelWrite&) = default;
};
static_assert(sizeof(KernelWrite) == 8);

// Row R to the writes placed in it, rows ascending.
using FlisprSchedule = std::map<std::int32_t, std::vector<KernelWrite>>;

// Places every sprite band's Y, pointer and colour writes in the odd rows of their windows, as
// many in a row as its capacity. Fails with "{chip}: no line for ${reg} (rows {first}-{last})" when
// no row of a window that ends before row 198 takes a write; later windows' writes are left out
// (sprite 6's last band, of which only lines 198-199 show).
Result<FlisprSchedule> schedule_flispr_writes(const FlisprKernelChip& chip, bool line_backgrounds);

// The first bands as (sprite, raster line of the band's Y register), in raster order and by sprite
// on equal lines; and each sprite's largest band Y, which the registers hold after a frame.
struct FirstBandLines {
    struct Start {
        unsigned sprite = 0;
        std::int32_t line = 0;
        friend bool operator==(const Start&, const Start&) = default;
    };
    std::array<Start, FLISPR_SPRITES> first{};
    std::array<std::int32_t, FLISPR_SPRITES> last{};
};
FirstBandLines first_band_lines();

// Filler of exactly n cycles (nops and a bit $00); 1 or a negative count is a programming error.
void emit_filler(Asm& a, std::int32_t n);

// Appends the chip's kernel from its label `k_{name}`: the first bands' Y, the delay to the first
// pair, the 99 line pairs and a jmp to `frame`. X must be 0 when it runs (the kernel stores through
// absolute,X to take one cycle more). `line_backgrounds` (the picture's, when they change) add a
// $D021 write wherever the background changes. Fails with the schedule's message, "{chip} row {R}:
// {n} cycles too many" or "{chip} row {R}: an odd cycle left".
Result<void> emit_flispr_kernel(Asm& a, const FlisprKernelChip& chip,
                                const std::array<std::uint8_t, SPRITE_BAND_COUNT>& band_colors,
                                const std::optional<std::array<std::uint8_t, 200>>& line_backgrounds);

}  // namespace kelvorin::core
