// The SuperCPU solver: a source picture into koalascpu. It chooses the three colours of every 4 x 8
// cell, the background of every 4 x 1 strip (one along each badline) and the dithered colour of
// every pixel, so that the picture shows exactly.
//
// `solve_scpu` tries the pair pricing of the dither method (and, after an ordered method, that of
// plain nearest colours) and keeps the better; at quality best it solves once more with refinement.
// Each try ranks triples and backgrounds per cell and row, builds a first state and dithers under
// its masks; refining, it weighs the single-background picture and lets the shared cell solver
// choose cells, strips and badlines. Every try dithers with the settings' own dither record.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/convert/steps.hpp"
#include "core/optimize/cell_choices.hpp"
#include "core/optimize/cell_solver.hpp"
#include "core/scpu/candidates.hpp"
#include "core/scpu/data.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

// One solve `solve_scpu` ran, in order: a method's (refined or not), or the single-background
// alternative; with its score.
struct ScpuTry {
    enum class Kind : std::uint8_t { method, refined, single_background };
    Kind kind = Kind::method;
    DitherMethod method;
    float score = 0;
    friend bool operator==(const ScpuTry&, const ScpuTry&) = default;
};

struct ScpuSolution {
    std::vector<std::uint8_t> pixels;  // 32,000 colour indices, the dithered picture
    ScpuData data;
    float score = 0;  // the pixels' mean perceptual error; lower is better
    std::vector<ScpuTry> tries;  // what solve_scpu solved to reach it
};

// The table's solver of koalascpu.
Result<Solved> convert_koalascpu(const ConvertContext& context);

// What a conversion hands the solver: the target, what is dithered (the target smoothed for the
// hand methods) with its edge mask, and whether to refine. With the majority filter the target is
// the vote's, neither smoothed nor edged, and refined at best whatever the method.
struct ScpuConversionInput {
    RgbImage target;
    DitherInput input;
    bool refine = false;
};
ScpuConversionInput scpu_conversion_input(const ConvertContext& context);

// The solve of a 160 x 200 target; `allowed` 0 stands for all 16, a reserve colour of 16 or more for none.
ScpuSolution solve_scpu(const RgbImage& target, const PaletteColors& palette, ColorMask allowed, const Dither& dither,
                        std::optional<std::uint8_t> reserve, OptionalEdges edges, bool refine, VicModel vic);

// One try under `method`'s pricing, refined or not.
ScpuSolution solve_scpu_method(const ScpuSolveContext& context, DitherMethod method, bool refine);

// The first state of a try: each cell its best candidate's colours and lines 1-7's backgrounds, each
// badline the row's first colour; every list kept.
ScpuState first_scpu_state(std::span<RowCandidates> rows);

// The mask plane of a state: the colours each pixel may show.
std::vector<ColorMask> scpu_state_masks(const ScpuState& state, VicModel vic);

// The solution of dithered pixels under a state and its mask plane: scored, re-dithered as square
// pixels where that scores strictly better (not for the hand methods, nor for error diffusion under
// a pattern), and encoded with the state as the hint.
ScpuSolution finish_scpu_solution(const ScpuSolveContext& context, std::vector<std::uint8_t> pixels,
                                  const ScpuState& state, std::span<const ColorMask> mask_plane);

// The three passes of the shared cell solver over a refined try, each on the rendering and mask
// plane the one before left. The cells pass: a cell whose choice is not 0 takes the first of its
// candidates with that option's masks (its line 0 keeping the row's background).
cell_solver::CellSolution scpu_cells_pass(const ScpuSolveContext& context, ScpuState& state, IndexImage& rendering,
                                          std::vector<ColorMask>& mask_plane);
// Every strip of a line that is no badline takes the background of its chosen option.
cell_solver::CellSolution scpu_strips_pass(const ScpuSolveContext& context, const ScpuPricing& pricing,
                                           ScpuState& state, IndexImage& rendering, std::vector<ColorMask>& mask_plane);
// Every badline takes the colour of its chosen option along its 40 strips.
cell_solver::CellSolution scpu_badlines_pass(const ScpuSolveContext& context, ScpuState& state, IndexImage& rendering,
                                             std::vector<ColorMask>& mask_plane);

// Cell j's options for the cells pass: its masks now, then each of its candidates' (line 0 keeping
// the row's background), a block listed once.
cell_solver::SolverCell scpu_cell_options(const ScpuState& state, std::span<const ColorMask> mask_plane,
                                          const ScpuSolveContext& context, std::size_t cell);

// The 32 masks of one candidate of cell j, line 0 under the strip's background now.
std::vector<ColorMask> scpu_candidate_masks(const ScpuState& state, const ScpuSolveContext& context, std::size_t cell,
                                            const ScpuCandidate& candidate);

// A strip's options for the strips pass, and the background each stands for: its masks now, then
// its six cheapest allowed backgrounds under the pricing, a block listed once.
struct ScpuStripOptions {
    cell_solver::SolverCell cell;
    std::vector<std::uint8_t> colors;
};
ScpuStripOptions scpu_strip_options(const ScpuState& state, std::span<const ColorMask> mask_plane,
                                    const ScpuSolveContext& context, const ScpuPricing& pricing, std::size_t line,
                                    std::size_t strip);

// Row r's badline options: its line's masks now, then each of its row colours', a row listed once.
ScpuStripOptions scpu_badline_options(const ScpuState& state, std::span<const ColorMask> mask_plane,
                                      const ScpuSolveContext& context, std::size_t row);

}  // namespace kelvorin::core
