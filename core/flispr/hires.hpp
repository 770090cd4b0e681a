// The hiresfli body of the FLI + sprites solver: a 320 x 200 target turned into the two colours of
// each 8 x 2 cell, $D025 and $D026, the 36 band colours, what every sprite pixel shows and the
// dithered pixels.
//
// Every choice is taken on the pair costs summed once over the sprite pixel cells and the free
// column (hires_cells.hpp): the cells alone first, then the shared colours, then three rounds of
// band colours and cells chosen under the sprites, sprite 0's bands last. The target is rendered
// under a mask a pixel of the colours it may show there, refined at Best quality, and the better of
// that and the rendering without dither kept.
#pragma once

#include "core/color/quantize.hpp"
#include "core/flispr/hires_cells.hpp"
#include "core/flispr/solver.hpp"

#include <cstdint>
#include <vector>

namespace kelvorin::core {

// The body's colour choices, before the renderings.
struct HiresColors {
    HiresCells cells;
    std::uint16_t shared = 0;  // $D025 low, $D026 high
    FlisprBandColors band_colors{};
    // What the 0 bits of each sprite pixel cell show: the cell's 0-colour, or the sprite colour that
    // costs strictly less there.
    std::vector<std::uint8_t> shown;
    // The allowed colour most pixels are nearest, the lower on equal counts: every default colour.
    std::uint8_t dominant = 0;
};

HiresColors choose_hires_colors(const FlisprSolver& solver, const HiresPairMatrices& matrices);

// One mask a pixel: over the sprites (x 24-311) the cell's 1-colour and what its sprite pixel
// cell's 0 bits show, elsewhere the cell's two colours; each limited to the allowed colours.
std::vector<ColorMask> hires_pixel_masks(const HiresColors& colors, ColorMask allowed);

FlisprSolution solve_hires_flispr(const FlisprSolver& solver);

}  // namespace kelvorin::core
