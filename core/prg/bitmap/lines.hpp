// The per-line colour bitmap viewer: a hires or multicolour (Koala) bitmap whose border ($D020) and
// background ($D021) change from raster line to raster line.
//
// The bitmap shows as in the plain viewer (VIC bank 1, the screen at $4000, the bitmap at $6000);
// for each of the 200 picture lines and once more for the lower border, a kernel writes both colours
// in the horizontal blank before the line, on cycles 2 and 6, from two page-aligned tables of 201
// bytes. The program holds one cycle-exact kernel per chip (PAL 6569, NTSC 6567R8, the old 6567R56A;
// a Drean runs the 6567R8's), picked at start.
#pragma once

#include "core/error.hpp"
#include "core/prg/asm.hpp"
#include "core/prg/bitmap/kernel_frame.hpp"
#include "core/prg/program.hpp"
#include "core/settings/lines.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvorin::core {

// One kernel of the per-line colour viewer: its chip's name, cycles a raster line, the start
// constant (the kernel's start delay is 15 cycles less) and the stable raster's wait (L − 60).
struct LineKernelChip {
    std::string_view name;
    std::uint64_t cycles = 0;
    std::uint64_t start = 0;
    std::uint64_t sync = 0;
};

// In kernel index order: the X the chip detection (and the 6567R56A test) leaves.
inline constexpr std::array<LineKernelChip, 3> LINE_KERNEL_CHIPS{{
    {"pal", 63, 234, 3},
    {"r8", 65, 242, 5},
    {"r56a", 64, 238, 4},
}};

// The chips a kernel's comment names: "PAL (6569)", "NTSC (6567R8) and Drean", "old NTSC (6567R56A)".
std::string_view line_kernel_description(std::string_view name);

inline constexpr std::size_t LINE_TABLE_BYTES = 201;

// The kernels' tables: entry y (0-199) picture line y's colour, entry 200 the lower border's
// (raster 251 on) and raster 251's unseen background, every entry cut to its low four bits.
struct LineTables {
    std::array<std::uint8_t, LINE_TABLE_BYTES> line_borders{};
    std::array<std::uint8_t, LINE_TABLE_BYTES> line_backgrounds{};
};

// Lines a list lacks take `border` or `background`; line_borders' entry 200 is always the border
// colour, line_backgrounds' repeats entry 199.
LineTables make_line_tables(const ResolvedLines& lines, std::uint8_t background, std::uint8_t border);

struct LineTableData {
    std::string guard_reason;  // on the tables' page guards
    LineTables tables;
};

// The viewer's code block at $0830: the frame, one kernel per chip (three: the program picks X 0-2),
// the tables and, for multicolour, the colour RAM's bytes.
Result<Asm> emit_line_colors_kernels(const FramePicture& picture, std::span<const LineKernelChip> chips,
                                     const LineTableData& tables);

// The viewer of 8,000 bitmap and 1,000 screen bytes, with 1,000 colour-RAM bytes for multicolour,
// and the picture's resolved per-line lists. Fails on other sizes and when the code would reach the
// screen at $4000.
Result<Program> build_line_colors_viewer(std::span<const std::uint8_t> bitmap, std::span<const std::uint8_t> screen,
                                         std::optional<std::span<const std::uint8_t>> colors, std::uint8_t background,
                                         std::uint8_t border, const ResolvedLines& lines,
                                         std::span<const LineKernelChip> chips);

}  // namespace kelvorin::core
