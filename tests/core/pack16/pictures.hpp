// Seeded pictures for the packer's tests and benchmarks, the same on every machine.
#pragma once

#include "core/image.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelvorin::core::pack16_test {

// xorshift32: our own, so the pictures don't depend on the standard library's distributions.
class Seeded {
public:
    explicit Seeded(std::uint32_t seed) : state_(seed == 0 ? 1 : seed) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    std::uint32_t below(std::uint32_t n) { return next() % n; }

private:
    std::uint32_t state_;
};

// Every pixel a colour below `colors`.
inline IndexImage noise_picture(std::size_t w, std::size_t h, std::uint32_t seed, std::uint32_t colors = 16) {
    Seeded random(seed);
    IndexImage p(w, h);
    for (auto& px : p.data) px = static_cast<std::uint8_t>(random.below(colors));
    return p;
}

// Smooth bands of a few colours with a little grain, as a dithered photo packs.
inline IndexImage photo_picture(std::size_t w, std::size_t h, std::uint32_t seed) {
    static constexpr std::uint8_t ramp[] = {0, 11, 12, 15, 1, 15, 12, 11, 9, 8, 10, 7, 13, 5, 3, 14, 6, 4, 2};
    Seeded random(seed);
    IndexImage p(w, h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const double v = 4.5 + 4 * std::sin(x / 37.0 + y / 53.0) + 3 * std::cos(y / 29.0 - x / 71.0);
            const double grain = (random.below(100) < 12) ? 1 : 0;
            const auto k = static_cast<std::size_t>(std::clamp(v + grain, 0.0, 18.0));
            p.at(x, y) = ramp[k];
        }
    return p;
}

}  // namespace kelvorin::core::pack16_test
