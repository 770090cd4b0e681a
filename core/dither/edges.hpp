// The edge protection mask: pixels on a strong colour edge of the target picture, which the dither
// methods keep out of their mixing.
#pragma once

#include "core/image.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvorin::core {

// One byte a pixel, 1 on an outline: the Lab Sobel gradient of the three channels, over a
// threshold that falls from nearly 60 to 8 as `protect` rises to 1, then widened `grow` times by one
// pixel across and down. No list when protect <= 0 or the picture is empty.
std::optional<std::vector<std::uint8_t>> build_edge_mask(const RgbImage& picture, float protect, std::uint32_t grow);

// Widens the marks of a w x h list by one pixel left, right, up and down, `passes` times.
void grow_edge_marks(std::vector<std::uint8_t>& marks, std::size_t w, std::size_t h, std::uint32_t passes);

}  // namespace kelvorin::core
