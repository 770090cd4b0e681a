// Generated source pictures for the conversion tests.
#pragma once

#include "core/source/source.hpp"

#include <array>
#include <cstdint>
#include <functional>

namespace kelvorin::core::testing_pictures {

using PixelFunction = std::function<std::array<std::uint8_t, 4>(std::uint32_t x, std::uint32_t y)>;

// A w x h picture of the given red, green, blue and alpha bytes; has_alpha as the bytes say.
inline SourcePicture generated(std::uint32_t w, std::uint32_t h, const PixelFunction& pixel) {
    SourcePicture p;
    p.w = w;
    p.h = h;
    p.rgba.resize(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const auto c = pixel(x, y);
            for (std::size_t k = 0; k < 4; ++k) p.rgba[(std::size_t{y} * w + x) * 4 + k] = c[k];
            if (c[3] != 255) p.has_alpha = true;
        }
    return p;
}

// Detail everywhere, so shrinking, turning and framing all show; the right half partly transparent
// when asked.
inline SourcePicture photo(std::uint32_t w, std::uint32_t h, bool transparent = false) {
    return generated(w, h, [=](std::uint32_t x, std::uint32_t y) {
        const auto alpha = static_cast<std::uint8_t>(!transparent || x < w / 2 ? 255 : (x * 5 + y) & 255);
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>((x * 7 + y * 3) & 255),
                                           static_cast<std::uint8_t>((x ^ y) & 255),
                                           static_cast<std::uint8_t>(((x / 16 + y / 16) * 40) & 255), alpha};
    });
}

// One grey everywhere.
inline SourcePicture flat(std::uint32_t w, std::uint32_t h, std::uint8_t grey, std::uint8_t alpha = 255) {
    return generated(w, h, [=](std::uint32_t, std::uint32_t) { return std::array<std::uint8_t, 4>{grey, grey, grey, alpha}; });
}

}  // namespace kelvorin::core::testing_pictures
