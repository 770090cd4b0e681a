// Hand-shaded dithering (hand2, hand4): most pixels one flat colour, a regular mix of two colours
// only where it is clearly closer to the source than any flat colour: a 50 % checkerboard, and for
// hand4 also 25 % and 75 % dot patterns laid along the picture's structure. Clean-up passes drop
// specks of mixing and tiny flat specks, and soften hard boundaries where a smooth source falls
// between two palette colours.
#pragma once

#include "core/dither/pixel_lists.hpp"
#include "core/image.hpp"
#include "core/settings/tone_dither.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

// What the first stage decides for one pixel.
struct HandPlan {
    std::uint8_t first = 0;   // the mix's lower colour (the flat colour when level is 0)
    std::uint8_t second = 0;  // the mix's higher colour (the flat colour when level is 0)
    std::uint8_t flat = 0;    // the pixel's best single colour
    std::uint8_t level = 0;   // 0 flat; 1, 2, 3 = 25 %, 50 %, 75 % of second
};

// The direction of the local structure from the dominant gradient angle: 0 structures run across,
// 1 and 3 the two diagonals, 2 structures run down (and flat areas).
using StrokeClass = std::uint8_t;

// The patterns start at (x0, y0), so a pasted piece continues the picture's phase.
std::vector<std::uint8_t> dither_hand_shaded(const RgbImage& picture, const LabPalette& palette, OptionalMasks masks,
                                             OptionalEdges edges, const Dither& dither, std::size_t pixel_width,
                                             std::size_t pixel_height, std::int64_t x0 = 0, std::int64_t y0 = 0,
                                             std::span<const Lab> lab = {});

}  // namespace kelvorin::core
