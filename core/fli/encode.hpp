// The FLI encoder: an AFLI or multicolour FLI picture's colour indices, which the user may have
// painted over, turned into the data the C64 needs, with what the C64 then shows and which pixels it
// can't show. Every use of an FLI picture encodes its current pixels anew.
//
// Each line's 8 x 1 (hires) or 4 x 1 wide-pixel (multicolour) cell takes the two colours that leave
// its pixels nearest in Lab; a multicolour character cell (4 x 8) also picks its colour RAM, and
// every multicolour pixel may show its line's background. Line 196 stands for lines 196-199, which
// have no screen of their own. The steps work on the full rows, the FLI-bug band included: hires
// rows start with 24 pixels of light grey, multicolour ones with 12 of the line's background, and
// the band's columns take colour RAM 0, the pair (15, 15) hires or (0, 0) multicolour, value 0.
#pragma once

#include "core/color/palette.hpp"
#include "core/fli/data.hpp"
#include "core/image.hpp"
#include "core/settings/fields.hpp"
#include "core/settings/lines.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

// What encode_fli gives.
struct FliEncoding {
    IndexImage shown;                   // 296 x 200 or 148 x 200: what the C64 shows right of the band
    std::vector<std::uint8_t> unshown;  // a pixel each: 1 where `shown` differs from the pixel's colour
    FliData data;
};

// Encodes 59,200 hires or 29,600 multicolour pixels (row by row, 296 or 148 wide; their low four
// bits count) with the picture's background and resolved line colours: the line list's background
// where it reaches, else the background, else 0. Pixels of another count are a programming error.
FliEncoding encode_fli(std::span<const std::uint8_t> pixels, bool mc, OptionalColor background,
                       const ResolvedLines& lines, const PaletteColors& palette);

// A colour a cell's pixels hold, how many of them, and the colour beside it that they may show
// anyway (their line's background in multicolour).
struct CellEntry {
    std::uint8_t color = 0;
    OptionalColor extra;
    std::uint32_t count = 0;
};

// A cell's two colours and what its pixels then cost.
struct CellPair {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    float cost = 0;
};

// The pair of the entries' colours (in order of first appearance, a colour with itself too) whose
// cost is lowest, the first such: each entry costs its count times the least distance from its
// colour to either colour of the pair, its extra and `fixed`. No entries give (fixed, fixed, 0).
CellPair best_cell_pair(std::span<const CellEntry> entries, OptionalColor fixed, const PaletteDistances& distances);

// The 40 screen pairs of hires line `line` (0-196) of the full rows (320 x 200): the cell's
// less frequent colour first (it shows the 1 bits).
std::array<ColorPair, FLI_COLUMNS> fli_line_pairs_hires(const IndexImage& rows, std::size_t line,
                                                        const PaletteDistances& distances);

// A multicolour character cell's colour RAM and the screen pairs of its lines (eight, five in
// character row 24: lines 192-196).
struct FliColorRamCell {
    std::uint8_t color_ram = 0;
    std::vector<ColorPair> pairs;
};

// Character cell `cell` (0-999, 40 a row) of the multicolour full rows (160 x 200) with the 200
// line backgrounds: the colour RAM whose lines cost least in total (the lowest on equal totals).
FliColorRamCell encode_color_ram_cell(const IndexImage& rows, std::span<const std::uint8_t> line_backgrounds,
                                      const PaletteDistances& distances, std::size_t cell);

// The bitmap values of row `y` of the full rows, into `out`: 0 in the band; hires 1 where the pixel
// is strictly nearer the pair's first colour; multicolour the first nearest of the line's
// background (0), the pair's colours (1, 2) and the cell's colour RAM (3; 0 without colour RAM).
void encode_fli_codes_row(const IndexImage& rows, bool mc, std::span<const ColorPair> screen,
                          const std::optional<std::vector<std::uint8_t>>& color_ram,
                          std::span<const std::uint8_t> line_backgrounds, const PaletteDistances& distances,
                          std::size_t y, std::span<std::uint8_t> out);

}  // namespace kelvorin::core
