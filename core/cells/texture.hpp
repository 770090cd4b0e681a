// Texture in cells of one colour. A cell whose colours draw it in one colour although its source
// spreads in lightness (a textured orange, brown or red surface comes out as a mosaic of flat
// cells) is lent the colours beside that one, and its pixels are then drawn by their own
// lightness: the lightest take the lighter lent colour, the darkest the darker.
//
// The pair costs don't lend them: a pair is costed as the mix it is drawn as, and orange with a
// little yellow lies greener than orange, so orange alone costs less on most pixels. And the
// dithers draw the lent colours badly: the clamp to a cell's colour box drops the error of every
// pixel darker than the flat colour, so the diffusions overdraw the lighter colour and never reach
// the darker, and neither a diffusion nor a threshold matrix puts the lent colour on the pixels
// that are light or dark in the source, which is what keeps the texture.
#pragma once

#include "core/cells/solve.hpp"
#include "core/color/palette.hpp"
#include "core/color/quantize.hpp"
#include "core/dither/pixel_lists.hpp"
#include "core/image.hpp"
#include "core/settings/tone_dither.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvorin::core {

// Whether a dither draws lent colours: the diffusions and ordered matrices at a strength above 0.
bool draws_texture(const Dither& dither);

// Lends colours to each cell of `solution` given one colour whose source (`pixels`, `width`
// across, the cells' layout) has a Lab standard deviation above 4. A side of the flat colour's
// lightness asks for one when the L* by which its pixels lie beyond it (those within 3 L* not
// counted) adds up to more than half an L* a pixel of the cell; it gets the allowed colour on
// that side whose way from the flat colour is nearest the way its pixels lie (a cosine above
// 0.2, and within 60° in hue of them). The side farther beyond comes first, as many as the
// cell's `slots` leave room for. A cell lent before whose mask is still the one it was lent keeps
// it. Sets `solution.textured` and widens the newly lent cells' masks.
void lend_texture_colors(std::span<const Lab> pixels, std::size_t width, const LabPalette& palette,
                         ColorMask allowed, std::size_t slots, CellSolution& solution);

// Draws each lent cell whose mask is still the one it was lent, into `pixels` (`picture.w`
// across, the cells' layout): every pixel on a side with a lent colour is the flat colour but the
// lightest (or darkest) of them, as many as half the cell's light beyond the flat colour on that
// side pays for, which take the lent colour; the rest is the flat colour. Edge pixels keep theirs.
void draw_textured_cells(const RgbImage& picture, const LabPalette& palette, const CellSolution& solution,
                         OptionalEdges edges, std::span<std::uint8_t> pixels);

}  // namespace kelvorin::core
