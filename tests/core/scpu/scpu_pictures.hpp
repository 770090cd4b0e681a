// Made-up SuperCPU data for the tests: a generator of its own, so the same seed gives the same data.
#pragma once

#include "core/scpu/data.hpp"

#include <cstdint>
#include <random>

namespace kelvorin::core::testing {

// Random codes and colours; with `shown_exactly` every badline's strips share its first's colour and
// no grey-dot pixel of `vic` has code 0, so the C64 of that model shows the data as it renders.
inline ScpuData random_scpu_data(std::uint32_t seed, VicModel vic, bool shown_exactly = true) {
    std::mt19937 rng(seed);
    ScpuData data;
    data.codes.resize(SCPU_PIXELS);
    for (std::size_t y = 0; y < SCPU_HEIGHT; ++y)
        for (std::size_t x = 0; x < SCPU_WIDTH; ++x) {
            std::uint8_t code = static_cast<std::uint8_t>(rng() % 4);
            if (shown_exactly && code == 0 && is_grey_dot_pixel(x, y, vic)) code = static_cast<std::uint8_t>(1 + rng() % 3);
            data.codes[y * SCPU_WIDTH + x] = code;
        }
    data.cells.resize(SCPU_CELLS);
    for (ScpuCell& cell : data.cells)
        for (std::uint8_t& c : cell) c = static_cast<std::uint8_t>(rng() % 16);
    data.backgrounds.resize(SCPU_STRIPS);
    for (std::uint8_t& b : data.backgrounds) b = static_cast<std::uint8_t>(rng() % 16);
    if (shown_exactly)
        for (std::size_t y = 0; y < SCPU_HEIGHT; y += 8)
            for (std::size_t c = 1; c < SCPU_COLUMNS; ++c)
                data.backgrounds[y * SCPU_COLUMNS + c] = data.backgrounds[y * SCPU_COLUMNS];
    return data;
}

// Data of one colour everywhere: every code 0, cells and backgrounds `colour`.
inline ScpuData plain_scpu_data(std::uint8_t colour) {
    ScpuData data;
    data.codes.assign(SCPU_PIXELS, 0);
    data.cells.assign(SCPU_CELLS, {colour, colour, colour});
    data.backgrounds.assign(SCPU_STRIPS, colour);
    return data;
}

}  // namespace kelvorin::core::testing
