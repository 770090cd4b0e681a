// The SuperCPU encoder: a 160 x 200 picture of colour indices (a conversion, hand edits included)
// to the format's data. Each 4 x 8 cell gets three colours, each 4 x 1 strip a background, each
// badline one background along it, and each pixel the code of its nearest colour. Where the wanted
// colours can't all show, the assignment with the least summed Lab distance wins.
//
// A hint (data chosen before, by the solver or at conversion) is always tried first, so a picture
// the hint shows exactly encodes back to it; other colours are tried only where it leaves an error.
// Every comparison goes through the palette's distance table.
#pragma once

#include "core/color/palette.hpp"
#include "core/image.hpp"
#include "core/scpu/data.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace kelvorin::core {

// One cell as the encoder fits it.
struct ScpuCellFit {
    std::array<std::uint8_t, 8> backgrounds{};  // lines 0-7 of the cell's strip column
    float cost = 0;                             // the summed cost of the eight lines
    ScpuCell colors{};                          // those of codes 1, 2 and 3
    friend bool operator==(const ScpuCellFit&, const ScpuCellFit&) = default;
};

struct ScpuEncoding {
    IndexImage shown;                    // what the C64 shows for the new data
    std::vector<std::uint8_t> unshown;   // a byte a pixel: 1 where `shown` isn't the wanted colour
    ScpuData data;
};

// Encodes `pixels` (32,000 colour indices, row-major; the wanted colour is the low four bits) with
// `hint`'s cells and backgrounds tried first (its codes aren't read). Any other pixel count, and a
// hint shorter than the picture, is a broken invariant.
ScpuEncoding encode_scpu(std::span<const std::uint8_t> pixels, const ScpuData& hint, const PaletteColors& palette,
                         VicModel vic);

// ---- the encoder's steps ----

// One line of a cell: its four wanted colours, and whether its fourth pixel is a grey-dot pixel.
struct ScpuCellLine {
    std::array<std::uint8_t, 4> wanted{};
    bool grey_dot = false;
};
using ScpuCellLines = std::array<ScpuCellLine, 8>;

// What an encoding reads: the wanted colours, the hint, the distances and the chip.
struct ScpuEncoder {
    std::span<const std::uint8_t> wanted;  // 32,000 colours 0-15
    const ScpuData& hint;
    const PaletteDistances& distances;
    VicModel vic;
};

// The lines of cell (row, column) of the wanted colours.
ScpuCellLines scpu_cell_lines(std::span<const std::uint8_t> wanted, std::size_t row, std::size_t column, VicModel vic);

// The summed distance from each wanted colour of the line to the nearest colour its pixel may show:
// the background and the three colours, the background not at a grey-dot pixel.
float scpu_line_cost(const ScpuCellLine& line, std::uint8_t background, const ScpuCell& colors,
                     const PaletteDistances& distances);

// The cell's fit for three colours: line 0 takes the badline colour; lines 1-7 their hint background,
// else, where that leaves an error, the first of their own colours that costs strictly less.
ScpuCellFit fit_scpu_cell(const ScpuCellLines& lines, const ScpuCell& colors, std::uint8_t badline,
                          const std::array<std::uint8_t, 8>& hint_backgrounds, const PaletteDistances& distances);

// The 40 fits of character row `row` with badline colour `badline`, and their summed cost: each cell
// the hint's colours first, then, where they leave an error, triples of its 11 commonest colours.
std::pair<std::array<ScpuCellFit, SCPU_COLUMNS>, float> fit_scpu_row(const ScpuEncoder& encoder, std::size_t row,
                                                                      std::uint8_t badline);

// The row's 40 fits: the hint's badline colour first, then, where it leaves an error, each other
// colour the badline wants.
std::array<ScpuCellFit, SCPU_COLUMNS> encode_scpu_row(const ScpuEncoder& encoder, std::size_t row);

// Fills `data.codes` from its cells and backgrounds: each pixel the code of the colour nearest its
// wanted one, ties to code 1, then 2, then 3, and code 0 only when strictly nearer (never at a
// grey-dot pixel).
void scpu_pixel_codes(ScpuData& data, std::span<const std::uint8_t> wanted, const PaletteDistances& distances,
                      VicModel vic);

}  // namespace kelvorin::core
