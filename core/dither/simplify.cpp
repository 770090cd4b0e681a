/*
 * Smooths a picture in Lab by repeated weighted averaging, then converts it back to RGB. Each pass
 * reads one buffer and writes the other, and the two are swapped between passes, so rows can run
 * in parallel without seeing each other's results. The untouched Lab original is kept to the end,
 * where it decides which pixels have drifted too far and get their input colour back.
 */
#include "core/dither/simplify.hpp"

#include "core/dither/linear_light.hpp"
#include "core/parallel.hpp"
#include "core/color/to_lab.hpp"

#include <algorithm>
#include <cmath>

namespace kelvorin::core {

RgbImage simplify_picture(const RgbImage& picture, std::size_t pixel_width, std::size_t pixel_height, float sigma,
                          std::size_t passes, std::optional<std::span<const std::uint8_t>> mask) {
    // Written as a negation so that a NaN sigma also returns the copy.
    if (!(sigma > 0) || passes == 0) return picture;
    const std::size_t w = picture.w, h = picture.h, n = picture.data.size();
    ensure(!mask || mask->size() >= n, "simplify_picture: a mask entry is missing for some pixel");
    // Must come before the radii, which divide by the pixel size.
    ensure(pixel_width > 0 && pixel_height > 0, "simplify_picture: a pixel has no size");
    // The radius is counted in pixels and never drops below one: width 1 gives 4, width 2 gives 2
    // and width 8 gives 1.
    const auto rx = static_cast<std::ptrdiff_t>(std::max<std::size_t>(4 / pixel_width, 1));
    const auto ry = static_cast<std::ptrdiff_t>(std::max<std::size_t>(4 / pixel_height, 1));
    const auto pw = static_cast<float>(pixel_width), ph = static_cast<float>(pixel_height);
    const float range_scale = 2.0f * sigma * sigma;
    const auto in_mask = [&](std::size_t i) { return !mask || (*mask)[i] != 0; };

    const std::vector<Lab> original = to_lab(picture);

    std::vector<Lab> current = original, next(n);
    for (std::size_t pass = 0; pass < passes; ++pass) {
        parallel_for(h, [&](std::size_t y) {
            for (std::size_t x = 0; x < w; ++x) {
                const std::size_t i = y * w + x;
                const Lab c = current[i];
                // Masked-out pixels are copied too, because the swap makes next the whole input of
                // the following pass.
                if (!in_mask(i)) {
                    next[i] = c;
                    continue;
                }
                float total = 0, l = 0, a = 0, b = 0;
                for (std::ptrdiff_t dy = -ry; dy <= ry; ++dy) {
                    const std::ptrdiff_t ny = static_cast<std::ptrdiff_t>(y) + dy;
                    if (ny < 0 || ny >= static_cast<std::ptrdiff_t>(h)) continue;
                    for (std::ptrdiff_t dx = -rx; dx <= rx; ++dx) {
                        const std::ptrdiff_t nx = static_cast<std::ptrdiff_t>(x) + dx;
                        if (nx < 0 || nx >= static_cast<std::ptrdiff_t>(w)) continue;
                        const std::size_t j = static_cast<std::size_t>(ny) * w + static_cast<std::size_t>(nx);
                        if (!in_mask(j)) continue;
                        // Neighbours come from the current pass's input, so later passes compare
                        // colours that are already smoothed.
                        const Lab& q = current[j];
                        const float sx = pw * static_cast<float>(dx), sy = ph * static_cast<float>(dy);
                        // Distance in space and distance in colour both lower the weight. A
                        // neighbour 2 units away with the same colour weighs exp(-0.5), about
                        // 0.61, and so does a colour sigma away at no distance.
                        const float weight = std::exp(-0.125f * (sx * sx + sy * sy) - squared_distance(c, q) / range_scale);
                        total += weight;
                        l += weight * q.l;
                        a += weight * q.a;
                        b += weight * q.b;
                    }
                }
                // The total cannot be zero: the centre pixel is in the mask here and adds a weight
                // of exp(0) = 1. Dividing by it also makes up for neighbours skipped at the
                // borders or by the mask.
                next[i] = {l / total, a / total, b / total};
            }
        });
        std::swap(current, next);
    }

    RgbImage out(w, h);
    parallel_for_ranges(n, 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            // A pixel that keeps its own colour keeps it exactly, without a round trip through Lab.
            const bool kept = !in_mask(i) || squared_distance(current[i], original[i]) > sigma * sigma;
            out.data[i] = kept ? picture.data[i] : lab_to_rgb(current[i]);
        }
    });
    return out;
}

}  // namespace kelvorin::core
