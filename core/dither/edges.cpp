/*
 * Marks the pixels where the Lab colour changes sharply, by comparing a gradient summed over the
 * three channels with one threshold. `build_edge_mask` converts the picture, marks it, then hands
 * the finished list to `grow_edge_marks`. Both work by rows: a row writes only its own marks and
 * reads data that stays fixed during the loop.
 */
#include "core/dither/edges.hpp"

#include "core/parallel.hpp"
#include "core/color/to_lab.hpp"

#include <algorithm>
#include <cmath>

namespace kelvorin::core {

std::optional<std::vector<std::uint8_t>> build_edge_mask(const RgbImage& picture, float protect, std::uint32_t grow) {
    const std::size_t w = picture.w, h = picture.h, n = picture.data.size();
    // Written as a negated test so that a NaN also gives no list.
    if (!(protect > 0) || n == 0) return std::nullopt;

    const std::vector<Lab> lab = to_lab(picture);

    // The Sobel gradients of L, a and b summed a pixel at a time, in that order, from zero.
    const float threshold = (1.0f - protect) * 52.0f + 8.0f;
    std::vector<std::uint8_t> marks(n);
    parallel_for(h, [&](std::size_t y) {
        // At the border the pixel itself stands in for the missing neighbour.
        const std::size_t up = y > 0 ? y - 1 : 0, down = std::min(h - 1, y + 1);
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t left = x > 0 ? x - 1 : 0, right = std::min(w - 1, x + 1);
            float sum = 0.0f;
            for (float Lab::*channel : {&Lab::l, &Lab::a, &Lab::b}) {
                const auto p = [&](std::size_t px, std::size_t py) { return lab[py * w + px].*channel; };
                const float gx = (p(right, up) + 2 * p(right, y) + p(right, down)) -
                                 (p(left, up) + 2 * p(left, y) + p(left, down));
                const float gy = (p(left, down) + 2 * p(x, down) + p(right, down)) -
                                 (p(left, up) + 2 * p(x, up) + p(right, up));
                sum += gx * gx + gy * gy;
            }
            // A straight step of D in one channel gives a gradient of 4 x D, hence the division.
            // With protect 0.5 the threshold is 34: a step of 40 marks the pixels on both sides, a
            // step of 30 none.
            marks[y * w + x] = std::sqrt(sum) / 4.0f > threshold ? 1 : 0;
        }
    });

    grow_edge_marks(marks, w, h, grow);
    return marks;
}

void grow_edge_marks(std::vector<std::uint8_t>& marks, std::size_t w, std::size_t h, std::uint32_t passes) {
    ensure(marks.size() == w * h, "grow_edge_marks: the list does not fit the picture");
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
        // The copy keeps a mark set in this pass from spreading further in the same pass.
        const std::vector<std::uint8_t> before = marks;
        parallel_for(h, [&](std::size_t y) {
            for (std::size_t x = 0; x < w; ++x) {
                const std::size_t i = y * w + x;
                if (before[i]) continue;
                if ((x > 0 && before[i - 1]) || (x + 1 < w && before[i + 1]) || (y > 0 && before[i - w]) ||
                    (y + 1 < h && before[i + w]))
                    marks[i] = 1;
            }
        });
    }
}

}  // namespace kelvorin::core
