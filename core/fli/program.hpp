// The FLI viewer: an AFLI or multicolour FLI picture as a C64 program.
//
// The eight screens lie at $4000-$5FFF and the bitmap at $6000. On each of picture lines 1-196 the
// kernel points $D018 at the line's screen and rewrites $D011's vertical scroll so that the line
// becomes a badline, on cycle 13, which makes the VIC fetch the line's colours (and leaves the
// leftmost 24 pixels without them: the FLI bug). Lines 197-199 keep line 196's colours. With
// per-line lists it also writes each line's border and background in the horizontal blank, with
// the colours as immediates in the kernels' code. One cycle-exact kernel a chip: PAL 6569 and NTSC
// 6567R8 (which a Drean runs); the old 6567R56A's 64-cycle lines get a message instead.
#pragma once

#include "core/error.hpp"
#include "core/fli/data.hpp"
#include "core/prg/asm.hpp"
#include "core/prg/bitmap/kernel_frame.hpp"
#include "core/prg/program.hpp"
#include "core/settings/lines.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// One kernel of the FLI viewer: its chip's name, the start constant, the cycles a line has for its
// colour writes (11 PAL, 13 6567R8: the line is 52 cycles longer) and the stable raster's wait.
struct FliKernelChip {
    std::string_view name;
    std::uint64_t start = 0;
    std::uint64_t budget = 0;
    std::uint64_t sync = 0;
};

// In kernel index order: the X the chip detection leaves.
inline constexpr std::array<FliKernelChip, 2> FLI_KERNEL_CHIPS{{
    {"pal", 860, 11, 3},
    {"r8", 888, 13, 5},
}};

// The PAL kernel's budget: one colour write a line unless both carry the same colour.
inline constexpr std::uint64_t FLI_PAL_BUDGET = 11;

// "PAL (6569)" or "NTSC (6567R8)".
std::string_view fli_kernel_description(std::string_view name);

// What a kernel writes before a picture line (entries 0-199) and the lower border (200).
struct FliLineWrite {
    bool write_border = false;
    std::uint8_t border = 0;
    bool write_background = false;
    std::uint8_t background = 0;
    friend bool operator==(const FliLineWrite&, const FliLineWrite&) = default;
};

inline constexpr std::size_t FLI_LINE_WRITES = 201;

// The colour writes of one chip's kernel: entry 0 both colours, then a colour only where it changes;
// on PAL a line whose background changes to a colour other than its border keeps the previous
// border (held) until a later line can write it. Entry 200 writes the border colour alone.
std::vector<FliLineWrite> plan_fli_line_writes(const ResolvedLines& lines, std::uint8_t background, std::uint8_t border,
                                               bool pal);

struct FliTableData {
    std::span<const FliKernelChip> chips;
    bool line_lists = false;
    std::array<std::vector<FliLineWrite>, 2> writes;  // a chip's 201 entries, in chip order
};

// The viewer's code block at $0830: the frame, the two chips' kernels and the colour RAM's bytes.
Result<Asm> emit_fli_kernels(const FramePicture& picture, const FliTableData& tables);

// The unrolled code of picture lines 1-196 for a chip of budget 11 or 13, with that chip's colour
// writes or none: 12 + budget cycles a line.
void emit_fli_lines(Asm& a, std::uint64_t budget, std::optional<std::span<const FliLineWrite>> writes);

// The viewer of the encoded picture; `border` is the lower border's colour and that of the lines
// the border list doesn't cover. Fails when the code would reach the screens at $4000.
Result<Program> build_fli_viewer(const FliData& picture, std::uint8_t border, std::span<const FliKernelChip> chips);

}  // namespace kelvorin::core
