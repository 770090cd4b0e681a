// The SuperCPU multicolour picture (koalascpu) as data: a 160 x 200 multicolour bitmap whose
// background is written once a phi2 cycle, so every 4 x 1 strip has a background of its own, while
// every 4 x 8 cell keeps the three colours of the standard bitmap (screen byte and colour RAM). A
// badline's 40 strips share one background: the VIC holds the bus while the line is drawn.
//
// The data file is 18,000 bytes with no load address: the bitmap cell by cell (8 bytes a cell, the
// four codes of a byte from the left in bits 7-6 down to 1-0), the screen (code 1 high nybble,
// code 2 low), the colour RAM (code 3) and the 8,000 backgrounds, line by line, 40 a line.
#pragma once

#include "core/error.hpp"
#include "core/image.hpp"
#include "core/settings/enums.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

inline constexpr std::size_t SCPU_WIDTH = 160, SCPU_HEIGHT = 200;
inline constexpr std::size_t SCPU_PIXELS = SCPU_WIDTH * SCPU_HEIGHT;
inline constexpr std::size_t SCPU_COLUMNS = 40, SCPU_ROWS = 25;
inline constexpr std::size_t SCPU_CELLS = SCPU_COLUMNS * SCPU_ROWS;
inline constexpr std::size_t SCPU_STRIPS = SCPU_COLUMNS * SCPU_HEIGHT;

// The colours of codes 1, 2 and 3 in one 4 x 8 cell.
using ScpuCell = std::array<std::uint8_t, 3>;

struct ScpuData {
    std::vector<std::uint8_t> codes;   // 32,000, a 2-bit code a pixel (only the low two bits count)
    std::vector<ScpuCell> cells;       // 1,000, row x 40 + column
    std::vector<std::uint8_t> backgrounds;  // 8,000, the colour of code 0 a strip: line x 40 + column
    friend bool operator==(const ScpuData&, const ScpuData&) = default;
};

// Line y is a badline when it is a character row's first.
constexpr bool is_scpu_badline(std::size_t y) { return y % 8 == 0; }

// Whether the C64C's grey dot falls on pixel (x, y): its chip shows light grey (15) for a pixel at
// each background write where the pixel shows the background. Here that is the last pixel of every
// strip of an ordinary line but the line's last strip, and on a badline the last pixels of strips
// 37 and 38 only. The old C64's chip shows no dot.
constexpr bool is_grey_dot_pixel(std::size_t x, std::size_t y, VicModel vic) {
    if (vic != VicModel::c64c || x % 4 != 3) return false;
    return is_scpu_badline(y) ? x == 151 || x == 155 : x != 159;
}

// The data of a data file; a file of any length but 18,000 bytes fails. A badline's strips all read
// as its first.
Result<ScpuData> read_scpu_data(std::span<const std::uint8_t> bytes);

// The 18,000 bytes of the data file, badlines as stored. A background list shorter than 8,000 leaves
// the rest 0.
std::vector<std::uint8_t> scpu_data_bytes(const ScpuData& data);

// The 160 x 200 colour indices the data encodes, the grey dots left out.
IndexImage render_scpu(const ScpuData& data);

// What the C64 of model `vic` shows: the rendering with the grey dots on it.
IndexImage render_scpu_shown(const ScpuData& data, VicModel vic);

// The background of each character row's badline (its first strip), 25 colours.
std::array<std::uint8_t, SCPU_ROWS> scpu_badline_colors(const ScpuData& data);

}  // namespace kelvorin::core
