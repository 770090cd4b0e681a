// Random FLI data of either kind, as the C64 could hold it: values and colours in range, lines
// 197-199 with line 196's screen pairs.
#pragma once

#include "core/fli/data.hpp"

#include <random>

namespace kelvorin::core::testing {

inline FliData random_fli_data(bool mc, std::uint32_t seed, bool line_lists = true) {
    std::mt19937 gen(seed);
    const auto color = [&] { return static_cast<std::uint8_t>(gen() % 16); };
    FliData d;
    d.mc = mc;
    d.bitmap.resize((mc ? 160 : 320) * FLI_LINES);
    for (auto& v : d.bitmap) v = static_cast<std::uint8_t>(gen() % (mc ? 4 : 2));
    d.screen.resize(FLI_SCREEN_PAIRS);
    for (std::size_t i = 0; i < 197 * FLI_COLUMNS; ++i) d.screen[i] = {color(), color()};
    for (std::size_t i = 197 * FLI_COLUMNS; i < FLI_SCREEN_PAIRS; ++i) d.screen[i] = d.screen[196 * FLI_COLUMNS + i % 40];
    if (mc) {
        d.color_ram = std::vector<std::uint8_t>(FLI_COLOR_RAM_BYTES);
        for (auto& c : *d.color_ram) c = color();
        d.background = color();
    }
    if (line_lists) {
        if (mc) {
            d.line_backgrounds = LineList(FLI_LINES);
            for (auto& c : *d.line_backgrounds) c = color();
        }
        d.line_borders = LineList(FLI_LINES);
        for (auto& c : *d.line_borders) c = color();
    }
    return d;
}

}  // namespace kelvorin::core::testing
