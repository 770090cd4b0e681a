/*
 * Renders a picture in the palette, passes it through the same spatial filter as the target and
 * takes the distance between the two at each pixel, so a dither pattern counts as the mix the eye
 * sees.
 */
#include "core/koalaspr/error_map.hpp"

#include "core/color/metric.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <cmath>

namespace kelvorin::core {
namespace {

constexpr PixelShape SQUARE{1, 1};

}  // namespace

PlacementTarget filter_placement_target(const RgbImage& target, const PaletteColors& palette) {
    PlacementTarget out;
    out.filtered = spatial_filter(target, SQUARE);
    out.w = target.w;
    for (std::size_t c = 0; c < 16; ++c) out.palette[c] = palette_rgb(palette, c);
    return out;
}

std::vector<float> placement_error_map(const PlacementTarget& target, const IndexImage& picture) {
    // Guards the division below. The rows come from the picture, which may be shorter or taller
    // than the target; the result ends with the shorter one.
    if (target.w == 0) return {};
    const std::size_t rows = picture.data.size() / target.w;
    RgbImage shown(target.w, rows);
    for (std::size_t i = 0; i < shown.data.size(); ++i) shown.data[i] = target.palette[picture.data[i] & 15];
    const std::vector<Lab> filtered = spatial_filter(shown, SQUARE);
    std::vector<float> errors(std::min(filtered.size(), target.filtered.size()));
    parallel_for_ranges(errors.size(), 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            errors[i] = std::sqrt(squared_distance(filtered[i], target.filtered[i]));
    });
    return errors;
}

}  // namespace kelvorin::core
