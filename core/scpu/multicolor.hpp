// The SuperCPU picture solved as an ordinary multicolour bitmap: one background for the whole
// picture and three colours a 4 x 8 cell, the single-background alternative the SuperCPU solver
// weighs. It walks the koala path's road (its cell rule, background ranking and refinement); for a
// C64C the pixels are dithered under the format's own masks, which keep the background off the
// grey dots, and never refined.
#pragma once

#include "core/cells/solve.hpp"
#include "core/scpu/candidates.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

struct MulticolorCells {
    // Every strip the one background; the hint's candidate lists, and its row lists with the
    // background moved to the front.
    ScpuState state;
    std::vector<std::uint8_t> pixels;  // 32,000, each within the state's masks
};

// The koala cell solution of the context's target for `kind`: every allowed colour tried as the
// background and 32 sets kept a cell when `refine`, else the four commonest and one set.
CellSolution multicolor_cell_solution(const ScpuSolveContext& context, DitherMethod kind, bool refine);

// The picture solved for `kind` and dithered with the context's dither; refined when `refine` and
// the chip is the old C64's.
MulticolorCells solve_multicolor_cells(const ScpuSolveContext& context, DitherMethod kind, bool refine,
                                       const ScpuState& hint);

// Each cell's colours of codes 1-3 from its mask: its own colours ascending (without the background
// and the reserve colour), the third the reserve colour when there is one, a missing slot repeating
// a colour it holds, and a cell of only the background (g, g, g).
std::vector<ScpuCell> cell_color_slots(std::span<const ColorMask> masks, std::uint8_t background,
                                       std::optional<std::uint8_t> reserve);

// The row lists with `background` first and nowhere else.
std::array<std::vector<std::uint8_t>, SCPU_ROWS> with_background_first(
    const std::array<std::vector<std::uint8_t>, SCPU_ROWS>& rows, std::uint8_t background);

}  // namespace kelvorin::core
