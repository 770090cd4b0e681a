// The colours each pixel of a SuperCPU solution may show, which the solver dithers against: its
// cell's three colours and its strip's background, except at a grey-dot pixel of the C64C.
#pragma once

#include "core/color/quantize.hpp"
#include "core/scpu/data.hpp"

#include <span>
#include <vector>

namespace kelvorin::core {

// One mask a pixel of the 160 x 200 picture, row-major: bit c set where colour c may show.
std::vector<ColorMask> scpu_pixel_color_masks(std::span<const ScpuCell> cells, std::span<const std::uint8_t> backgrounds,
                                              VicModel vic);

}  // namespace kelvorin::core
