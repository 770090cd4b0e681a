// A whole picture in Lab: the step every colour decision over a picture starts with.
#pragma once

#include "core/image.hpp"
#include "core/color/palette.hpp"

#include <span>
#include <vector>

namespace kelvorin::core {

// One Lab a pixel, row by row; converted in parallel, the same values whatever the thread count.
std::vector<Lab> to_lab(const RgbImage& picture);
// The Lab of pixels [begin, end) only, into the same places of `out` (one a pixel of the picture).
void find_lab(const RgbImage& picture, std::size_t begin, std::size_t end, std::span<Lab> out);

// The picture's Lab: `known` when a caller found it already (one a pixel), else found into `own`.
std::span<const Lab> picture_lab(const RgbImage& picture, std::span<const Lab> known, std::vector<Lab>& own);

}  // namespace kelvorin::core
