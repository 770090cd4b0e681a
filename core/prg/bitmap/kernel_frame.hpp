// The frame around the cycle-exact bitmap kernels of the per-line colour, FLI and FLI + sprites
// viewers: the start that finds the chip and picks its kernel, the frame loop at raster 251, the two
// interrupts that give a stable raster, and after the kernels the vector and wait tables they are
// picked by.
//
// One program holds a kernel per VIC-II chip. At start the chip detection leaves the kernel index
// in X; `kvec` gets that kernel's address and `sync` the chip's wait of L − 60 cycles, so on every
// chip `stable` begins on cycle 3 of the line two after the first interrupt's, and the kernel (its
// `k_` label) on cycle 22 of it (24 when the frame sets the kernels' X), whichever of two cycles
// the second interrupt came on.
#pragma once

#include "core/error.hpp"
#include "core/prg/asm.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// A kernel's chip as the frame sees it: its name ("pal", "r8", "r56a") and its wait in cycles.
struct FrameChip {
    std::string_view name;
    std::uint64_t sync = 0;
};

// A register the frame sets to a value of its own: lda #value, sta reg.
struct FrameWrite {
    std::uint16_t reg = 0;
    std::uint8_t value = 0;
};

// The frame's chips from a viewer's kernel records, each with its `name` and its `sync`.
template <class KernelChip>
std::vector<FrameChip> frame_chips(std::span<const KernelChip> chips) {
    std::vector<FrameChip> out;
    for (const KernelChip& chip : chips) out.push_back({chip.name, static_cast<std::uint64_t>(chip.sync)});
    return out;
}

// What the start sets from the picture.
struct FramePicture {
    bool multicolor = false;                                 // $D016 = $18, else $08
    std::optional<std::span<const std::uint8_t>> color_ram;  // 1,000 bytes copied to $D800 at start
    std::uint8_t border = 0;                                 // the start's $D020 and $D021
    std::uint8_t background = 0;
};

struct KernelFrame {
    FramePicture picture;
    std::uint16_t first_irq_line = 45;  // the stable raster's interrupts: this line and the next
    bool old_ntsc_kernel = false;       // X = 2 on a 6567R56A (its last line's low byte $05)
    bool old_ntsc_notice = false;       // else a message there, for kernels no 64-cycle line can run
    std::vector<FrameChip> chips;       // in kernel index order; the comment above `sync` names their waits
    // What a viewer sets beyond the bitmap's registers (the FLI + sprites viewer's sprites): once,
    // after the start's $D021, with `registers_comment` above the start's register writes; each
    // frame at line 251 before line 0's registers (`frame_writes_about` names them in the frame's
    // comment) and after them.
    std::string_view registers_comment;
    std::vector<FrameWrite> start_writes;
    std::string_view frame_writes_about;
    std::vector<FrameWrite> frame_writes;
    std::vector<FrameWrite> line0_writes;
    std::optional<std::uint8_t> kernel_x;  // ldx # before the jmp (kvec): for kernels that count on X
};

// The frame's code with `kernels` emitting the chips' kernels (each from its `k_` label, ending in
// jmp frame) and `tables` the data between the chip tables and the colour RAM. When the delay loop
// `d1` would cross a page, everything is emitted again after one more padding byte before `irq1`.
// Fails with "{name}: no stable raster wait of {W} cycles" for a wait other than 3, 4 or 5, with the
// kernels' failure, and with "the viewer's loop crosses a page with every padding".
Result<Asm> emit_kernel_frame(const KernelFrame& frame, const std::function<Result<void>(Asm&)>& kernels,
                              const std::function<void(Asm&)>& tables);

}  // namespace kelvorin::core
