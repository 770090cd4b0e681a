// The SuperCPU solver's records and its first stage: for each character row of the 160 x 200
// target, each 4 x 8 cell's colour triples ranked with the best background of each of its lines 1-7,
// and the colours the row's badline could take. Everything is priced with the colour-pair costs of
// the method being tried, so a triple is judged by how well its colours, mixed or dithered, can show
// each target pixel.
#pragma once

#include "core/cells/pairs.hpp"
#include "core/color/palette.hpp"
#include "core/color/quantize.hpp"
#include "core/dither/pixel_lists.hpp"
#include "core/image.hpp"
#include "core/scpu/data.hpp"
#include "core/settings/tone_dither.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvorin::core {

// What every step of one solve reads, read-only while a parallel step runs.
struct ScpuSolveContext {
    const RgbImage& target;  // 160 x 200
    std::vector<Lab> target_lab;
    PaletteColors palette{};
    LabPalette palette_lab{};
    Dither dither;  // every try dithers with this record as it is
    ColorMask allowed = ALL_COLORS;  // never 0
    std::optional<std::uint8_t> reserve;  // the colour every cell holds as its code 3
    bool refine = false;  // the conversion's: quality best
    VicModel vic = VicModel::c64;
    OptionalEdges edges;
};

// How one try prices colour pairs: the plan of its method for wide pixels, every target pixel's 136
// pair costs under it (pixel p's at 136 p), and whether the try refines.
struct ScpuPricing {
    DitherMethod method;
    MixPlan plan;
    std::vector<float> pair_costs;
    bool refine = false;
};

// The plan of `method` as its dither draws it (a hand plan mixing only past 6 / strength), and the
// pair costs of the context's target under it.
ScpuPricing scpu_pricing(const ScpuSolveContext& context, DitherMethod method, bool refine);

// One colour triple of one cell.
struct ScpuCandidate {
    std::array<float, 16> badline_costs{};  // line 0's cost with each background; infinite where not allowed
    std::array<std::uint8_t, 8> backgrounds{};  // 0 for line 0 (the row's), then the cheapest of lines 1-7
    float rest_cost = 0;  // lines 1-7 with those backgrounds
    ScpuCell colors{};  // those of codes 1, 2 and 3
    friend bool operator==(const ScpuCandidate&, const ScpuCandidate&) = default;
};

struct RowCandidates {
    std::array<std::vector<ScpuCandidate>, SCPU_COLUMNS> cells;
    std::vector<std::uint8_t> badline_colors;  // at most 4, best first
};

// What each line's first background costs at the left edge of the picture: [k][c] is half the squared
// Lab distance from colour c to pixel (0, 8 row + k).
using ScpuEdgeCosts = std::array<std::array<float, 16>, 8>;
ScpuEdgeCosts scpu_edge_costs(const ScpuSolveContext& context, std::size_t row);

// Every triple of cell (row, column), one candidate each, in triple order. Its colours: without
// refinement the 9 most voted for (each pixel votes for its cheapest colour or pair of allowed
// colours), with it every allowed colour; the reserve colour added last when missing, and then
// always the third of every triple. A pixel of the picture's last column counts half.
std::vector<ScpuCandidate> scpu_cell_candidates(const ScpuSolveContext& context, const ScpuPricing& pricing,
                                                const ScpuEdgeCosts& edge, std::size_t row, std::size_t column);

// The row's badline colours (those of least summed cost over its cells, at most 4) and each cell's
// `keep` best candidates under the first of them, equal costs in triple order.
RowCandidates scpu_row_candidates(const ScpuSolveContext& context, const ScpuPricing& pricing, std::size_t keep,
                                  std::size_t row);

// The working solution of one solve.
struct ScpuState {
    std::vector<ScpuCell> cells;            // 1,000: codes 1, 2, 3
    std::vector<std::uint8_t> backgrounds;  // 8,000, line x 40 + strip, equal along each badline
    std::vector<std::vector<ScpuCandidate>> candidates;  // each cell's kept list
    std::array<std::vector<std::uint8_t>, SCPU_ROWS> row_colors;  // each row's ranked badline colours
};

}  // namespace kelvorin::core
