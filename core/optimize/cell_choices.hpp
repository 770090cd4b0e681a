// The shared cell solver's refinement pass, for the formats whose cells carry colour masks of their
// own at every pixel (FLI, FLI + sprites, SuperCPU): each cell tries the other mask blocks its
// format solver offers and switches to the one that lowers the perceptual error most, when the gain
// is real.
//
// Cells are taken in interleaved classes: two cells of a class lie further apart than a cell's
// extent plus the filter's reach on both sides, so their error windows never overlap. A class is
// evaluated in parallel against one state of the model, and its changes are applied afterwards,
// each to its own window, so the result is that of a sequential run whatever the number of workers.
// That needs every cell in a grid slot of its own (col = x0 / step_x, row = y0 / step_y) and no
// larger than the grid's extent; a pass stops on a cell that is not.
#pragma once

#include "core/color/quantize.hpp"
#include "core/image.hpp"
#include "core/optimize/perceptual_model.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core::cell_solver {

struct SolverCell {
    // Mask blocks of w x h masks each, row by row; 0 is the block the mask plane holds for the cell now.
    std::vector<std::vector<ColorMask>> candidates;
    std::size_t x0 = 0, y0 = 0;  // the top-left pixel
    std::size_t w = 0, h = 0;
    // In grid steps, x0 / step_x and y0 / step_y: they decide the cell's class, and so the result.
    std::size_t col = 0, row = 0;
};

// Appends a candidate block unless the cell lists it already; whether it did.
bool add_candidate(SolverCell& cell, std::vector<ColorMask> block);

// The pitch of a solver's cells in pixels, and the largest width and height of one.
struct CellGrid {
    std::size_t step_x = 1, step_y = 1;
    std::size_t extent_x = 1, extent_y = 1;
};

struct ClassPeriods {
    std::size_t x = 1, y = 1;
};

// max(1, ⌈(2 radius + extent) / step⌉) + 1 each way.
ClassPeriods class_periods(std::size_t radius_x, std::size_t radius_y, const CellGrid& grid);

// How a pass obtains a cell's pixels under one of its candidates; called from several threads at
// once for different cells, so it may only read what it shares.
class CellRenderer {
public:
    virtual ~CellRenderer() = default;
    // The colours of the pixels of cell `index` of the list (`cell`) under its candidate `k`, row by
    // row, into out[0, w x h).
    virtual void render(std::size_t index, const SolverCell& cell, std::size_t k, std::span<std::uint8_t> out) const = 0;
};

// A cell's better candidate: its pixels and what they change of the model (`change.change` is the
// change of the error summed over the cell's window).
struct CellUpdate {
    std::size_t cell = 0;
    std::size_t candidate = 0;
    std::vector<std::uint8_t> pixels;
    ErrorPatch change;
};

// Whether an error change is kept over the one kept so far: below -0.001, and strictly below the kept.
bool takes_change(float change, std::optional<float> kept);

// The candidate of cell `index` (showing candidate `current` now) that lowers the error most, in list
// order, skipping the current one and any that renders the current pixels; none when no change is
// taken.
std::optional<CellUpdate> best_cell_candidate(const PerceptualModel& model, const IndexImage& rendering,
                                              const SolverCell& cell, std::size_t index, std::size_t current,
                                              const CellRenderer& renderer);

// One pass over every class; returns the number of cells whose choice changed. Every changed cell
// then shows its new candidate in the rendering and the mask plane (one mask a pixel), and the
// model agrees with the rendering.
std::size_t refine_cell_choices(PerceptualModel& model, IndexImage& rendering, std::span<ColorMask> mask_plane,
                                std::span<const SolverCell> cells, std::span<std::size_t> choices,
                                const CellGrid& grid, const CellRenderer& renderer);

}  // namespace kelvorin::core::cell_solver
