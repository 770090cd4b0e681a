// The VIC-II chips the television view models, and the timing facts of each.
//
// Everything that differs between PAL and NTSC asks `is_ntsc`; a standard's facts are indexed by
// `standard_index` (0 PAL, 1 NTSC), a chip's by its own index.
#pragma once

#include "core/settings/enums.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvorin::core {

struct VicChip : Enumeration<VicChip> {
    enum Value : std::uint8_t { mos6569, mos6567r8, mos6567r56a };
    static constexpr std::array<std::string_view, 3> names{"6569", "6567r8", "6567r56a"};
    constexpr VicChip(Value v = mos6569) : Enumeration(static_cast<std::uint8_t>(v)) {}
    constexpr operator Value() const { return static_cast<Value>(index()); }
};

constexpr bool is_ntsc(VicChip chip) { return chip.index() != 0; }
constexpr std::size_t standard_index(VicChip chip) { return is_ntsc(chip) ? 1 : 0; }

struct ChipTiming {
    std::int32_t lines;           // raster lines a frame
    std::int32_t first_line;      // the first unblanked raster line
    std::int32_t unblanked_lines;
    std::int32_t window_offset;   // pixels from the first unblanked column to the display window
    std::int32_t x0_offset;       // pixels from the first unblanked column to x0
    std::uint64_t vis_w;          // unblanked pixels a row
    double frame_hz;
    double cycles_per_line;       // colour subcarrier cycles a raster line
};

inline constexpr std::array<ChipTiming, 3> CHIP_TIMING{{
    {312, 16, 284, 48, 24, 403, 50.124542124542124, 283.5},
    {263, 41, 235, 47, 23, 418, 59.82610412401287, 227.5},
    {262, 41, 234, 48, 24, 411, 60.99279878339695, 224.0},
}};

struct StandardFacts {
    std::int32_t width;              // frame pixels a row
    std::int32_t height;             // frame rows
    std::uint32_t top_raster;        // raster line of row 0
    std::int32_t window_y;           // row of raster line 51
    std::size_t samples_per_line;
    std::int32_t half_samples_per_pixel;
    double fsc_mhz;                  // colour subcarrier
    double pixel_aspect;             // one frame pixel's width over its height on the set
    double samples_per_pixel;
    std::string_view name;
};

inline constexpr std::array<StandardFacts, 2> STANDARD_FACTS{{
    {410, 288, 14, 37, 1845, 9, 4.43361875, 0.9365, 4.5, "pal"},
    {430, 242, 38, 13, 1505, 7, 3.579545, 0.75, 3.5, "ntsc"},
}};

constexpr const ChipTiming& chip_timing(VicChip chip) { return CHIP_TIMING[chip.index()]; }
constexpr const StandardFacts& standard_facts(VicChip chip) { return STANDARD_FACTS[standard_index(chip)]; }

// The first unblanked column: the blanking is split evenly, the odd pixel to the right.
constexpr std::int32_t vis_x(VicChip chip) {
    return (standard_facts(chip).width - static_cast<std::int32_t>(chip_timing(chip).vis_w)) / 2;
}
// The column the decoder references each line's subcarrier phase to.
constexpr std::int32_t x0_column(VicChip chip) { return vis_x(chip) + chip_timing(chip).x0_offset; }
// The left column of the 320-pixel display window.
constexpr std::int32_t window_x(VicChip chip) { return vis_x(chip) + chip_timing(chip).window_offset; }

// Eight samples a subcarrier cycle.
constexpr double sample_rate_mhz(VicChip chip) { return 8.0 * standard_facts(chip).fsc_mhz; }

}  // namespace kelvorin::core
