// A whole picture in Lab: the step every colour decision over a picture starts with.
#pragma once

#include "core/image.hpp"
#include "core/color/palette.hpp"

#include <vector>

namespace kelvorin::core {

// One Lab a pixel, row by row; converted in parallel, the same values whatever the thread count.
std::vector<Lab> to_lab(const RgbImage& picture);

}  // namespace kelvorin::core
