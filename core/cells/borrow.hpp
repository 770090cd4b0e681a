// Colours borrowed from neighbouring cells. A cell's colours are chosen by what its pixels cost
// drawn in pairs, so a cell of a smooth ramp may get a set whose mixes cannot reach the ramp's own
// colour there (a skin ramp's light end, lighter and redder than every colour the cell holds), and
// the dither draws it as far off as its colours leave it: a line where the cells beside it can.
// Such a cell takes a colour its neighbours already draw, so no colour enters a ramp that was not
// in it beside the cell.
#pragma once

#include "core/cells/solve.hpp"
#include "core/color/palette.hpp"
#include "core/dither/linear_light.hpp"
#include "core/image.hpp"

#include <cstddef>

namespace kelvorin::core {

// For each cell of `solution` lying in the smooth field of `picture` (the cells' layout), not in
// its grey field, whose source's mean in linear light lies more than 2 dE from the nearest mix of
// its colours, and whose mask holds fewer than `slots` colours: the colour of a cell beside it
// (left, right, above or below), not far in hue from the mean, that draws the nearest mix the
// nearest, into a free slot. A cell borrows in rounds until its slots are full, each round reading
// the masks the one before left, so a colour moves on a cell a round (at most 16).
void borrow_neighbour_colors(const RgbImage& picture, const LabPalette& palette, std::size_t slots,
                             CellSolution& solution);

// How far (dE in Lab) `mean` lies from the nearest mix of the colours of `mask` (at most five) in
// linear light, nearness weighed on Lab's own axes at the mean.
float distance_to_mixes(const LinearRgb& mean, ColorMask mask, const LinearPalette& palette);

}  // namespace kelvorin::core
