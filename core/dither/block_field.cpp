/*
 * Supplies the per-pixel tests for two block fields; each test says where its property fails, and
 * BlockField::of spreads a failure to the blocks around it.
 */
#include "core/dither/block_field.hpp"

#include <cmath>

namespace kelvorin::core {

BlockField grey_field(const RgbImage& picture) {
    return BlockField::of(picture, [&](std::size_t x, std::size_t y) {
        const Rgb& c = picture.data[y * picture.w + x];
        // Written so that a NaN channel counts as coloured.
        return !(std::abs(c.r - c.g) <= 2.0f && std::abs(c.g - c.b) <= 2.0f && std::abs(c.r - c.b) <= 2.0f);
    });
}

BlockField smooth_field(const RgbImage& picture) {
    const std::size_t w = picture.w, h = picture.h;
    const auto near = [](const Rgb& p, const Rgb& q) {
        return std::abs(p.r - q.r) <= 2.0f && std::abs(p.g - q.g) <= 2.0f && std::abs(p.b - q.b) <= 2.0f;
    };
    return BlockField::of(picture, [&](std::size_t x, std::size_t y) {
        const Rgb& c = picture.data[y * w + x];
        // A step between two pixels is found from the left or upper one. The last column and row
        // have no next pixel, so that comparison is skipped there.
        return (x + 1 < w && !near(c, picture.data[y * w + x + 1])) ||
               (y + 1 < h && !near(c, picture.data[(y + 1) * w + x]));
    });
}

}  // namespace kelvorin::core
