// The benchmarks' photo-like source: 320 x 200 of sky gradients with a little noise over a green
// hill, the kind of picture a conversion is usually given.
#pragma once

#include "core/convert/prepare.hpp"
#include "core/source/source.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace kelvorin::bench {

using core::SourcePicture;

inline const SourcePicture& photo_fixture() {
    static const SourcePicture p = [] {
        SourcePicture s;
        s.w = 320;
        s.h = 200;
        s.rgba.resize(std::size_t{320} * 200 * 4);
        std::uint32_t seed = 12345;
        for (std::size_t y = 0; y < 200; ++y)
            for (std::size_t x = 0; x < 320; ++x) {
                seed = seed * 1103515245u + 12345u;
                const float noise = static_cast<float>((seed >> 16) % 24) - 12.0f;
                const float sky = 1.0f - static_cast<float>(y) / 200.0f;
                float r = 60 + 150 * sky + 40 * std::sin(static_cast<float>(x) / 23.0f);
                float g = 90 + 100 * sky + 50 * std::cos(static_cast<float>(y) / 17.0f + static_cast<float>(x) / 41.0f);
                float b = 120 + 120 * sky;
                if (y > 130 + 20 * std::sin(static_cast<float>(x) / 50.0f)) r = 40, g = 100, b = 30;
                const float c[3] = {r, g, b};
                for (std::size_t k = 0; k < 3; ++k)
                    s.rgba[(y * 320 + x) * 4 + k] =
                        static_cast<std::uint8_t>(std::clamp(c[k] + noise, 0.0f, 255.0f));
                s.rgba[(y * 320 + x) * 4 + 3] = 255;
            }
        return s;
    }();
    return p;
}

// The photo prepared for `settings` without its memo, so that every conversion of it starts from
// scratch as a picture's first does; none, with the benchmark skipped, when it can't be prepared.
inline std::optional<core::PreparedSource> prepared_photo(benchmark::State& state, const core::Settings& settings) {
    auto prepared = core::prepare_source(photo_fixture(), settings, std::nullopt);
    if (!prepared) {
        state.SkipWithError("cannot prepare the photo");
        return std::nullopt;
    }
    prepared->memo.reset();
    return std::move(*prepared);
}

}  // namespace kelvorin::bench
