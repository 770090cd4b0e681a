// The shared cell solver: the Best-quality refinement of the formats whose solvers choose colour
// masks cell by cell (FLI, FLI + sprites, SuperCPU). A format solver hands it a rendered picture, its
// mask plane and each cell's candidate mask blocks; the solver keeps for every cell the candidate
// that lowers the perceptual error, renders again as the dither method needs, and returns the
// choices and the picture's mean error.
//
// Under a per-pixel dither a cell's pixels follow from its own masks, so a pass's accepted changes
// lower the error by construction. Under error diffusion a change reaches beyond the cell: every
// pass ends with a full diffusion, kept only when it lowers the mean error.
//
// Beside it, the small steps the format solvers share: scoring an indexed picture, the pair costs
// of every pixel under a mix plan, the indices of the lowest values and a block of a mask grid.
#pragma once

#include "core/cells/pairs.hpp"
#include "core/dither/pixel_lists.hpp"
#include "core/image.hpp"
#include "core/optimize/cell_choices.hpp"
#include "core/settings/tone_dither.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core::cell_solver {

struct CellSolution {
    std::vector<std::size_t> choices;  // one a cell, into its candidates
    float mean_error = 0;
};

inline constexpr std::size_t MAX_PASSES = 3;

// Refines the rendering (the mask plane's under the dither settings) and the mask plane (one mask a
// pixel) in place; on return every cell shows its chosen candidate. Candidate 0 of every cell must
// be its block of the mask plane. Under error diffusion the rendering given is not read: the
// solver diffuses the picture afresh first.
CellSolution solve_cells_with_metric(const RgbImage& target, IndexImage& rendering, std::span<ColorMask> mask_plane,
                                     std::span<const SolverCell> cells, const CellGrid& grid, const Dither& dither,
                                     const PaletteColors& palette, std::size_t pixel_width, std::size_t pixel_height,
                                     OptionalEdges edges);

// The mean perceptual error of colour indices seen as a picture of the target's size.
float score_indexed_pixels(const RgbImage& target, std::span<const std::uint8_t> pixels, const PaletteColors& palette,
                           std::size_t pixel_width, std::size_t pixel_height);

// MixPlan::pair_cost of the plan under every pair of the ColorPairTable, pixel after pixel: pixel p's
// 136 costs at 136 p. The pixel-major sibling of compute_cell_pair_costs.
std::vector<float> mix_plan_pair_costs(std::span<const Lab> pixels, const LabPalette& palette, const MixPlan& plan,
                                       float spread);

// The indices of the k lowest values, lowest first, in the IEEE total order (-NaN lowest, -0 before
// +0, +NaN highest), equal values by index.
std::vector<std::size_t> lowest_value_indices(std::span<const float> values, std::size_t k);

// The width x height block of a row-major grid whose top-left value is at (x0, y0), row by row.
std::vector<std::uint16_t> copy_u16_block(std::span<const std::uint16_t> grid, std::size_t stride, std::size_t x0,
                                          std::size_t y0, std::size_t width, std::size_t height);

// The cell of a mask plane (`stride` masks a row) at (x0, y0), w x h, in grid slot (col, row), whose
// one candidate so far is its block of the plane now.
SolverCell cell_of_plane(std::span<const ColorMask> plane, std::size_t stride, std::size_t x0, std::size_t y0,
                         std::size_t w, std::size_t h, std::size_t col, std::size_t row);

}  // namespace kelvorin::core::cell_solver
