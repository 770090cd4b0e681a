// How well a rendering of the canvas matches the target, pixel by pixel, as the eye sees both: the
// converters measure with it which dither candidate wins and whether a placed sprite helps.
#pragma once

#include "core/color/palette.hpp"
#include "core/image.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace kelvorin::core {

// The target as the eye sees it, filtered once for every error map made against it.
struct PlacementTarget {
    std::vector<Lab> filtered;  // a canvas pixel each, row by row
    std::size_t w = 0;
    std::array<Rgb, 16> palette{};  // the palette's bytes as floats, 0-255
};

PlacementTarget filter_placement_target(const RgbImage& target, const PaletteColors& palette);

// The perceptual error of each pixel of `picture` (the colour in its low four bits), shown in the
// target's palette at the target's width, up to the shorter of the two pictures.
std::vector<float> placement_error_map(const PlacementTarget& target, const IndexImage& picture);

}  // namespace kelvorin::core
