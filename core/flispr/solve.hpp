// The FLI + sprites solver's entry: a target picture of hiresfli (320 x 200) or koalafli (160 x 200
// wide pixels) turned into the picture's pixels, its 36 band colours, $D025 and $D026 and, in
// multicolour, its background and line colours.
//
// It prepares what every body reads (the target and palette in Lab, every pixel's pair costs under
// the dither's mix plan) and runs the kind's body on a solver context. An ordered method is tried
// against none, which only shapes the pair costs: the picture is always rendered with the settings'
// own method. At Best the body runs once more with the better trial's costs and its extras on.
#pragma once

#include "core/color/palette.hpp"
#include "core/color/quantize.hpp"
#include "core/dither/pixel_lists.hpp"
#include "core/flispr/layers.hpp"
#include "core/flispr/solver.hpp"
#include "core/image.hpp"
#include "core/settings/fields.hpp"
#include "core/settings/fli_mixed_scpu.hpp"
#include "core/settings/tone_dither.hpp"

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace kelvorin::core {

struct FlisprSolveInput {
    FlisprKind kind = FlisprKind::hires;
    const RgbImage& target;
    const PaletteColors& palette;
    ColorMask allowed = ALL_COLORS;  // 0 allows every colour
    const Dither& dither;
    const Fli& fli;                                   // its set colours are kept, its empty slots chosen
    OptionalColor background;                         // multicolour: fixed by the settings
    std::span<const OptionalColor> line_backgrounds;  // multicolour: one a line, or empty
    OptionalEdges edges;                              // pixels the dither leaves undithered
    unsigned level = 1;                               // 2 at Best quality
};

FlisprSolution solve_flispr(const FlisprSolveInput& input);

// A body of the solver, run on each trial's context.
using FlisprBody = std::function<FlisprSolution(const FlisprSolver&)>;
// solve_flispr with the body given: the trials, their scores and the Best run as solve_flispr has
// them.
FlisprSolution solve_flispr_with(const FlisprSolveInput& input, const FlisprBody& body);

// Every pixel's 136 pair costs under `method`'s mix plan as the dither draws it, a pair with a
// colour `allowed` lacks costing DISALLOWED_PAIR_COST.
std::vector<float> flispr_pair_costs(std::span<const Lab> target, const LabPalette& palette, const Dither& dither,
                                     DitherMethod method, std::size_t pixel_width, ColorMask allowed);

}  // namespace kelvorin::core
